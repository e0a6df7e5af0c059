// editor item creation: a new item between nodes (create_edge) and the New Item tool's clicks that place roads, buildings, prefabs and single-node items
#include <cmath>

#include "game/editor/edit_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

// Whether the node is used by no live item.
bool unused(const node_item_u* node)
{
    return node && !live(node->forward_item) && !live(node->backward_item);
}

// A plain node shapes the network: it is no handle of one item.
bool plain(const node_item_u* node) { return !(node->flags & NF_HANDLE); }

}  // namespace

int32_t edit_ctrl_u::create_edge(node_item_u* start, node_item_u* end, uint32_t type)
{
    if (!alive(start) || start == end)
        return -1;
    if (type == KIT_prefab && live(start->forward_item))
        return -1;
    if (end && (!alive(end) || live(end->backward_item)))
        return -1;
    owner_ptr_ret_t<kdop_item_u> created = create_item_by_type(type);
    kdop_item_u* item = created.get();
    if (!item) {
        error("[editor] No item of type %u can be made.", type);
        return -1;
    }
    if (kdop_item_u* held = template_item(type))
        item->copy_settings_from(held);
    const unsigned index = items.count();
    if (!items.resize(index + 1)) {
        error("[editor] No room for a further map item.");
        return -1;
    }
    // Joining the item turns its nodes towards it, and the rebuild after it repairs the
    // directions around them: their shapes before go into the step.
    array_dyn_t<node_item_u*> touched;
    collect_rebuild_nodes(start, touched);
    collect_rebuild_nodes(end, touched);
    array_dyn_t<edit_node_shape_t> shapes;
    for (unsigned i = 0; i < touched.count(); ++i) {
        const node_item_u* node = touched[i];
        edit_node_shape_t shape;
        shape.id = node->serial;
        shape.position = node->position;
        shape.direction = node->direction;
        shape.flags = node->flags;
        shapes.append(shape);
    }
    items.last().set(std::move(created));
    item->set_item_index(index);
    item->link_nodes(start, end);
    // The step holds the new item's id: undoing it removes that item wherever it then is and
    // gives the nodes their shapes back.
    write_undo_step(UNDO_ADDED_ITEM, &shapes);
    rebuild_around_node(start);
    item->update_bounds();
    rebuild_item_trees();
    if (type == KIT_road)
        start_on_first_road(item);
    clear_selection();
    select_node(start);
    return int32_t(index);
}

void edit_ctrl_u::start_on_first_road(const kdop_item_u* road)
{
    if (start_chosen || !alive(road) || road->get_type() != KIT_road || (road->flags & ROAD_TERRAIN))
        return;
    for (unsigned i = 0; i < items.count(); ++i) {
        const kdop_item_u* other = items.get(i);
        if (other != road && alive(other) && other->get_type() == KIT_road && !(other->flags & ROAD_TERRAIN))
            return;
    }
    vec3 middle, direction;
    static_cast<const road_item_u*>(road)->get_middle_point(&middle, &direction);
    if (!std::isfinite(middle.length_squared()))
        return;
    start_position = middle;
    place_start_marker();
    message("[editor] The map's start is on its first road, at (%g, %g, %g).", double(middle.x), double(middle.y),
            double(middle.z));
}

void edit_ctrl_u::place_new_item()
{
    modified = 1;
    const uint32_t type = new_item_type;
    // The node under the pointer, else the node at the cursor point (made when none is
    // there); made tells whether it is new, so that a refused new node does not stay.
    bool made = false;
    auto node_at_cursor = [&]() -> node_item_u* {
        if (node_item_u* hovered = grabbed_node.get(); alive(hovered))
            return hovered;
        const unsigned before = nodes.count();
        node_item_u* found = find_or_create_node(cursor).get();
        made = found && nodes.count() > before;
        return found;
    };
    auto drop_if_new = [&](node_item_u* node) {
        if (made && alive(node) && unused(node))
            remove_node(node);
    };
    auto drop_pending = [&]() {
        node_item_u* pending = pending_node.get();
        pending_node.clear();
        if (alive(pending) && unused(pending))
            remove_node(pending);
        button_state = 0;
    };

    if (type == KIT_buildings || type == KIT_road) {
        node_item_u* node = node_at_cursor();
        if (!node)
            return;
        if (button_state == 0 || !alive(pending_node.get())) {
            pending_node.set(node);
            if (!can_begin_edge(node)) {
                pending_node.clear();
                button_state = 0;
                drop_if_new(node);
                return;
            }
            button_state = 1;
            if (!live(node->backward_item) && plain(node)) {
                node->position.y = new_node_height;
                cursor.y = new_node_height;
            }
            return;
        }
        if (!live(node->forward_item) && plain(node)) {
            node->position.y = new_node_height;
            cursor.y = new_node_height;
        }
        if (!can_end_edge(node) || create_edge(pending_node.get(), node, type) < 0) {
            drop_if_new(node);
            drop_pending();
            return;
        }
        // The chain goes on from the new edge's end while another edge may start there.
        pending_node.set(node);
        if (!can_begin_edge(node)) {
            pending_node.clear();
            button_state = 0;
        }
        return;
    }
    if (type == KIT_prefab) {
        node_item_u* node = node_at_cursor();
        if (node && create_edge(node, nullptr, type) < 0)
            drop_if_new(node);
        button_state = 0;
        return;
    }
    // Any other item stands on a node of its own, never on one already there.
    owner_ptr_ret_t<node_item_u> created = create_node_item();
    node_item_u* node = created.get();
    if (node && nodes.resize(nodes.count() + 1)) {
        node->position = cursor;
        nodes.last().set(std::move(created));
        if (create_edge(node, nullptr, type) < 0 && unused(node))
            remove_node(node);
    } else {
        error("[editor] No room for a further map node.");
    }
    button_state = 0;
}

}  // namespace morva
