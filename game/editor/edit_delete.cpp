// editor deletion: removing an item from its nodes and the map, the Delete tool's grabbed edge and the Delete key's selection, each after an undo step
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"

namespace morva {

namespace {

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

}  // namespace

void edit_ctrl_u::delete_edge_item(kdop_item_u* item)
{
    if (!alive(item))
        return;
    // The nodes are held first: removing one must not change the list walked.
    ref_array_t<node_item_u> held;
    for (uint32_t k = 0; k < item->get_node_count(); ++k)
        if (node_item_u* node = item->get_node(k); alive(node))
            held.append(node);
    for (unsigned k = 0; k < held.count(); ++k) {
        node_item_u* node = held.get(k);
        if (!alive(node))
            continue;
        if (node == item->get_node(0) && (node->flags & NF_ITEM_START)) {
            // A prefab arriving at the item's start leaves from it instead.
            if (kdop_item_u* behind = live(node->backward_item); behind && behind->get_type() == KIT_prefab) {
                node->forward_item.set(behind);
                node->direction = -node->direction;
                node->backward_item.clear();
            }
            node->flags &= ~NF_ITEM_START;
        }
        if (node->forward_item.raw() == item)
            node->forward_item.clear();
        if (node->backward_item.raw() == item)
            node->backward_item.clear();
        if (!live(node->forward_item) && !live(node->backward_item))
            remove_node(node);
        else
            node->flags &= ~NF_HANDLE;
    }
    remove_item(item);
}

void edit_ctrl_u::delete_grabbed_edge()
{
    node_item_u* node = grabbed_node.get();
    if (!alive(node) || !(node->flags & NF_ITEM_START))
        return;
    kdop_item_u* item = live(node->forward_item);
    if (!item)
        return;
    clear_selection();
    select_node(node);
    write_undo_step(UNDO_DELETED_ITEMS);
    clear_selection();
    delete_edge_item(item);
    rebuild_item_trees();
    modified = 1;
    // The visible list is gathered afresh by the next frame.
    for (unsigned i = 0; i < visible_items.count(); ++i)
        if (kdop_item_u* shown = visible_items.get(i))
            shown->state &= ~KIS_VISIBLE;
    visible_items.clear();
}

void edit_ctrl_u::delete_selection()
{
    if (selection.count() == 0)
        return;
    write_undo_step(UNDO_DELETED_ITEMS);
    ref_array_t<kdop_item_u> doomed;
    for (unsigned i = 0; i < selection.count(); ++i) {
        node_item_u* node = selection[i].node.get();
        if (!alive(node) || !(node->flags & NF_ITEM_START))
            continue;
        if (kdop_item_u* item = live(node->forward_item))
            doomed.append(item);
    }
    clear_selection();
    for (unsigned i = 0; i < doomed.count(); ++i)
        delete_edge_item(doomed.get(i));
    rebuild_item_trees();
    modified = 1;
}

}  // namespace morva
