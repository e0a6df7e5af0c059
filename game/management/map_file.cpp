// binary map: the world's items, nodes and start position read from and written to one file, field by field
#include <cinttypes>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

constexpr const char* BACKUP_EXTENSION = ".bak";

// Reports where a map file broke: its path, the byte at which the piece starts and what.
void report_damage(file_t& file, uint64_t offset, const char* what, uint32_t index)
{
    error("[game] The map file '%s' is damaged at byte %" PRIu64 ": %s %u cannot be read; nothing of it is kept.",
          file.get_path().c_str(), offset, what, index);
}

}  // namespace

bool base_ctrl_u::load_map(file_t& file, const vec3* offset)
{
    uint32_t version = 0;
    if (!record_read_u32(file, &version) || version != MAP_FILE_VERSION) {
        error("Incorrect map version.");
        return false;
    }
    uint32_t node_count = 0;
    uint32_t item_count = 0;
    if (!record_read_u32(file, &node_count) || !record_read_u32(file, &item_count)) {
        error("[game] The map file '%s' ends inside its counts; nothing of it is kept.", file.get_path().c_str());
        return false;
    }
    // The counts are checked against the bytes the file has left before anything grows:
    // every item record holds at least the base record, every node record its fixed size.
    fs_stat_t stat{};
    const uint64_t position = file.get_position();
    if (!file.stat(&stat)) {
        error("[game] The size of the map file '%s' cannot be had; nothing of it is read.", file.get_path().c_str());
        return false;
    }
    const uint64_t left = stat.size > position ? stat.size - position : 0;
    const uint64_t needed = uint64_t(item_count) * ITEM_BASE_RECORD_SIZE + uint64_t(node_count) * NODE_RECORD_SIZE +
                            MAP_START_POSITION_SIZE;
    if (needed > left) {
        error("[game] The map file '%s' is damaged: %u nodes and %u items need at least %" PRIu64
              " bytes after byte %" PRIu64 ", and %" PRIu64 " are left; nothing of it is kept.",
              file.get_path().c_str(), node_count, item_count, needed, position, left);
        return false;
    }

    const unsigned item_base = items.count();
    const unsigned node_base = nodes.count();
    if (!nodes.resize(node_base + node_count) || !items.resize(item_base + item_count)) {
        nodes.resize(node_base);
        error("[game] No room for the %u nodes and %u items of the map file '%s'.", node_count, item_count,
              file.get_path().c_str());
        return false;
    }

    for (uint32_t i = 0; i < item_count; ++i) {
        const unsigned slot = item_base + i;
        const uint64_t at = file.get_position();
        uint32_t type = 0;
        owner_ptr_ret_t<kdop_item_u> created;
        if (record_read_u32(file, &type))
            created = create_item_by_type(type);
        kdop_item_u* item = created.get();
        if (!item || !items[slot].set(std::move(created))) {
            report_damage(file, at, "item record", i);
            undo_map_load(item_base, node_base);
            return false;
        }
        item->set_item_index(slot);
        if (!item->load(file, node_base)) {
            report_damage(file, at, "item record", i);
            undo_map_load(item_base, node_base);
            return false;
        }
        if (offset)
            kdop_shift(&item->bounds, *offset);
    }

    for (uint32_t i = 0; i < node_count; ++i) {
        const unsigned slot = node_base + i;
        const uint64_t at = file.get_position();
        node_item_u* node = nodes.get(slot);
        if (!node) {
            owner_ptr_ret_t<node_item_u> created = create_node_item();
            node = created.get();
            if (!node || !nodes[slot].set(std::move(created))) {
                report_damage(file, at, "node record", i);
                undo_map_load(item_base, node_base);
                return false;
            }
            error("Wrong node %u.", i);
        }
        node->set_node_index(slot);
        if (!node->load(file, item_base)) {
            report_damage(file, at, "node record", i);
            undo_map_load(item_base, node_base);
            return false;
        }
        if (offset)
            node->position += *offset;
    }

    const uint64_t at = file.get_position();
    vec3 start;
    if (!record_read_vec3(file, &start)) {
        report_damage(file, at, "the start position after node", node_count);
        undo_map_load(item_base, node_base);
        return false;
    }
    start_position = start;
    message("Map successfully loaded ....");

    for (unsigned i = item_base; i < items.count(); ++i)
        if (kdop_item_u* item = items.get(i))
            item->post_load();
    rebuild_item_trees();
    return true;
}

void base_ctrl_u::undo_map_load(unsigned item_base, unsigned node_base)
{
    // The new items go first: they hold the new nodes; the new nodes hold only new items.
    items.resize(item_base);
    nodes.resize(node_base);
}

bool base_ctrl_u::save_map(file_t& file)
{
    assign_item_indices();
    bool ok = record_write_u32(file, MAP_FILE_VERSION);
    ok = record_write_u32(file, nodes.count()) && ok;
    ok = record_write_u32(file, items.count()) && ok;
    for (unsigned i = 0; i < items.count(); ++i) {
        kdop_item_u* item = items.get(i);
        ok = item && item->save(file) && ok;
    }
    for (unsigned i = 0; i < nodes.count(); ++i) {
        node_item_u* node = nodes.get(i);
        ok = node && node->save(file) && ok;
    }
    ok = record_write_vec3(file, start_position) && ok;
    if (ok)
        message("Map successfuly saved ....");
    else
        error("IO error during map save - map is NOT saved.");
    return ok;
}

void base_ctrl_u::clear_map()
{
    // The visible cut-plane and item lists are emptied here, then every segment of the
    // segment pool is deleted, once the world keeps them.
    nodes.clear();
    items.clear();
    clear_active_items();
    registered_items.clear();
    for (kdop_tree_t& tree : item_trees)
        tree.release();
    // The environment lets go of the map area item it stands in here, once the world has one.
}

bool base_ctrl_u::make_backup_copy(const string& path)
{
    string_dyn_t<> backup(path);
    if (!v_change_extension(&backup, string(BACKUP_EXTENSION)))
        return false;
    return ufs_copy(backup, path);
}

}  // namespace morva
