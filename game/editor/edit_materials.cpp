// editor selection-wide settings: view class, road flags, and the materials of the selected roads and prefabs collected and replaced
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"

namespace morva {

namespace {

// Road material entries carry this top byte, which tells them apart from the 16-bit
// material settings.
constexpr uint32_t ROAD_MATERIAL_ENTRY = 0xFF000000u;
constexpr uint32_t LOW_24 = 0x00FFFFFFu;

kdop_item_u* live_forward(const edit_selection_entry_t& entry)
{
    const node_item_u* node = entry.node.get();
    kdop_item_u* item = node ? node->forward_item.get() : nullptr;
    return item && item->is_alive() ? item : nullptr;
}

void add_unique(array_dyn_t<uint32_t>& out, uint32_t value)
{
    for (unsigned i = 0; i < out.count(); ++i)
        if (out[i] == value)
            return;
    out.append(value);
}

uint32_t widened(uint16_t value) { return uint32_t(int32_t(int16_t(value))); }

// The road's three 16-bit material settings.
uint16_t* road_settings(road_item_u& road, unsigned k)
{
    return k == 0 ? &road.right.terrain_material : k == 1 ? &road.left.terrain_material : &road.centre_material;
}

}  // namespace

void edit_ctrl_u::set_view_class(uint8_t view_class)
{
    for (unsigned i = 0; i < selection.count(); ++i)
        if (kdop_item_u* item = live_forward(selection[i])) {
            item->view_class = view_class;
            // A changed view class is an edit of the map: quitting offers to save it.
            modified = 1;
        }
}

void edit_ctrl_u::set_road_flags(uint32_t bits, bool on)
{
    write_undo_step(UNDO_SETTINGS);
    for (unsigned i = 0; i < selection.count(); ++i) {
        road_item_u* road = as_road(live_forward(selection[i]));
        if (!road)
            continue;
        road->flags = on ? road->flags | bits : road->flags & ~bits;
        rebuild_around_node(selection[i].node.get());
    }
    rebuild_item_trees();
    modified = 1;
}

void edit_ctrl_u::collect_materials(array_dyn_t<uint32_t>& out)
{
    out.clear();
    for (unsigned i = 0; i < selection.count(); ++i) {
        kdop_item_u* item = live_forward(selection[i]);
        if (road_item_u* road = as_road(item)) {
            for (unsigned k = 0; k < 3; ++k)
                add_unique(out, widened(*road_settings(*road, k)));
            add_unique(out, (road->material & LOW_24) | ROAD_MATERIAL_ENTRY);
            for (unsigned s = 0; s < road->stamps.count(); ++s)
                if (const stamp_item_u* stamp = as_stamp(road->stamps.get(s)))
                    add_unique(out, uint32_t(stamp->shader));
        } else if (item && item->get_type() == KIT_prefab) {
            const prefab_item_u* prefab = static_cast<const prefab_item_u*>(item);
            for (uint32_t k = 0; k < prefab->get_node_count(); ++k)
                add_unique(out, widened(prefab->terrain_material[k]));
        }
    }
}

void edit_ctrl_u::replace_materials(const array_dyn_t<uint32_t>& current, const array_dyn_t<uint32_t>& replacement)
{
    write_undo_step(UNDO_SETTINGS);
    const unsigned entries = current.count() < replacement.count() ? current.count() : replacement.count();
    for (unsigned i = 0; i < selection.count(); ++i) {
        kdop_item_u* item = live_forward(selection[i]);
        road_item_u* road = as_road(item);
        prefab_item_u* prefab =
            item && item->get_type() == KIT_prefab ? static_cast<prefab_item_u*>(item) : nullptr;
        if (!road && !prefab)
            continue;
        // Entry by entry: a value one entry changed meets the later entries as well.
        for (unsigned e = 0; e < entries; ++e) {
            const uint32_t from = current[e], to = replacement[e];
            if (road) {
                for (unsigned k = 0; k < 3; ++k)
                    if (widened(*road_settings(*road, k)) == from)
                        *road_settings(*road, k) = uint16_t(to);
                if (from > LOW_24 && (road->material & LOW_24) == (from & LOW_24))
                    road->material = (road->material & ~LOW_24) | (to & LOW_24);
                for (unsigned s = 0; s < road->stamps.count(); ++s)
                    if (stamp_item_u* stamp = as_stamp(road->stamps.get(s)); stamp && uint32_t(stamp->shader) == from)
                        stamp->shader = int32_t(to);
            } else {
                for (uint32_t k = 0; k < prefab->get_node_count(); ++k)
                    if (widened(prefab->terrain_material[k]) == from)
                        prefab->terrain_material[k] = uint16_t(to);
            }
        }
        item->update_bounds();
    }
    // A replacement is an edit of the map: quitting offers to save it.
    modified = 1;
}

}  // namespace morva
