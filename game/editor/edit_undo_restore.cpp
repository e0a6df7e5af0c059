// editor undo: the newest step read back with every count checked against the bytes left, and restored only when the whole step reads
#include <vector>

#include "game/editor/edit_ctrl.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/mem_file.h"

namespace morva {

namespace {

// Takes back the newest editing step by reading its file into memory and handing it to a restorer
// chosen by the leading kind word. Each restorer first parses all records through a reader whose
// failure flag sticks, and touches the map only if the flag still holds. Items and nodes are then
// looked up by serial, and those no longer found are passed over. Deleted items take the longest
// path: new units are built first, then added to the map, then linked to their nodes.
constexpr uint32_t NO_ID = 0xFFFFFFFFu;
// The largest undo step read back.
constexpr uint64_t UNDO_STEP_LIMIT = 64u << 20;
// The smallest record of each kind, by which every count is checked.
constexpr uint64_t POSITION_RECORD = 16;
// 32 bytes: id, position, direction and flags.
constexpr uint64_t NODE_SHAPE_RECORD = 4 + 12 + 12 + 4;
// Only the type word is certain, since angles follow for prefabs and models alone.
constexpr uint64_t ROTATION_RECORD_MIN = 4;
// 48 bytes: position, direction, node id, two pairs of prefab id and 16-bit heading, then model id
// and yaw.
constexpr uint64_t TURN_RECORD = 12 + 12 + 4 + 2 * (4 + 2) + 4 + 4;
// Id and type; roads and prefabs add more, so this is only a lower bound.
constexpr uint64_t SETTINGS_RECORD_MIN = 8;
constexpr uint64_t ITEM_RECORD_MIN = 4 + ITEM_BASE_RECORD_SIZE;
// The item's id and the count of its node entries, which may be 0.
constexpr uint64_t NODE_LIST_MIN = 8;
// The node's own id and the ids of its forward and backward items, ahead of the node record.
constexpr uint64_t NODE_ENTRY = 12 + NODE_RECORD_SIZE;

// Fields read from the step's bytes; a failed read or a count past the bytes left makes
// the whole step unusable.
struct step_reader_t {
    file_t& file;
    uint64_t size;
    // Once false it stays false, and each later read gives zero without moving the file on.
    // Callers can therefore read a run of fields and test once.
    bool ok = true;

    // The comparison keeps the unsigned subtraction from wrapping when the position is at or past
    // the end.
    uint64_t left() const { return file.get_position() < size ? size - file.get_position() : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        ok = ok && record_read_u32(file, &v);
        return v;
    }
    int16_t i16()
    {
        int16_t v = 0;
        ok = ok && record_read_i16(file, &v);
        return v;
    }
    uint16_t u16()
    {
        uint16_t v = 0;
        ok = ok && record_read_u16(file, &v);
        return v;
    }
    float f32()
    {
        float v = 0.0f;
        ok = ok && record_read_f32(file, &v);
        return v;
    }
    vec3 v3()
    {
        vec3 v(0.0f, 0.0f, 0.0f);
        ok = ok && record_read_vec3(file, &v);
        return v;
    }
    // A count of records of at least the size each that the bytes left can hold.
    uint32_t count(uint64_t each)
    {
        const uint32_t n = u32();
        // The product is taken in 64 bits: 0x10000000 records of 16 bytes would come to 0 in 32
        // bits and pass. With 79 bytes left, 5 records of 16 need 80 and fail. A failed count is
        // returned as 0, so callers may size vectors by it directly.
        if (ok && uint64_t(n) * each > left())
            ok = false;
        return ok ? n : 0;
    }
};

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

}  // namespace

void edit_ctrl_u::undo()
{
    if (undo_counter == 0)
        return;
    clear_selection();
    pending_node.clear();
    button_state = 0;
    // Steps are numbered from 0, so a counter of 3 reads step 2. The counter stays lowered even if
    // that step cannot be used, and the next undo goes on to step 1.
    --undo_counter;
    const string_dyn_t<> path = undo_step_path(undo_counter);
    // The step is read whole, then parsed from memory.
    std::vector<uint8_t> bytes;
    bool opened = false;
    if (auto_ptr_t<file_t> file = fs_open(string(path.c_str()), FS_REALM_UFS)) {
        opened = true;
        const uint64_t size = file->size();
        if (size > UNDO_STEP_LIMIT) {
            warning("[editor] The undo step '%s' is too large (%llu bytes); nothing was restored.", path.c_str(),
                    (unsigned long long)size);
            opened = false;
        } else {
            // The limit of 64 MiB tested above keeps the size within 32 bits for the casts below.
            bytes.resize(size_t(size));
            if (size && !file->read(bytes.data(), uint32_t(size))) {
                warning("[editor] The undo step '%s' could not be read; nothing was restored.", path.c_str());
                opened = false;
            }
        }
    }
    if (opened) {
        mem_file_t memory(bytes.data(), uint32_t(bytes.size()));
        uint32_t kind = 0;
        bool ok = record_read_u32(memory, &kind);
        if (ok)
            switch (kind) {
            case UNDO_POSITIONS: ok = restore_positions(memory); break;
            case UNDO_ADDED_ITEM: ok = restore_added_item(memory); break;
            case UNDO_DELETED_ITEMS: ok = restore_deleted_items(memory); break;
            // A step with nothing to restore is valid and gives no warning.
            case UNDO_NOTHING: break;
            case UNDO_ROTATIONS: ok = restore_rotations(memory); break;
            case UNDO_TURN: ok = restore_turn(memory); break;
            case UNDO_SETTINGS: ok = restore_settings(memory); break;
            default: ok = false; break;
            }
        if (!ok)
            warning("[editor] The undo step '%s' is short or damaged (kind %u, %zu bytes); nothing was restored.",
                    path.c_str(), kind, bytes.size());
    }
    // Runs whatever came of the step, including a file that did not open.
    rebuild_item_trees();
    modified = 1;
}

bool edit_ctrl_u::restore_positions(file_t& file)
{
    step_reader_t in{file, file.size()};
    const uint32_t n = in.count(POSITION_RECORD);
    struct record_t {
        vec3 position;
        uint32_t id;
    };
    std::vector<record_t> records;
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        // Read into a local because the position comes before the id in the file.
        const vec3 position = in.v3();
        records.push_back({position, in.u32()});
    }
    if (!in.ok)
        return false;
    for (const record_t& r : records)
        if (node_item_u* node = find_node_by_serial(r.id)) {
            // The move takes an offset, not a target: a node at x 12 recorded at x 10 moves by -2.
            // It is measured from where the node stands now, so a node that an earlier record's
            // move already brought home gets 0.
            move_group(node, r.position - node->position);
            rebuild_around_node(node);
        }
    return true;
}

bool edit_ctrl_u::restore_added_item(file_t& file)
{
    step_reader_t in{file, file.size()};
    const uint32_t id = in.u32();
    const uint32_t n = in.count(NODE_SHAPE_RECORD);
    std::vector<edit_node_shape_t> shapes(n);
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        shapes[i].id = in.u32();
        shapes[i].position = in.v3();
        shapes[i].direction = in.v3();
        shapes[i].flags = in.u32();
    }
    if (!in.ok)
        return false;
    // The added item is found by its id wherever it now stands in the map; without it the
    // shapes belong to a map that has changed since and stay as they are.
    kdop_item_u* added = find_item_by_serial(id);
    // A missing item is no damage to the step, so this counts as success and the caller does not
    // warn.
    if (!added)
        return true;
    // The item goes before the shapes are written, so whatever its deletion does to these nodes is
    // overwritten by the recorded values.
    delete_edge_item(added);
    // The nodes take their shapes back exactly, and the items on them their geometry; no
    // repair of directions runs, which would change what the map held before.
    std::vector<kdop_item_u*> changed;
    for (const edit_node_shape_t& shape : shapes) {
        node_item_u* node = find_node_by_serial(shape.id);
        if (!node)
            continue;
        node->position = shape.position;
        node->direction = shape.direction;
        // The visited mark is dropped from the recorded flags, so an old mark does not come back
        // with the shape.
        node->flags = shape.flags & ~NF_VISITED;
        for (kdop_item_u* item : {node->forward_item.get(), node->backward_item.get()}) {
            if (!alive(item))
                continue;
            // Neighbouring nodes share the item between them; the search lists it once, so its
            // bounds are updated once.
            bool known = false;
            for (kdop_item_u* held : changed)
                known = known || held == item;
            if (!known)
                changed.push_back(item);
        }
    }
    // A separate pass, because an item's bounds may depend on several nodes and all of them must
    // be back in place first.
    for (kdop_item_u* item : changed)
        item->update_bounds();
    return true;
}

bool edit_ctrl_u::restore_rotations(file_t& file)
{
    step_reader_t in{file, file.size()};
    const uint32_t n = in.count(ROTATION_RECORD_MIN);
    struct record_t {
        uint32_t type, id;
        float value[3];
    };
    std::vector<record_t> records;
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        // The braces evaluate left to right, so the type is read first. Records of other types
        // keep NO_ID, which the second pass turns into a null item and skips.
        record_t r{in.u32(), NO_ID, {0.0f, 0.0f, 0.0f}};
        if (r.type == KIT_prefab) {
            r.id = in.u32();
            // Prefab angles are 16-bit integers, which a float holds exactly, so the cast back
            // below loses nothing.
            for (float& v : r.value)
                v = float(in.i16());
        } else if (r.type == KIT_model) {
            r.id = in.u32();
            for (float& v : r.value)
                v = in.f32();
        }
        records.push_back(r);
    }
    if (!in.ok)
        return false;
    for (const record_t& r : records) {
        kdop_item_u* item = r.id == NO_ID ? nullptr : find_item_by_serial(r.id);
        // The type is compared as well as the serial, because the cast below relies on it.
        if (!item || item->get_type() != r.type)
            continue;
        node_item_u* first = item->get_node_count() > 0 ? item->get_node(0) : nullptr;
        if (r.type == KIT_prefab) {
            prefab_item_u* prefab = static_cast<prefab_item_u*>(item);
            prefab->rot_x = int16_t(r.value[0]);
            prefab->rot_y = int16_t(r.value[1]);
            prefab->rot_z = int16_t(r.value[2]);
        } else if (model_item_u* model = as_model_item(item)) {
            model->pitch = r.value[0];
            model->yaw = r.value[1];
            model->roll = r.value[2];
        }
        // The recorded angles are absolute and already set above, so the turn handed over is zero.
        item->rotate(vec3(0.0f, 0.0f, 0.0f), first);
        rebuild_around_node(first);
    }
    return true;
}

bool edit_ctrl_u::restore_turn(file_t& file)
{
    step_reader_t in{file, file.size()};
    const uint32_t n = in.count(TURN_RECORD);
    struct record_t {
        vec3 position, direction;
        uint32_t id;
        uint32_t prefab[2];
        int16_t heading[2];
        uint32_t model;
        float yaw;
    };
    std::vector<record_t> records;
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        record_t r{};
        r.position = in.v3();
        r.direction = in.v3();
        r.id = in.u32();
        // Both pairs are read even when an id is NO_ID, as the record has a fixed length.
        for (unsigned s = 0; s < 2; ++s) {
            r.prefab[s] = in.u32();
            r.heading[s] = in.i16();
        }
        r.model = in.u32();
        r.yaw = in.f32();
        records.push_back(r);
    }
    if (!in.ok)
        return false;
    for (const record_t& r : records) {
        // Headings and yaw go in before the node, so the rebuild around it already sees them.
        for (unsigned s = 0; s < 2; ++s)
            if (kdop_item_u* item = r.prefab[s] == NO_ID ? nullptr : find_item_by_serial(r.prefab[s]))
                if (item->get_type() == KIT_prefab)
                    static_cast<prefab_item_u*>(item)->rot_y = r.heading[s];
        // NO_ID becomes a null item here and is then passed over like a serial that is not found.
        if (model_item_u* model = as_model_item(r.model == NO_ID ? nullptr : find_item_by_serial(r.model)))
            model->yaw = r.yaw;
        if (node_item_u* node = find_node_by_serial(r.id)) {
            node->position = r.position;
            node->direction = r.direction;
            rebuild_around_node(node);
        }
    }
    return true;
}

bool edit_ctrl_u::restore_settings(file_t& file)
{
    step_reader_t in{file, file.size()};
    const uint32_t n = in.count(SETTINGS_RECORD_MIN);
    struct record_t {
        uint32_t id, type, flags = 0, material = 0;
        uint16_t settings[3] = {0, 0, 0};
        std::vector<uint32_t> values;
    };
    std::vector<record_t> records;
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        record_t r;
        r.id = in.u32();
        r.type = in.u32();
        // Other types hold just id and type, so nothing further may be read for them or the next
        // record would start in the wrong place.
        if (r.type == KIT_road) {
            r.flags = in.u32();
            for (uint16_t& v : r.settings)
                v = in.u16();
            r.material = in.u32();
            // This inner count is checked against the bytes left like the outer one, at 4 bytes a
            // stamp; the prefab's values take 2 each.
            const uint32_t stamps = in.count(4);
            for (uint32_t s = 0; in.ok && s < stamps; ++s)
                r.values.push_back(in.u32());
        } else if (r.type == KIT_prefab) {
            const uint32_t count = in.count(2);
            for (uint32_t k = 0; in.ok && k < count; ++k)
                r.values.push_back(in.u16());
        }
        records.push_back(std::move(r));
    }
    if (!in.ok)
        return false;
    for (const record_t& r : records) {
        kdop_item_u* item = find_item_by_serial(r.id);
        if (!item || item->get_type() != r.type)
            continue;
        if (road_item_u* road = as_road(item)) {
            road->flags = r.flags;
            // The three words are right, left and centre, in that order.
            road->right.terrain_material = r.settings[0];
            road->left.terrain_material = r.settings[1];
            road->centre_material = r.settings[2];
            road->material = r.material;
            // As many stamps as both the record and the road hold.
            unsigned s = 0;
            // k walks the road's entries while s moves on only at a real stamp. With entries
            // stamp, other, stamp and values 7 and 9, the first gets 7 and the third 9.
            for (unsigned k = 0; k < road->stamps.count() && s < r.values.size(); ++k)
                if (stamp_item_u* stamp = as_stamp(road->stamps.get(k)))
                    stamp->shader = int32_t(r.values[s++]);
        } else if (item->get_type() == KIT_prefab) {
            prefab_item_u* prefab = static_cast<prefab_item_u*>(item);
            // Stops at the shorter of the node count and the recorded values; nodes beyond the
            // record keep their material.
            for (uint32_t k = 0; k < prefab->get_node_count() && k < r.values.size(); ++k)
                prefab->terrain_material[k] = uint16_t(r.values[k]);
        }
        item->update_bounds();
    }
    return true;
}

bool edit_ctrl_u::restore_deleted_items(file_t& file)
{
    step_reader_t in{file, file.size()};
    // Every item and node record is read into new units first; only a step read whole
    // joins the map.
    struct item_entry_t {
        uint32_t id;
        // Owns the new item until it joins the map, so a step that fails to parse frees what was
        // built.
        owner_ptr_t<kdop_item_u> item;
    };
    struct node_entry_t {
        uint32_t id, forward, backward;
        owner_ptr_t<node_item_u> node;
    };
    struct node_list_t {
        uint32_t item_id;
        std::vector<node_entry_t> nodes;
    };
    const uint32_t n = in.count(ITEM_RECORD_MIN);
    std::vector<item_entry_t> made(n);
    for (uint32_t i = 0; in.ok && i < n; ++i) {
        made[i].id = in.u32();
        const uint32_t type = in.u32();
        if (!in.ok)
            break;
        // A type for which no item can be made spoils the whole step, since the length of its
        // record is then unknown and the next one cannot be found.
        made[i].item.set(create_item_by_type(type));
        kdop_item_u* item = made[i].item.get();
        if (!item) {
            in.ok = false;
            break;
        }
        in.ok = item->load(file, 0);
    }
    const uint32_t lists = in.count(NODE_LIST_MIN);
    // Each deleted item needs its own node list, even an empty one, so unequal counts mean damage.
    if (in.ok && lists != n)
        in.ok = false;
    std::vector<node_list_t> node_lists(in.ok ? lists : 0);
    for (uint32_t i = 0; in.ok && i < lists; ++i) {
        node_lists[i].item_id = in.u32();
        const uint32_t count = in.count(NODE_ENTRY);
        node_lists[i].nodes.resize(in.ok ? count : 0);
        for (uint32_t k = 0; in.ok && k < count; ++k) {
            node_entry_t& entry = node_lists[i].nodes[k];
            entry.id = in.u32();
            entry.forward = in.u32();
            entry.backward = in.u32();
            entry.node.set(create_node_item());
            // Tests the three ids and the new node together before the node is used for loading.
            if (!in.ok || !entry.node) {
                in.ok = false;
                break;
            }
            in.ok = entry.node.get()->load(file, 0);
        }
    }
    if (!in.ok)
        return false;
    for (item_entry_t& entry : made) {
        kdop_item_u* item = entry.item.get();
        // The old serial is put back so that the node lists below, and the links in them, can find
        // the item.
        item->serial = entry.id;
        if (!items.resize(items.count() + 1)) {
            error("[editor] No room to restore a deleted item.");
            return false;
        }
        // Ownership passes to the map here and the entry is left empty; later passes find the item
        // by serial instead.
        items.last().set(entry.item.release());
    }
    // Starts only after all items have joined, because a node's forward or backward link may name
    // an item from a later entry.
    for (node_list_t& list : node_lists) {
        kdop_item_u* item = find_item_by_serial(list.item_id);
        if (!item)
            continue;
        for (uint32_t k = 0; k < list.nodes.size(); ++k) {
            node_entry_t& entry = list.nodes[k];
            // The slot had no node. It is skipped, but k still counts it, so the following nodes
            // keep their slots.
            if (entry.id == NO_ID)
                continue;
            node_item_u* node = find_node_by_serial(entry.id);
            if (!node) {
                // The node went with its items, so one is found or made at the recorded place.
                ref_ptr_t<node_item_u> found = find_or_create_node(entry.node->position);
                node = found.get();
                if (!node)
                    continue;
                // The old serial is given back only if no living item uses the node on either
                // side. A node in use keeps its own, so references to that serial stay valid.
                if (node->serial != entry.id && !alive(node->forward_item.get()) && !alive(node->backward_item.get()))
                    node->serial = entry.id;
            }
            node->copy_from(entry.node.get());
            item->set_node(k, node);
            // Both links are replaced by the recorded ones; an item no longer in the map leaves a
            // null link.
            node->forward_item.set(entry.forward == NO_ID ? nullptr : find_item_by_serial(entry.forward));
            node->backward_item.set(entry.backward == NO_ID ? nullptr : find_item_by_serial(entry.backward));
        }
    }
    // Bounds wait until every list is linked, since nodes shared with a later list may still
    // change before then.
    for (item_entry_t& entry : made)
        if (kdop_item_u* item = find_item_by_serial(entry.id))
            item->update_bounds();
    return true;
}

}  // namespace morva
