// transform hierarchy nodes with lazily recomputed absolute placements and matrices
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"

namespace morva {

// A node holds its placement relative to its parent (to the world for a root) and
// caches its absolute placement: absolute = parent's absolute ∘ relative, orientation
// parent ⊗ relative. Changing a node marks its whole subtree out of date; reading
// recomputes up the parent chain on first use. Nodes are owned by their users, the
// hierarchy owns nothing and never allocates; the children of a node form a singly
// linked list, newest first.
class placement_node_t {
public:
    enum : int32_t { STATE_OUT_OF_DATE = 0, STATE_ABSOLUTE = 1, STATE_MATRIX = 2 };

    // Identity placements, no links, state 1.
    placement_node_t();
    // Copies both placements; the copy has no children and becomes a child of the
    // source's parent.
    placement_node_t(const placement_node_t& source);
    // Copies both placements and takes the source's parent; the node's own children stay.
    placement_node_t& operator=(const placement_node_t& source);
    // Leaves the parent; the children become roots keeping their relative placements.
    ~placement_node_t();

    // Moves the node under p (null: becomes a root), keeping its relative placement. A
    // parent that is the node itself or one of its descendants would close a loop: it is
    // refused with an error and false, and nothing changes.
    bool set_parent(placement_node_t* p);
    void set_relative(const placement_t& r);
    // Sets the relative placement whose absolute placement is a.
    void set_absolute(const placement_t& a);
    const placement_t& get_relative() const { return relative; }
    const placement_t& get_absolute() { return state < STATE_ABSOLUTE ? full_get_absolute() : absolute; }

    placement_node_t* get_parent() const { return parent; }
    placement_node_t* get_first_child() const { return first_child; }
    placement_node_t* get_next_sibling() const { return next_sibling; }
    int32_t get_state() const { return state; }

    // target takes this node's place in the hierarchy, its placements and its children;
    // target's own children become roots, and this node is left detached and childless.
    void move_to(placement_node_t* target);

protected:
    const placement_t& full_get_absolute();
    // Marks this node out of date and invalidates its children's subtrees.
    void mark_out_of_date();
    // Marks this node and its subtree out of date, stopping where a node already is.
    void invalidate();
    // Takes the node out of its parent's child list.
    void unlink_from_parent();
    // Every child becomes a root.
    void release_children();

    placement_t absolute;
    placement_t relative;
    placement_node_t* parent;
    placement_node_t* first_child;
    placement_node_t* next_sibling;
    int32_t state;
};

// A node that also caches its world matrix, which maps a local point to the world.
class matrix_node_t : public placement_node_t {
public:
    matrix_node_t();
    matrix_node_t(const matrix_node_t& source);
    matrix_node_t& operator=(const matrix_node_t& source);

    const mat4& get_matrix() { return state < STATE_MATRIX ? full_get_matrix() : matrix; }
    // As the base, then the world matrix is copied to target.
    void move_to(matrix_node_t* target);

protected:
    const mat4& full_get_matrix();

    mat4 matrix;
};

}  // namespace morva
