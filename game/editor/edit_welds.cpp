// editor welds: joining a dropped node onto the node it lies on, splitting a node in two, and the directions prefabs give their nodes
#include <cstring>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A dropped node welds onto another within this squared ground distance.
constexpr float WELD_DISTANCE_SQ = 0.1f;

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

bool is_simple(const kdop_item_u* item) { return !item || item->get_type() < KIT_prefab; }

// Rule 1: a model item or an item that refuses shared nodes stops the weld.
bool refuses(const kdop_item_u* item)
{
    return item && (item->get_type() == KIT_model || item->refuses_shared_nodes());
}

// The node's place among the item's nodes, or -1.
int32_t place_in(const kdop_item_u* item, const node_item_u* node)
{
    for (uint32_t k = 0; item && k < item->get_node_count(); ++k)
        if (item->get_node(k) == node)
            return int32_t(k);
    return -1;
}

// The item uses the destination wherever it used the source.
void replace_node(kdop_item_u* item, node_item_u* source, node_item_u* destination)
{
    const int32_t k = place_in(item, source);
    if (k >= 0)
        item->set_node(uint32_t(k), destination);
}

// The buildings-corner rule: the plain node takes the corner's place in its buildings edge.
bool weld_corner(edit_ctrl_u& editor, node_item_u* corner, node_item_u* plain, bool dropped_is_corner)
{
    kdop_item_u* edge = live(corner->forward_item);
    if (!edge || edge->get_type() != KIT_buildings)
        return false;
    const int32_t k = place_in(edge, corner);
    if (k < 2)
        return false;
    if (!dropped_is_corner) {
        // The target is the corner: the dropped node needs a free side.
        if (live(plain->forward_item) && live(plain->backward_item))
            return false;
    } else if (kdop_item_u* forward = live(plain->forward_item)) {
        // The dropped node is the corner: the target's forward item must be a buildings edge,
        // and the target turns across that edge's start direction.
        if (forward->get_type() != KIT_buildings)
            return false;
        const node_item_u* start = forward->get_node(0);
        const vec3 d = start ? start->unit_direction() : vec3(1.0f, 0.0f, 0.0f);
        plain->direction = vec3(-d.z, 0.0f, d.x);
        if (plain->flags & NF_ITEM_START)
            plain->direction = plain->direction * -1.0f;
    }
    edge->set_node(uint32_t(k), plain);
    plain->flags |= NF_HANDLE;
    plain->forward_item.set(edge);
    corner->forward_item.clear();
    editor.deselect_node(corner);
    editor.remove_node(corner);
    return true;
}

// Rule 5: the source merged into the destination by the first case that fits.
void merge(edit_ctrl_u& editor, node_item_u* source, node_item_u* destination)
{
    ref_ptr_t<node_item_u> keep_source(source);
    bool refresh = true;
    if (source->flags & NF_ITEM_START) {
        destination->flags |= NF_ITEM_START;
        destination->direction = source->direction;
        if (kdop_item_u* forward = live(destination->forward_item)) {
            if (live(destination->backward_item))
                editor_warning("target_node->backward_item != NULL");
            destination->backward_item.set(forward);
        }
        kdop_item_u* moved = live(source->forward_item);
        destination->forward_item.set(moved);
        if (moved) {
            if (moved->get_node_count() == 0 || moved->get_node(0) != source)
                editor_warning("src_node == src_node->forward_item->get_node(0)");
            moved->set_node(0, destination);
        }
    } else if (kdop_item_u* target_forward = live(destination->forward_item)) {
        if (target_forward->get_type() != KIT_prefab)
            editor_warning("target_node->forward_item->get_type() == KIT_prefab");
        kdop_item_u* moved = live(source->forward_item);
        if (!moved)
            moved = live(source->backward_item);
        if (!moved) {
            editor_warning("src_node->backward_item.is_valid()");
        } else {
            destination->backward_item.set(moved);
            replace_node(moved, source, destination);
        }
        refresh = false;
    } else {
        if (!live(destination->backward_item))
            editor_warning("target_node->backward_item.is_valid()");
        kdop_item_u* moved = live(source->forward_item);
        if (!moved) {
            editor_warning("src_node->forward_item.is_valid()");
        } else {
            destination->forward_item.set(moved);
            replace_node(moved, source, destination);
        }
    }
    if (refresh)
        editor.refresh_prefab_directions(destination);
    // The source goes only when no live item still uses it.
    const kdop_item_u* forward = live(source->forward_item);
    const kdop_item_u* backward = live(source->backward_item);
    const bool used = (forward && place_in(forward, source) >= 0) || (backward && place_in(backward, source) >= 0);
    editor.deselect_node(source);
    if (!used)
        editor.remove_node(source);
}

}  // namespace

void edit_ctrl_u::refresh_prefab_directions(node_item_u* node)
{
    if (!node)
        return;
    for (kdop_item_u* item : {live(node->forward_item), live(node->backward_item)}) {
        if (!item || item->get_type() != KIT_prefab)
            continue;
        node->direction = static_cast<prefab_item_u*>(item)->get_node_direction(node);
        if ((node->flags & NF_ITEM_START) && item == node->backward_item.get())
            node->direction = node->direction * -1.0f;
    }
}

void edit_ctrl_u::weld_node(node_item_u* dropped)
{
    if (!alive(dropped))
        return;
    ref_ptr_t<node_item_u> keep_dropped(dropped);
    node_item_u* target = nullptr;
    for (unsigned i = 0; i < nodes.count() && !target; ++i) {
        node_item_u* node = nodes.get(i);
        if (!node || node == dropped)
            continue;
        const float dx = node->position.x - dropped->position.x, dz = node->position.z - dropped->position.z;
        if (dx * dx + dz * dz < WELD_DISTANCE_SQ)
            target = node;
    }
    if (!target) {
        rebuild_around_node(dropped);
        return;
    }
    ref_ptr_t<node_item_u> keep_target(target);
    kdop_item_u* df = live(dropped->forward_item);
    kdop_item_u* db = live(dropped->backward_item);
    kdop_item_u* tf = live(target->forward_item);
    kdop_item_u* tb = live(target->backward_item);
    // Two ends of one item are never welded.
    if ((df && df == tb) || (db && db == tf))
        return;
    bool welded = false;
    const bool dropped_handle = (dropped->flags & NF_HANDLE) != 0;
    const bool target_handle = (target->flags & NF_HANDLE) != 0;
    if (refuses(tf) || refuses(df) || refuses(db)) {
        // Rule 1.
    } else if ((df && db) || (tf && tb)) {
        // Rule 2: each node needs a free side.
    } else if (dropped_handle && target_handle) {
        // Rule 3: two handles never weld.
    } else if (dropped_handle || target_handle) {
        welded = target_handle ? (tf && weld_corner(*this, target, dropped, false))
                               : weld_corner(*this, dropped, target, true);
    } else {
        const bool dropped_start = (dropped->flags & NF_ITEM_START) != 0;
        const bool target_start = (target->flags & NF_ITEM_START) != 0;
        const bool all_simple = is_simple(df) && is_simple(db) && is_simple(tf) && is_simple(tb);
        if ((dropped_start && target_start) || (!dropped_start && !target_start && all_simple)) {
            // Rule 4: no weld.
        } else {
            node_item_u* source = target_start && !dropped_start ? target : dropped;
            node_item_u* destination = source == target ? dropped : target;
            merge(*this, source, destination);
            welded = true;
        }
    }
    if (welded)
        clear_selection();
    node_item_u* around = target->is_alive() && (live(target->forward_item) || live(target->backward_item))
                              ? target
                              : dropped;
    rebuild_around_node(around->is_alive() ? around : nullptr);
}

node_item_u* edit_ctrl_u::split_node(node_item_u* node)
{
    if (!alive(node))
        return nullptr;
    kdop_item_u* backward = live(node->backward_item);
    const int32_t k = place_in(backward, node);
    if (!backward || !live(node->forward_item) || k < 0)
        return nullptr;
    // A point no map reaches, so that the node found there is a new one.
    vec3 far_point;
    const uint32_t bits[3] = {0x4FC6AEA1u, 0x531B386Eu, 0x531B386Eu};
    std::memcpy(&far_point, bits, sizeof bits);
    ref_ptr_t<node_item_u> made = find_or_create_node(far_point);
    node_item_u* split = made.get();
    if (!split) {
        error("[editor] No node could be made to split the node.");
        return nullptr;
    }
    split->position = node->position;
    split->direction = node->direction;
    split->road_name_index = node->road_name_index;
    if (k >= 2 && (node->flags & NF_HANDLE)) {
        node->flags &= ~NF_HANDLE;
        split->flags |= NF_HANDLE;
    }
    backward->set_node(uint32_t(k), split);
    node->backward_item.clear();
    if (backward->get_type() == KIT_prefab || (backward->get_type() == KIT_buildings && (split->flags & NF_HANDLE))) {
        split->forward_item.set(backward);
        split->direction = split->direction * -1.0f;
    } else {
        split->backward_item.set(backward);
    }
    refresh_prefab_directions(node);
    refresh_prefab_directions(split);
    return split;
}

}  // namespace morva
