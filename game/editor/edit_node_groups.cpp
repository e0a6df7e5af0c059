// editor node groups: the nodes that move together, moving them, rebuilding the items around a moved node and the 90-degree turn of the selection
#include <cmath>
#include <vector>

#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/world_extent.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// How far the rebuild around a node reaches from the node's own items.
constexpr unsigned REBUILD_DEPTH = 3;
// A repaired direction needs a sum of the two unit directions longer than this.
constexpr float DIRECTION_SUM_MIN = 0.5f;

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

// Null stands for both an empty reference and a dead item, so the walks below never step onto a
// dead one.
kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

// Buildings and roads are simple items here.
bool is_simple(const kdop_item_u* item) { return item && item->get_type() < KIT_prefab; }

// The flag and the list entry go together: callers clear NF_VISITED by running through the list,
// so a node flagged without being listed would stay marked.
void mark(node_item_u* node, array_dyn_t<node_item_u*>& marked)
{
    node->flags |= NF_VISITED;
    marked.append(node);
}

// Decides which other nodes an item drags along with the given one. A prefab brings all its nodes,
// a four-node buildings item brings at most one, and other items bring none, so a group does not
// spread along a road.
void mark_through(kdop_item_u* item, node_item_u* node, array_dyn_t<node_item_u*>& marked, edit_ctrl_u& editor)
{
    if (!alive(item))
        return;
    if (item->get_type() == KIT_prefab) {
        for (uint32_t k = 0; k < item->get_node_count(); ++k)
            if (node_item_u* other = item->get_node(k))
                editor.mark_group(other, marked);
    } else if (item->get_type() == KIT_buildings && item->get_node_count() == 4) {
        // The pairing works one way: node 2 brings node 0 and node 3 brings node 1, while a group
        // started at node 0 or 1 finds no match here and leaves the opposite corner alone.
        for (uint32_t k = 2; k < 4; ++k)
            if (item->get_node(k) == node)
                if (node_item_u* pair = item->get_node(k - 2))
                    editor.mark_group(pair, marked);
    }
}

// The items met from the item within the depth, every type or simple ones only.
void gather(kdop_item_u* item, unsigned level, bool simple_only, std::vector<kdop_item_u*>& found)
{
    // Levels 0 to 3 pass, so the walk takes the first item and up to three steps beyond it. With
    // simple_only, a prefab or other non-simple item is neither added nor walked through.
    if (!alive(item) || level > REBUILD_DEPTH || (simple_only && !is_simple(item)))
        return;
    // Each node leads back to the item it was reached from, so this search is what ends the
    // recursion on the way back and on closed loops.
    for (kdop_item_u* held : found)
        if (held == item)
            return;
    found.push_back(item);
    for (uint32_t k = 0; k < item->get_node_count(); ++k)
        if (node_item_u* node = item->get_node(k)) {
            gather(live(node->backward_item), level + 1, simple_only, found);
            gather(live(node->forward_item), level + 1, simple_only, found);
        }
}

// The unit direction from node 0 to node 1 of an edge item.
vec3 edge_direction(const kdop_item_u* item)
{
    const node_item_u* a = item->get_node_count() >= 2 ? item->get_node(0) : nullptr;
    const node_item_u* b = item->get_node_count() >= 2 ? item->get_node(1) : nullptr;
    // A zero vector stands for no direction, here and for two nodes at the same spot below; added
    // to a sum it changes nothing, and the division by zero is avoided.
    if (!a || !b)
        return vec3(0.0f, 0.0f, 0.0f);
    const vec3 d = b->position - a->position;
    const float length = d.length();
    return length > 0.0f ? d * (1.0f / length) : vec3(0.0f, 0.0f, 0.0f);
}

// A point turned by 90 degrees about the centre on the ground.
vec3 turned(const vec3& p, const vec3& c)
{
    // About the centre (10, 0, 10), the point (14, 0, 10) goes to (10, 0, 14): an offset along +x
    // becomes one along +z, and the height stays.
    return vec3(c.x - (p.z - c.z), p.y, c.z + (p.x - c.x));
}

// A node turned by 90 degrees about the centre on the ground.
void turn_node(node_item_u* node, const vec3& c)
{
    node->position = turned(node->position, c);
    const vec3 d = node->direction;
    // The same turn as for the position but without the centre, so (1, 0, 0) becomes (0, 0, 1) and
    // the node keeps facing along its turned edge.
    node->direction = vec3(-d.z, d.y, d.x);
}

}  // namespace

// Adds the node and all that must move with it to the list, calling itself through mark_through
// for each node a prefab or buildings item brings. NF_VISITED must be clear beforehand, since a
// flagged node is skipped with everything behind it, and it is still set on return: the caller has
// to clear it on every listed node.
void edit_ctrl_u::mark_group(node_item_u* node, array_dyn_t<node_item_u*>& marked)
{
    if (!node || (node->flags & NF_VISITED))
        return;
    // Marking comes before the items are followed; otherwise two nodes of one prefab would call
    // each other without end.
    mark(node, marked);
    mark_through(live(node->backward_item), node, marked, *this);
    mark_through(live(node->forward_item), node, marked, *this);
}

// Cuts the wanted shift so that no node of the selected groups leaves the world. One result serves
// the whole selection, so its shape is kept even when a single node is at the edge.
vec3 edit_ctrl_u::selection_shift_in_world(const vec3& by)
{
    array_dyn_t<node_item_u*> marked;
    for (unsigned i = 0; i < selection.count(); ++i)
        if (node_item_u* node = selection[i].node.get(); alive(node))
            mark_group(node, marked);
    vec3 kept = by;
    for (unsigned i = 0; i < marked.count(); ++i) {
        marked[i]->flags &= ~NF_VISITED;
        for (unsigned axis = 0; axis < 3; ++axis) {
            const float p = marked[i]->position[axis];
            // A node 3 short of WORLD_EXTENT on an axis cuts a shift of 10 to 3. For nodes inside
            // the world the allowed range includes 0, so each further node can only bring the
            // shift nearer to zero and the earlier limits still hold.
            kept[axis] = std::fmin(std::fmax(kept[axis], -WORLD_EXTENT - p), WORLD_EXTENT - p);
        }
    }
    return kept;
}

void edit_ctrl_u::move_group(node_item_u* node, const vec3& by)
{
    array_dyn_t<node_item_u*> marked;
    mark_group(node, marked);
    for (unsigned i = 0; i < marked.count(); ++i) {
        node_item_u* moved = marked[i];
        // The sum may round a last step past the edge a shift was kept to.
        moved->position = world_clamped(moved->position + by);
        // The marks go before returning, because rebuild_around_node uses the same flag and would
        // pass over nodes still carrying it.
        moved->flags &= ~NF_VISITED;
        // Selected nodes that moved as part of this group are done. Without this, two selected
        // nodes of one prefab would move the whole prefab twice.
        for (unsigned s = 0; s < selection.count(); ++s)
            if (selection[s].node.raw() == moved)
                selection[s].work = 0;
    }
}

// Appends without clearing the list, so the nodes around several places can be gathered into one
// list without duplicates.
void edit_ctrl_u::collect_rebuild_nodes(node_item_u* node, array_dyn_t<node_item_u*>& out)
{
    if (!alive(node))
        return;
    auto add = [&out](node_item_u* n) {
        for (unsigned i = 0; i < out.count(); ++i)
            if (out[i] == n)
                return;
        out.append(n);
    };
    add(node);
    // The items a rebuild around the node meets, of every type: one after a new item joined
    // the node reaches no farther from the node's own items.
    std::vector<kdop_item_u*> found;
    gather(live(node->backward_item), 0, false, found);
    gather(live(node->forward_item), 0, false, found);
    for (kdop_item_u* item : found)
        for (uint32_t k = 0; k < item->get_node_count(); ++k)
            if (node_item_u* n = item->get_node(k); alive(n))
                add(n);
}

// Called after move_group. Once node 0 of a four-node buildings item has moved, a selected node 2
// must not start a group of its own in the same pass, as that group would bring node 0 along a
// second time.
void edit_ctrl_u::keep_corners_together(node_item_u* node)
{
    if (!node)
        return;
    for (kdop_item_u* item : {live(node->backward_item), live(node->forward_item)}) {
        if (!item || item->get_type() != KIT_buildings || item->get_node_count() != 4)
            continue;
        for (uint32_t k = 0; k < 4; ++k)
            if (item->get_node(k) == node) {
                // The step of two wraps round, pairing 0 with 2 and 1 with 3 from either side.
                const node_item_u* pair = item->get_node((k + 2) % 4);
                for (unsigned s = 0; s < selection.count(); ++s)
                    if (pair && selection[s].node.raw() == pair)
                        selection[s].work = 0;
            }
    }
}

void edit_ctrl_u::rebuild_around_node(node_item_u* node)
{
    if (!alive(node))
        return;
    kdop_item_u* backward = live(node->backward_item);
    kdop_item_u* forward = live(node->forward_item);
    // A missing item counts as simple. One prefab directly at the node is enough to let the walk
    // pass through items of every type.
    const bool simple_only = (!backward || is_simple(backward)) && (!forward || is_simple(forward));
    // The operation keeps its marked items in a list of its own.
    std::vector<kdop_item_u*> found;
    gather(backward, 0, simple_only, found);
    gather(forward, 0, simple_only, found);
    if (forward)
        forward->update_bounds();
    // The plain nodes of the simple items take the mean direction of their two edges.
    std::vector<node_item_u*> repaired;
    for (kdop_item_u* item : found)
        if (is_simple(item))
            for (uint32_t k = 0; k < item->get_node_count(); ++k)
                if (node_item_u* n = item->get_node(k); n && !(n->flags & NF_VISITED)) {
                    // The flag only keeps a node shared by two items from being listed twice; the
                    // next loop clears it before any of its early exits.
                    n->flags |= NF_VISITED;
                    repaired.push_back(n);
                }
    for (node_item_u* n : repaired) {
        n->flags &= ~NF_VISITED;
        kdop_item_u* f = live(n->forward_item);
        kdop_item_u* b = live(n->backward_item);
        // Nodes touching a non-simple item and nodes flagged NF_HANDLE keep the direction they
        // have.
        if ((f && !is_simple(f)) || (b && !is_simple(b)) || (n->flags & NF_HANDLE))
            continue;
        vec3 sum(0.0f, 0.0f, 0.0f);
        if (f)
            sum = sum + edge_direction(f);
        if (b)
            sum = sum + edge_direction(b);
        const float length = sum.length();
        // Two edges in line sum to length 2, a right-angled bend to about 1.41 and a single edge
        // to 1, so all of these are repaired. Edges that nearly double back, more than about 151
        // degrees apart, fall below 0.5 and leave the old direction, as their mean would be
        // unreliable.
        if (length > DIRECTION_SUM_MIN)
            n->direction = sum * (1.0f / length);
    }
    for (kdop_item_u* item : found)
        item->update_bounds();
}

void edit_ctrl_u::move_selection_to_cursor()
{
    vec3 delta = cursor - drag_anchor;
    // Several nodes move only on the ground and keep their heights; a single node also follows the
    // cursor's height.
    if (selection.count() > 1)
        delta.y = 0.0f;
    delta = selection_shift_in_world(delta);
    // Leaving here keeps undo_armed set, so a drag that moves nothing writes no undo step.
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return;
    // The step is written before any node moves, and disarming it lets the later calls of the same
    // drag share that one step.
    if (undo_armed) {
        write_undo_step(UNDO_POSITIONS);
        undo_armed = 0;
    }
    // All entries are set before the first move, because move_group and keep_corners_together
    // clear the flags of entries further on in the list.
    for (unsigned i = 0; i < selection.count(); ++i)
        selection[i].work = 1;
    for (unsigned i = 0; i < selection.count(); ++i) {
        if (!selection[i].work)
            continue;
        node_item_u* node = selection[i].node.get();
        if (!alive(node))
            continue;
        move_group(node, delta);
        rebuild_around_node(node);
        keep_corners_together(node);
    }
    if (hover_info_shown) {
        set_info_text("");
        hover_info_shown = 0;
    }
    // The anchor takes the whole cursor move, so a part cut off at the world's edge is not made up
    // by the next call.
    drag_anchor = cursor;
    modified = 1;
}

void edit_ctrl_u::turn_selection()
{
    if (selection.count() < 2)
        return;
    // The box starts inside out so that the first node sets every side of it.
    vec3 low(1e7f, 1e8f, 1e7f), high(-1e7f, -1e8f, -1e7f);
    for (unsigned i = 0; i < selection.count(); ++i) {
        selection[i].work = 1;
        if (const node_item_u* node = selection[i].node.get()) {
            low = vec3(std::fmin(low.x, node->position.x), std::fmin(low.y, node->position.y),
                       std::fmin(low.z, node->position.z));
            high = vec3(std::fmax(high.x, node->position.x), std::fmax(high.y, node->position.y),
                        std::fmax(high.z, node->position.z));
        }
    }
    // Nodes at (0, 0, 0) and (10, 0, 0) have their centre at x 5 and turn to (5, 0, -5) and (5, 0,
    // 5).
    const vec3 centre = (low + high) * 0.5f;
    // Nothing turns when a node that would (a selected one, or one of a prefab on it) ends
    // past the world's edge.
    auto stays = [&](const node_item_u* node) { return !node || is_world_position(turned(node->position, centre)); };
    for (unsigned i = 0; i < selection.count(); ++i) {
        node_item_u* node = selection[i].node.get();
        if (!alive(node))
            continue;
        bool fits = stays(node);
        for (kdop_item_u* side : {live(node->forward_item), live(node->backward_item)})
            for (uint32_t k = 0; fits && side && side->get_type() == KIT_prefab && k < side->get_node_count(); ++k)
                fits = stays(side->get_node(k));
        if (!fits) {
            warning("[editor] Turned, the selection would reach past the world's edge: it is not turned.");
            return;
        }
    }
    // Reached only when every node fits, so a refused turn leaves no undo step and a map without
    // half-turned parts.
    write_undo_step(UNDO_TURN);
    // Each node turns once: a node shared by two prefabs is marked when first turned.
    std::vector<node_item_u*> turned;
    auto turn_once = [&](node_item_u* node) {
        if (!node || (node->flags & NF_VISITED))
            return;
        node->flags |= NF_VISITED;
        turned.push_back(node);
        turn_node(node, centre);
        // Clearing the work flag of each turned node also keeps its prefab from losing another 90
        // degrees when a second selected node of it comes up.
        for (unsigned s = 0; s < selection.count(); ++s)
            if (selection[s].node.raw() == node)
                selection[s].work = 0;
    };
    for (unsigned i = 0; i < selection.count(); ++i) {
        node_item_u* node = selection[i].node.get();
        if (!selection[i].work || !alive(node))
            continue;
        kdop_item_u* forward = live(node->forward_item);
        kdop_item_u* backward = live(node->backward_item);
        const bool forward_prefab = forward && forward->get_type() == KIT_prefab;
        const bool backward_prefab = backward && backward->get_type() == KIT_prefab;
        if (!forward_prefab && !backward_prefab) {
            if (model_item_u* model = as_model_item(forward))
                model->yaw -= 90.0f;
            turn_once(node);
            continue;
        }
        for (kdop_item_u* side : {forward, backward}) {
            if (!side || side->get_type() != KIT_prefab)
                continue;
            prefab_item_u* prefab = static_cast<prefab_item_u*>(side);
            // Taking 90 off matches the turn of the nodes from +x towards +z, as for the model's
            // yaw above.
            prefab->rot_y = int16_t(prefab->rot_y - 90);
            for (uint32_t k = 0; k < prefab->get_node_count(); ++k)
                turn_once(prefab->get_node(k));
        }
    }
    // The marks have to last through the whole selection, since a shared node can come up again
    // under a later entry.
    for (node_item_u* node : turned)
        node->flags &= ~NF_VISITED;
    // Bounds wait until all nodes have turned, because an item's other end may belong to a later
    // entry.
    for (unsigned i = 0; i < selection.count(); ++i)
        if (node_item_u* node = selection[i].node.get())
            if (kdop_item_u* forward = live(node->forward_item))
                forward->update_bounds();
    rebuild_item_trees();
    modified = 1;
}

}  // namespace morva
