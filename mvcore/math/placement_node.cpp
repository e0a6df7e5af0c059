// transform hierarchy nodes: linking, invalidation and lazy recomputation
#include "mvcore/math/placement_node.h"

#include "mvcore/math/geometry_points.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"

namespace morva {

// Keeps a tree of nodes in which the relative placement is the stored truth and the absolute
// placement and matrix are caches. The state says how much of the cache is valid, each higher
// value including the lower ones. Changes go down the tree as invalidation, while reads climb to
// the nearest up-to-date ancestor and recompute on the way back. The rule behind both is that a
// node below an out-of-date node is itself out of date, so code that relinks nodes has to mark
// them as well.
static const placement_t identity_placement(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));

placement_node_t::placement_node_t()
    : absolute(identity_placement),
      relative(identity_placement),
      parent(nullptr),
      first_child(nullptr),
      next_sibling(nullptr),
      state(STATE_ABSOLUTE)
{
}

placement_node_t::placement_node_t(const placement_node_t& source)
    : absolute(source.absolute),
      relative(source.relative),
      parent(nullptr),
      first_child(nullptr),
      next_sibling(nullptr),
      state(STATE_OUT_OF_DATE)
{
    // The copy goes in at the head of the list, ahead of the source. Its state is out of date, so
    // the copied absolute placement is recomputed on the first read.
    if (source.parent) {
        parent = source.parent;
        next_sibling = parent->first_child;
        parent->first_child = this;
    }
}

placement_node_t& placement_node_t::operator=(const placement_node_t& source)
{
    if (this == &source)
        return *this;
    relative = source.relative;
    // set_parent refuses when the source lies below this node, for example when it is a direct
    // child, whose parent is this very node.
    absolute = source.absolute;
    // A refused parent leaves the node where it is, but its placement has changed.
    if (!set_parent(source.parent))
        mark_out_of_date();
    return *this;
}

placement_node_t::~placement_node_t()
{
    // Marking comes first because it reaches the children through first_child, which
    // release_children clears. Once they are roots, their next read takes the relative placement
    // as the absolute one.
    mark_out_of_date();
    unlink_from_parent();
    release_children();
}

void placement_node_t::mark_out_of_date()
{
    // Unlike invalidate, this visits the children even if the node is already out of date; each
    // child then decides for itself whether to go on.
    state = STATE_OUT_OF_DATE;
    for (placement_node_t* c = first_child; c; c = c->next_sibling)
        c->invalidate();
}

void placement_node_t::invalidate()
{
    // Nothing below an out-of-date node can be up to date, so the walk may stop here. A second
    // change of the same node thus ends at its direct children.
    if (state < STATE_ABSOLUTE)
        return;
    state = STATE_OUT_OF_DATE;
    for (placement_node_t* c = first_child; c; c = c->next_sibling)
        c->invalidate();
}

void placement_node_t::unlink_from_parent()
{
    if (!parent)
        return;
    // link points at the pointer that leads to this node, either the parent's first_child or a
    // sibling's next_sibling, so the first child needs no special case. The cost grows with the
    // number of newer siblings.
    placement_node_t** link = &parent->first_child;
    while (*link && *link != this)
        link = &(*link)->next_sibling;
    if (*link)
        *link = next_sibling;
    parent = nullptr;
    next_sibling = nullptr;
}

void placement_node_t::release_children()
{
    // The states are left alone here, so callers have to mark the subtree out of date beforehand.
    placement_node_t* c = first_child;
    while (c) {
        placement_node_t* next = c->next_sibling;
        c->parent = nullptr;
        c->next_sibling = nullptr;
        c = next;
    }
    first_child = nullptr;
}

bool placement_node_t::set_parent(placement_node_t* p)
{
    // Climbs from p to its root before anything is changed. For a chain A, B, C from the root
    // down, A.set_parent(C) visits C, B and A and is refused.
    for (placement_node_t* a = p; a; a = a->parent) {
        if (a == this) {
            error("[node] a node cannot be linked below itself or one of its descendants");
            return false;
        }
    }
    mark_out_of_date();
    // With an unchanged parent the node keeps its place in the child list instead of moving to the
    // head.
    if (p == parent)
        return true;
    unlink_from_parent();
    if (p) {
        parent = p;
        next_sibling = p->first_child;
        p->first_child = this;
    }
    return true;
}

void placement_node_t::set_relative(const placement_t& r)
{
    mark_out_of_date();
    relative = r;
}

void placement_node_t::set_absolute(const placement_t& a)
{
    if (!parent) {
        set_relative(a);
        return;
    }
    // Solves absolute = parent ∘ relative for the relative part. With an unturned parent at (10,
    // 0, 0), an absolute position of (13, 0, 0) gives a relative one of (3, 0, 0). Only the
    // relative placement is stored, so a later read can differ from a by rounding.
    const placement_t& P = parent->get_absolute();
    quat_t inv = P.orientation;
    inv.invert();
    placement_t r;
    r.position = point_rotate(a.position - P.position, inv);
    r.orientation = inv * a.orientation;
    set_relative(r);
}

const placement_t& placement_node_t::full_get_absolute()
{
    if (!parent) {
        absolute = relative;
    } else {
        // Recursion brings the ancestors up to date before this node, which keeps the rule that an
        // up-to-date node has an up-to-date parent.
        const placement_t& P = parent->state >= STATE_ABSOLUTE ? parent->absolute : parent->full_get_absolute();
        absolute.orientation = P.orientation * relative.orientation;
        absolute.position = P.position + point_rotate(relative.position, P.orientation);
    }
    state = STATE_ABSOLUTE;
    return absolute;
}

void placement_node_t::move_to(placement_node_t* target)
{
    if (target == this)
        return;
    // Detach the target: out of date, out of its parent's list, its children roots.
    target->mark_out_of_date();
    // The target may be this node's child, parent or sibling, and detaching it then alters this
    // node's own links. They are therefore read only afterwards.
    target->unlink_from_parent();
    target->release_children();

    target->absolute = absolute;
    target->relative = relative;
    target->first_child = first_child;
    // The moved children hang below an out-of-date node now, so their caches go too:
    // otherwise a later change of target would not reach them.
    for (placement_node_t* c = first_child; c; c = c->next_sibling) {
        c->parent = target;
        c->invalidate();
    }
    first_child = nullptr;

    // The target takes this node's position in its parent's child list.
    target->parent = parent;
    target->next_sibling = next_sibling;
    if (parent) {
        // Swapping the pointer in place keeps the sibling order, whereas set_parent would put the
        // target at the head.
        placement_node_t** link = &parent->first_child;
        while (*link && *link != this)
            link = &(*link)->next_sibling;
        if (*link)
            *link = target;
    }
    parent = nullptr;
    next_sibling = nullptr;
    // This node's cache no longer matches a place in a hierarchy.
    state = STATE_OUT_OF_DATE;
}

// --- matrix_node_t --------------------------------------------------------------------------

matrix_node_t::matrix_node_t() : matrix(1.0f) {}

matrix_node_t::matrix_node_t(const matrix_node_t& source) : placement_node_t(source), matrix(source.matrix) {}

matrix_node_t& matrix_node_t::operator=(const matrix_node_t& source)
{
    placement_node_t::operator=(source);
    matrix = source.matrix;
    return *this;
}

const mat4& matrix_node_t::full_get_matrix()
{
    // The matrix is built from the absolute placement, so that has to be current first.
    // full_get_absolute sets the state back to STATE_ABSOLUTE, hence STATE_MATRIX is set only at
    // the end.
    if (state < STATE_ABSOLUTE)
        full_get_absolute();
    absolute.orientation.get_matrix(&matrix);
    matrix_translate_right(&matrix, absolute.position);
    state = STATE_MATRIX;
    return matrix;
}

void matrix_node_t::move_to(matrix_node_t* target)
{
    // The base leaves the target out of date, so the matrix copied next is rebuilt before
    // get_matrix returns it.
    placement_node_t::move_to(target);
    target->matrix = matrix;
}

}  // namespace morva
