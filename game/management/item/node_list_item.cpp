// node list items: the map items whose nodes form a list that the editor lengthens and shortens
#include "game/management/item/node_list_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/world_item_nodes.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// New nodes follow the last one this far along +x.
constexpr float NEW_NODE_STEP = 10.0f;
// A list keeps at least this many nodes once linked.
constexpr uint32_t MIN_NODES_TO_REMOVE = 3;
// The bytes of one node index in a record.
constexpr uint32_t NODE_INDEX_SIZE = 4;

}  // namespace

// Clearing the list drops this item's references only; unlike remove_last_node(), it does not ask
// the world to remove the nodes.
template <class base_t>
void node_list_item_t<base_t>::destroy()
{
    nodes.clear();
    base_t::destroy();
}

// An entry inside the list can be null too, so callers test the result even for a valid index.
template <class base_t>
node_item_u* node_list_item_t<base_t>::get_node(uint32_t index) const
{
    return index < nodes.count() ? nodes.get(index) : nullptr;
}

template <class base_t>
void node_list_item_t<base_t>::set_node(uint32_t index, node_item_u* node)
{
    // An index equal to the count appends: with two nodes, set_node(2) grows the list to three.
    // This is how the other methods here add nodes.
    if (index >= nodes.count() && !nodes.resize(index + 1)) {
        error("[game] No room for node %u of %s item %u.", index, this->get_type_name().c_str(),
              this->get_item_index());
        return;
    }
    nodes[index] = node;
}

template <class base_t>
void node_list_item_t<base_t>::link_nodes(node_item_u* a, node_item_u*)
{
    if (!a)
        return;
    set_node(nodes.count(), a);
    item_mark_start_node(this, a);
    append_node();
}

template <class base_t>
void node_list_item_t<base_t>::rotate(const vec3& delta, node_item_u* node)
{
    // A node that is not in this list is left alone, and a null node matches no entry, not even an
    // empty one.
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node && nodes.get(i) == node) {
            turn_node_yaw(node, delta.x);
            return;
        }
}

template <class base_t>
node_item_u* node_list_item_t<base_t>::append_node()
{
    const node_item_u* last = nodes.count() ? nodes.get(nodes.count() - 1) : nullptr;
    // A last node at x 5 puts the new one at x 15. A null last entry counts like an empty list and
    // gives the origin.
    const vec3 at = last ? last->position + vec3(NEW_NODE_STEP, 0.0f, 0.0f) : vec3(0.0f, 0.0f, 0.0f);
    node_item_u* node = item_new_node(this, at);
    if (node)
        set_node(nodes.count(), node);
    return node;
}

// Three nodes shrink to two, and a list of two is refused, so the start node and one further node
// stay.
template <class base_t>
bool node_list_item_t<base_t>::remove_last_node()
{
    if (nodes.count() < MIN_NODES_TO_REMOVE)
        return false;
    node_item_u* last = nodes.get(nodes.count() - 1);
    base_ctrl_u* world = base_ctrl_current();
    // The node is fetched before the shrink, which changes the last index, and it leaves this list
    // before the world removes it.
    nodes.resize(nodes.count() - 1);
    if (world && last)
        world->remove_node(last);
    return true;
}

template <class base_t>
bool node_list_item_t<base_t>::write_nodes(file_t& file) const
{
    // The count includes null entries, which are written as -1, so it matches the number of
    // indices that follow.
    bool ok = record_write_u32(file, nodes.count());
    for (unsigned i = 0; i < nodes.count(); ++i)
        ok = record_write_i32(file, item_record_node_index(nodes.get(i))) && ok;
    return ok;
}

template <class base_t>
bool node_list_item_t<base_t>::read_nodes(file_t& file, uint32_t node_base)
{
    const string kind = this->get_type_name();
    uint32_t count = 0;
    if (!record_read_u32(file, &count) ||
        !item_record_count_fits(file, count, NODE_INDEX_SIZE, kind.c_str(), *this))
        return false;
    // Cleared only after the count was read and accepted, so a bad count leaves the old list in
    // place.
    nodes.clear();
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t index = -1;
        ref_ptr_t<node_item_u> node;
        if (!record_read_i32(file, &index) || !item_record_node(&node, kind.c_str(), *this, index, node_base)) {
            ok = false;
            // Going on after a bad entry keeps the reads in step with the record. Entries without
            // a node close up: indices 4, -1, 7 give a list of two nodes.
            continue;
        }
        // A negative index adds no node.
        if (node)
            set_node(nodes.count(), node.get());
    }
    return ok;
}

// The template bodies live in this source file, so a further base needs its instantiation here and
// the matching extern line in the header.
template class node_list_item_t<kdop_item_u>;
template class node_list_item_t<registrable_item_u>;

// Either pointer may be null when the caller wants just the other value. Without a node both
// outputs stay untouched.
bool node_placement(const node_item_u* node, vec3* position, vec3* direction)
{
    if (!node)
        return false;
    if (position)
        *position = node->position;
    if (direction)
        *direction = node->unit_direction();
    return true;
}

}  // namespace morva
