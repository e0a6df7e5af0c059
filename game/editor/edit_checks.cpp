// editor map checks: the repair of short edges, items their nodes do not name and nodes without items, and the rebuild of every item with its progress window
#include <cstdio>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Road and buildings edges shorter than this are removed by the check.
constexpr float EDGE_MIN_LENGTH = 2.5f;
constexpr size_t PROGRESS_TEXT_SIZE = 96;

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

// The length of a road or buildings edge; a negative value for other items.
float edge_length_of(kdop_item_u* item)
{
    if (const road_item_u* road = as_road(item))
        return road->length;
    if (item->get_type() == KIT_buildings)
        return static_cast<const buildings_item_u*>(item)->length;
    return -1.0f;
}

bool lists_node(const kdop_item_u* item, const node_item_u* node)
{
    for (uint32_t k = 0; k < item->get_node_count(); ++k)
        if (item->get_node(k) == node)
            return true;
    return false;
}

// Whether some node of the item without the handle flag names neither way to it.
bool inconsistent(const kdop_item_u* item)
{
    for (uint32_t k = 0; k < item->get_node_count(); ++k) {
        const node_item_u* node = item->get_node(k);
        if (!alive(node) || (node->flags & NF_HANDLE))
            continue;
        if (node->forward_item.raw() != item && node->backward_item.raw() != item)
            return true;
    }
    return false;
}

}  // namespace

void edit_ctrl_u::check_and_repair()
{
    clear_selection();
    // Too short edges go; the scan looks at the same index again after a removal.
    for (unsigned i = 0; i < items.count();) {
        kdop_item_u* item = items.get(i);
        const float length = item ? edge_length_of(item) : -1.0f;
        if (item && length >= 0.0f && length < EDGE_MIN_LENGTH) {
            if (item->get_type() == KIT_buildings)
                error("Buildings edge # %d is too small and will be deleted ...", int(i));
            else
                error("Road edge # %d is too small and will be deleted ...", int(i));
            const unsigned before = items.count();
            delete_edge_item(item);
            if (items.count() < before)
                continue;
        }
        ++i;
    }
    // An item a node of it does not name leaves the map; its links on its other nodes are
    // cleared with it, so that no node keeps pointing at an item outside the map.
    for (unsigned i = 0; i < items.count();) {
        kdop_item_u* item = items.get(i);
        if (item && inconsistent(item)) {
            error("Item %d has inconsistent linkage", int(i));
            const unsigned before = items.count();
            delete_edge_item(item);
            if (items.count() < before)
                continue;
        }
        ++i;
    }
    for (unsigned i = 0; i < nodes.count();) {
        node_item_u* node = nodes.get(i);
        if (!node) {
            ++i;
            continue;
        }
        kdop_item_u* backward = live(node->backward_item);
        kdop_item_u* forward = live(node->forward_item);
        bool removed = false;
        if (!backward && !forward) {
            message("Node %d was orphaned and removed.", int(i));
            removed = true;
        } else {
            // Each side in turn, with the other as the alternative.
            const kdop_item_u* sides[2][2] = {{backward, forward}, {forward, backward}};
            for (const auto& side : sides) {
                if (!side[0] || lists_node(side[0], node))
                    continue;
                if (!side[1]) {
                    message("Node %d was icorrectly connected and removed.", int(i));
                    removed = true;
                    break;
                }
                char text[64];
                std::snprintf(text, sizeof text, "node (%u) <--> item linkage inconsistency !", i);
                editor_warning(text);
            }
        }
        if (removed) {
            const unsigned before = nodes.count();
            remove_node(node);
            if (nodes.count() < before)
                continue;
        }
        ++i;
    }
    rebuild_item_trees();
}

void edit_ctrl_u::rebuild_all()
{
    message("Rebuilding whole map. Please wait....");
    check_and_repair();
    editor_progress_open("Rebuild progress", "");
    const size_t n = items.count();
    for (size_t i = 0; i < n && i < items.count(); ++i) {
        if (kdop_item_u* item = items.get(unsigned(i)))
            item->update_bounds();
        char text[PROGRESS_TEXT_SIZE];
        std::snprintf(text, sizeof text, "Rebuilding edge %zu of %zu (%zu%%)", i, n, 100 * i / n);
        editor_progress_update("", text);
    }
    editor_progress_close();
    message("Rebuild done.");
    modified = 1;
}

}  // namespace morva
