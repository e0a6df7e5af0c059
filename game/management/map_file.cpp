// binary map: the world's items, nodes and start position read from and written to one file, field by field
#include <cinttypes>
#include <cstring>
#include <new>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_records.h"
#include "game/management/item/item_values.h"
#include "game/management/item/items.h"
#include "game/management/item/road_network.h"
#include "game/management/map_work.h"
#include "game/management/world_extent.h"
#include "game/scene/environment.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

constexpr const char* BACKUP_EXTENSION = ".bak";
// The bytes a map load reads ahead of its records.
constexpr uint32_t READ_AHEAD_SIZE = 64 * 1024;

// Reads another file through a window of bytes read ahead, so that the records' field by
// field reads do not each reach the device. It starts at the other file's position and
// reads nothing beyond the size it is given.
class read_ahead_file_t : public file_t {
public:
    read_ahead_file_t(file_t& source, uint64_t size)
        : file_t(source.get_path()), m_source(source), m_size(size),
          m_window(new (std::nothrow) uint8_t[READ_AHEAD_SIZE])
    {
        m_position = source.get_position();
    }
    ~read_ahead_file_t() override { delete[] m_window; }

    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        if (position >= m_start && position + count <= m_start + m_filled) {
            if (count)
                memcpy(buffer, m_window + (position - m_start), count);
            return true;
        }
        if (!m_window || count > READ_AHEAD_SIZE || position >= m_size)
            return m_source.block_read(buffer, count, position);
        const uint64_t left = m_size - position;
        const uint32_t take = left < READ_AHEAD_SIZE ? uint32_t(left) : READ_AHEAD_SIZE;
        if (take < count || !m_source.block_read(m_window, take, position)) {
            m_filled = 0;
            return m_source.block_read(buffer, count, position);
        }
        m_start = position;
        m_filled = take;
        memcpy(buffer, m_window, count);
        return true;
    }
    bool io_write(const void*, uint32_t, uint64_t) override { return false; }
    bool io_stat(fs_stat_t* out) override { return m_source.stat(out); }

    // Moves the other file's position to where this one stands.
    void hand_back_position()
    {
        uint64_t at = m_source.get_position();
        while (at < m_position) {
            const uint64_t step = m_position - at > uint64_t(INT32_MAX) ? uint64_t(INT32_MAX) : m_position - at;
            m_source.seek(int32_t(step), FS_SEEK_CUR);
            at += step;
        }
    }

private:
    file_t& m_source;
    uint64_t m_size;
    uint8_t* m_window;
    uint64_t m_start = 0;
    uint32_t m_filled = 0;
};

// Reports where a map file broke: its path, the byte at which the piece starts and what.
void report_damage(file_t& file, uint64_t offset, const char* what, uint32_t index)
{
    error("[game] The map file '%s' is damaged at byte %" PRIu64 ": %s %u cannot be read; nothing of it is kept.",
          file.get_path().c_str(), offset, what, index);
}

// Whether the loader would take every node, the start and the items of the world back: each
// node in the world with a direction, the start in the world, every item's values within
// their bounds (item_values_hold) and every square kilometre within what it may stand
// (map_work_holds). The first that is not is reported.
bool map_readable(const base_ctrl_u& world)
{
    for (unsigned i = 0; i < world.nodes.count(); ++i) {
        const node_item_u* node = world.nodes.get(i);
        if (!node)
            continue;
        const vec3& p = node->position;
        if (const char* fault = world_position_fault(p)) {
            error("[game] Node %u lies at (%g, %g, %g), %s: the map is NOT saved.", i, double(p.x), double(p.y),
                  double(p.z), fault);
            return false;
        }
        const vec3& d = node->direction;
        if (!is_node_direction(d)) {
            error("[game] Node %u points along (%g, %g, %g), which is no direction: the map is NOT saved.", i,
                  double(d.x), double(d.y), double(d.z));
            return false;
        }
    }
    const vec3& start = world.start_position;
    if (const char* fault = world_position_fault(start)) {
        error("[game] The start lies at (%g, %g, %g), %s: the map is NOT saved.", double(start.x), double(start.y),
              double(start.z), fault);
        return false;
    }
    for (unsigned i = 0; i < world.items.count(); ++i) {
        const kdop_item_u* item = world.items.get(i);
        item_value_fault_t fault;
        if (item && !item_values_hold(*item, &fault)) {
            error("[game] %s item %u %s: the map is NOT saved.", item->get_type_name().c_str(), i, fault.text);
            return false;
        }
    }
    map_work_fault_t work;
    if (!map_work_holds(world.items, &work)) {
        const kdop_item_u* item = world.items.get(work.item);
        error("[game] %s item %u %s: the map is NOT saved.", item ? item->get_type_name().c_str() : "An", work.item,
              work.text);
        return false;
    }
    return true;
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
    read_ahead_file_t records(file, stat.size);
    const bool loaded = read_map_records(records, node_count, item_count, offset);
    records.hand_back_position();
    return loaded;
}

bool base_ctrl_u::read_map_records(file_t& file, uint32_t node_count, uint32_t item_count, const vec3* offset)
{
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
        if (offset) {
            node->position += *offset;
            // An import lands within the world, or not at all.
            if (const char* fault = world_position_fault(node->position)) {
                error("[game] A node of the map file '%s' lies at (%g, %g, %g) once moved by (%g, %g, %g), %s.",
                      file.get_path().c_str(), double(node->position.x), double(node->position.y),
                      double(node->position.z), double(offset->x), double(offset->y), double(offset->z), fault);
                undo_map_load(item_base, node_base);
                return false;
            }
        }
    }

    // With the nodes in place, every item's values are held to what the world can hold:
    // lengths against the distance between their nodes, factors, angles and bounds.
    for (unsigned slot = item_base; slot < items.count(); ++slot) {
        const kdop_item_u* item = items.get(slot);
        item_value_fault_t fault;
        if (item && !item_values_hold(*item, &fault)) {
            error("[game] %s item %u of the map file '%s' %s.", item->get_type_name().c_str(), slot - item_base,
                  file.get_path().c_str(), fault.text);
            undo_map_load(item_base, node_base);
            return false;
        }
    }

    // And what they build where they are seen (with the world's items before them) is
    // held to what a square kilometre may stand.
    map_work_fault_t work;
    if (!map_work_holds(items, &work)) {
        const kdop_item_u* item = items.get(work.item);
        if (work.item >= item_base)
            error("[game] %s item %u of the map file '%s' %s.", item ? item->get_type_name().c_str() : "An",
                  work.item - item_base, file.get_path().c_str(), work.text);
        else
            error("[game] With the map file '%s', %s item %u of the world %s.", file.get_path().c_str(),
                  item ? item->get_type_name().c_str() : "an", work.item, work.text);
        undo_map_load(item_base, node_base);
        return false;
    }

    const uint64_t at = file.get_position();
    vec3 start;
    if (!record_read_vec3(file, &start)) {
        report_damage(file, at, "the start position after node", node_count);
        undo_map_load(item_base, node_base);
        return false;
    }
    // The game starts the player there when the map has no garage: the start is a place
    // of the world.
    if (const char* fault = world_position_fault(start)) {
        error("[game] The map file '%s' starts at (%g, %g, %g), %s.", file.get_path().c_str(), double(start.x),
              double(start.y), double(start.z), fault);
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
    // What the loader refuses is not written: a map it cannot read back would be lost.
    if (!map_readable(*this))
        return false;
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
    m_road_parts.reset();
    if (environment_u* env = environment.get())
        env->clear_no_weather_item();
}

bool base_ctrl_u::make_backup_copy(const string& path)
{
    string_dyn_t<> backup(path);
    if (!v_change_extension(&backup, string(BACKUP_EXTENSION)))
        return false;
    return ufs_copy(backup, path);
}

}  // namespace morva
