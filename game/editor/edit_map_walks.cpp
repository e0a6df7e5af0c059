// editor map walks: the tests for a new edge's ends, road chain numbering and passing a road name along a road
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A new edge may not end this close to its start.
constexpr float EDGE_MIN_LENGTH = 2.5f;

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

// An empty reference and a dead item both come back as null, so callers need only one test.
kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

// Whether the walk stops at the item: a prefab on a state border.
bool stops_walk(const kdop_item_u* item)
{
    return item && item->get_type() == KIT_prefab && (item->flags & PREFAB_STATE_BORDER);
}

}  // namespace

bool edit_ctrl_u::can_begin_edge(node_item_u* node)
{
    if (!node)
        return false;
    // One live item on either side still leaves the node free to begin an edge; only two together
    // fill it.
    if (live(node->backward_item) && live(node->forward_item)) {
        verbose("Edge cannot begins at this node.");
        return false;
    }
    for (unsigned i = 0; i < items.count(); ++i) {
        const kdop_item_u* item = items.get(i);
        // The node count is tested first, since an item without nodes has no node 0 to compare.
        if (item && item->get_node_count() > 0 && item->get_node(0) == node) {
            verbose("Edge cannot begin at this node.");
            return false;
        }
    }
    return true;
}

bool edit_ctrl_u::can_end_edge(node_item_u* node)
{
    // A null node skips the whole search through the loop condition and gets its false from the
    // last line.
    for (unsigned i = 0; node && i < items.count(); ++i) {
        const kdop_item_u* item = items.get(i);
        if (item && (item->get_type() == KIT_road || item->get_type() == KIT_buildings) &&
            item->get_node_count() > 1 && item->get_node(1) == node) {
            verbose("Edge cannot end at this node.");
            return false;
        }
    }
    const node_item_u* pending = pending_node.get();
    // This refusal gives no message. With the pending node at (0, 0, 0), an end at (2, 0, 1.5) is
    // exactly 2.5 away and is still refused; without a pending node there is no length test.
    if (node && pending && (node->position - pending->position).length() <= EDGE_MIN_LENGTH)
        return false;
    return node != nullptr;
}

void edit_ctrl_u::number_road_chains()
{
    for (unsigned i = 0; i < items.count(); ++i)
        if (road_item_u* road = as_road(items.get(i)))
            road->chain = ROAD_NO_CHAIN;
    // The namespace is spelled out because the plain name would find this method, which takes no
    // argument.
    morva::number_road_chains(items);
}

void edit_ctrl_u::update_road_names(node_item_u* node)
{
    if (!alive(node))
        return;
    // A mark left from an earlier walk would stop this one early, so all marks go first.
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* each = nodes.get(i))
            each->flags &= ~NF_VISITED;
    const uint8_t name = node->road_name_index;
    node->flags |= NF_VISITED;
    // Each direction goes from node to node over the two-node items.
    for (const bool forward : {true, false}) {
        node_item_u* at = node;
        for (;;) {
            kdop_item_u* item = live(forward ? at->forward_item : at->backward_item);
            if (!item || stops_walk(item) || item->get_node_count() != 2)
                break;
            // An item with the same node at both ends leads nowhere, so this direction ends with a
            // warning.
            if (item->get_node(0) == item->get_node(1)) {
                editor_warning("update_road_names - node == node->forward_item->get_node(1)");
                break;
            }
            node_item_u* next = item->get_node(forward ? 1 : 0);
            // On a closed ring the forward walk names every node and stops at the marked start;
            // the backward walk then meets a marked neighbour and ends at once.
            if (!next || (next->flags & NF_VISITED))
                break;
            next->flags |= NF_VISITED;
            next->road_name_index = name;
            at = next;
        }
    }
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* each = nodes.get(i))
            each->flags &= ~NF_VISITED;
}

}  // namespace morva
