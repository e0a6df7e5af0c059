// editor undo steps written: one file per step in "/temp" holding what an operation is about to change, items and nodes named by their ids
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

namespace morva {

namespace {

// Writes one undo step to its own numbered file: the kind of operation, then a record of the
// selection laid out for that kind. The write_ helpers each produce one layout, and
// edit_ctrl_u::write_undo_step picks among them by kind. Counts are written ahead of their
// records, so each counting pass must use the same test as the writing pass after it. A failed
// write leaves ok false to the end, because every later result is combined with it. NO_ID fills an
// id field when there is no live item or node to name.
constexpr uint32_t NO_ID = 0xFFFFFFFFu;

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

// Gives null both for an empty reference and for an item that is no longer alive, so callers need
// only one null test.
kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return alive(item) ? item : nullptr;
}

// A selected node qualifies for the item records when its forward item is alive and it
// starts that item.
kdop_item_u* qualifying_item(const edit_selection_entry_t& entry)
{
    // An item is reached through its start node alone: with both ends of a road selected, the
    // start node yields the road and the end node yields nothing for it.
    const node_item_u* node = entry.node.get();
    return alive(node) && (node->flags & NF_ITEM_START) ? live(node->forward_item) : nullptr;
}

uint32_t qualifying_count(const array_dyn_t<edit_selection_entry_t>& selection)
{
    uint32_t n = 0;
    for (unsigned i = 0; i < selection.count(); ++i)
        n += qualifying_item(selection[i]) ? 1 : 0;
    return n;
}

uint32_t id_of(const kdop_item_u* item) { return alive(item) ? item->serial : NO_ID; }

bool write_positions(file_t& f, const array_dyn_t<edit_selection_entry_t>& selection)
{
    // Dead or empty selection entries are left out of the count as well as the records: 5 entries
    // with 2 dead ones give a count of 3 and three records.
    uint32_t n = 0;
    for (unsigned i = 0; i < selection.count(); ++i)
        n += alive(selection[i].node.get()) ? 1 : 0;
    bool ok = record_write_u32(f, n);
    for (unsigned i = 0; i < selection.count(); ++i)
        if (const node_item_u* node = selection[i].node.get(); alive(node))
            ok = record_write_vec3(f, node->position) && record_write_u32(f, node->serial) && ok;
    return ok;
}

// The items of the qualifying nodes saved whole (references as -1), then their nodes.
bool write_deleted_items(file_t& f, const array_dyn_t<edit_selection_entry_t>& selection)
{
    // The same count heads both blocks below, the items and then their nodes, so nothing may
    // change the selection or the items' state between the passes.
    const uint32_t n = qualifying_count(selection);
    bool ok = record_write_u32(f, n);
    for (unsigned i = 0; i < selection.count(); ++i)
        if (kdop_item_u* item = qualifying_item(selection[i]))
            ok = record_write_u32(f, item->serial) && item->save(f) && ok;
    ok = record_write_u32(f, n) && ok;
    for (unsigned i = 0; i < selection.count(); ++i) {
        const kdop_item_u* item = qualifying_item(selection[i]);
        if (!item)
            continue;
        // The node count is stored per item, since items differ in how many nodes they have. A
        // null node still takes a record, so the k-th record always belongs to node k.
        const uint32_t count = item->get_node_count();
        ok = record_write_u32(f, item->serial) && record_write_u32(f, count) && ok;
        for (uint32_t k = 0; k < count; ++k) {
            node_item_u* node = item->get_node(k);
            if (!node) {
                // A missing node is kept as a record of a node at the origin.
                owner_ptr_t<node_item_u> blank;
                blank.set(create_node_item());
                node = blank.get();
                // Three NO_ID values stand for the node's own id and its forward and backward
                // items, which keeps this record in the same shape as that of a real node.
                ok = node && record_write_u32(f, NO_ID) && record_write_u32(f, NO_ID) &&
                     record_write_u32(f, NO_ID) && node->save(f) && ok;
                continue;
            }
            // The neighbours' ids are written beside the node because its own save leaves
            // references out as -1; without them the links would be lost.
            ok = record_write_u32(f, node->serial) && record_write_u32(f, id_of(live(node->forward_item))) &&
                 record_write_u32(f, id_of(live(node->backward_item))) && node->save(f) && ok;
        }
    }
    return ok;
}

bool write_rotations(file_t& f, const array_dyn_t<edit_selection_entry_t>& selection)
{
    bool ok = record_write_u32(f, qualifying_count(selection));
    for (unsigned i = 0; i < selection.count(); ++i) {
        kdop_item_u* item = qualifying_item(selection[i]);
        if (!item)
            continue;
        // The type comes first because the fields after it depend on it: three 16-bit angles for a
        // prefab, three floats for a model. Any other type has only this type value, without an
        // id, yet still counts as a record.
        ok = record_write_u32(f, item->get_type()) && ok;
        if (item->get_type() == KIT_prefab) {
            const prefab_item_u* prefab = static_cast<const prefab_item_u*>(item);
            ok = record_write_u32(f, item->serial) && record_write_i16(f, prefab->rot_x) &&
                 record_write_i16(f, prefab->rot_y) && record_write_i16(f, prefab->rot_z) && ok;
        } else if (const model_item_u* model = as_model_item(item)) {
            ok = record_write_u32(f, item->serial) && record_write_f32(f, model->pitch) &&
                 record_write_f32(f, model->yaw) && record_write_f32(f, model->roll) && ok;
        }
    }
    return ok;
}

// Per selected node its place, the prefabs on both sides with their headings, and the
// heading of a model it carries, which the turn changes as well.
bool write_turn(file_t& f, const array_dyn_t<edit_selection_entry_t>& selection)
{
    uint32_t n = 0;
    for (unsigned i = 0; i < selection.count(); ++i)
        n += alive(selection[i].node.get()) ? 1 : 0;
    bool ok = record_write_u32(f, n);
    for (unsigned i = 0; i < selection.count(); ++i) {
        const node_item_u* node = selection[i].node.get();
        if (!alive(node))
            continue;
        ok = record_write_vec3(f, node->position) && record_write_vec3(f, node->direction) &&
             record_write_u32(f, node->serial) && ok;
        // Both sides are always written, forward first, so the record keeps a fixed layout. A node
        // with a road ahead and prefab 7 behind gives NO_ID and 0, then 7 and that prefab's rot_y.
        for (kdop_item_u* side : {live(node->forward_item), live(node->backward_item)}) {
            const bool prefab = side && side->get_type() == KIT_prefab;
            ok = record_write_u32(f, prefab ? side->serial : NO_ID) &&
                 record_write_i16(f, prefab ? static_cast<const prefab_item_u*>(side)->rot_y : 0) && ok;
        }
        // Only the forward item is looked at for a model; without one, NO_ID and 0.0 fill the
        // fields.
        const model_item_u* model = as_model_item(live(node->forward_item));
        ok = record_write_u32(f, model ? model->serial : NO_ID) && record_write_f32(f, model ? model->yaw : 0.0f) && ok;
    }
    return ok;
}

// Per qualifying node the item's id and type, then for a road its flags, the three
// material settings, the whole road material and every stamp's material with their count,
// for a prefab the material setting of each node with their count.
bool write_settings(file_t& f, const array_dyn_t<edit_selection_entry_t>& selection)
{
    bool ok = record_write_u32(f, qualifying_count(selection));
    for (unsigned i = 0; i < selection.count(); ++i) {
        kdop_item_u* item = qualifying_item(selection[i]);
        if (!item)
            continue;
        // Items that are neither road nor prefab end after these two values.
        ok = record_write_u32(f, item->serial) && record_write_u32(f, item->get_type()) && ok;
        if (const road_item_u* road = as_road(item)) {
            ok = record_write_u32(f, road->flags) && record_write_u16(f, road->right.terrain_material) &&
                 record_write_u16(f, road->left.terrain_material) && record_write_u16(f, road->centre_material) &&
                 record_write_u32(f, road->material) && ok;
            // The stamps are counted first because as_stamp may reject entries: 5 entries with 3
            // stamps give a count of 3 and then three values.
            uint32_t stamps = 0;
            for (unsigned s = 0; s < road->stamps.count(); ++s)
                stamps += as_stamp(road->stamps.get(s)) ? 1 : 0;
            ok = record_write_u32(f, stamps) && ok;
            for (unsigned s = 0; s < road->stamps.count(); ++s)
                if (const stamp_item_u* stamp = as_stamp(road->stamps.get(s)))
                    ok = record_write_u32(f, uint32_t(stamp->shader)) && ok;
        } else if (item->get_type() == KIT_prefab) {
            const prefab_item_u* prefab = static_cast<const prefab_item_u*>(item);
            const uint32_t count = prefab->get_node_count();
            ok = record_write_u32(f, count) && ok;
            // Node k's setting is at index k, so terrain_material must have an entry for every
            // node of the prefab.
            for (uint32_t k = 0; k < count; ++k)
                ok = record_write_u16(f, prefab->terrain_material[k]) && ok;
        }
    }
    return ok;
}

// u32 count; per node: u32 node id, vec3 position, vec3 direction, u32 flags.
bool write_node_shapes(file_t& f, const array_dyn_t<edit_node_shape_t>* shapes)
{
    // A null list is written as a count of 0, and the loop then never touches the pointer.
    const uint32_t n = shapes ? shapes->count() : 0;
    bool ok = record_write_u32(f, n);
    for (uint32_t i = 0; i < n; ++i) {
        const edit_node_shape_t& shape = (*shapes)[i];
        ok = record_write_u32(f, shape.id) && record_write_vec3(f, shape.position) &&
             record_write_vec3(f, shape.direction) && record_write_u32(f, shape.flags) && ok;
    }
    return ok;
}

}  // namespace

// The number is the only part that varies, so step 3 ends in ".3" and writing the same number
// again means the same file.
string_dyn_t<> edit_ctrl_u::undo_step_path(uint32_t n)
{
    string_dyn_t<> path;
    path.printf("/temp/%s.%u", EDITOR_UNDO_NAME, n);
    return path;
}

// Searches items from the front and skips empty slots and dead items, so an id whose item has died
// gives null. The cost grows with the number of items.
kdop_item_u* edit_ctrl_u::find_item_by_serial(uint32_t id) const
{
    for (unsigned i = 0; i < items.count(); ++i)
        if (kdop_item_u* item = items.get(i); item && item->serial == id && item->is_alive())
            return item;
    return nullptr;
}

// The same search over nodes, with null when no live node has the id.
node_item_u* edit_ctrl_u::find_node_by_serial(uint32_t id) const
{
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* node = nodes.get(i); node && node->serial == id && node->is_alive())
            return node;
    return nullptr;
}

// Writes the step under the current undo_counter and returns true only when the whole file was
// written and closed. The counter moves on only then, so a failed step's number is used again. The
// shapes matter only for UNDO_ADDED_ITEM and may be null.
bool edit_ctrl_u::write_undo_step(uint32_t kind, const array_dyn_t<edit_node_shape_t>* shapes)
{
    const string_dyn_t<> path = undo_step_path(undo_counter);
    auto_ptr_t<file_t> file = fs_create(string(path.c_str()), FS_REALM_UFS);
    if (!file) {
        warning("[editor] The undo step '%s' could not be created; this change cannot be undone.", path.c_str());
        return false;
    }
    bool ok = record_write_u32(*file, kind);
    switch (kind) {
    case UNDO_POSITIONS: ok = write_positions(*file, selection) && ok; break;
    case UNDO_ADDED_ITEM: {
        // The added item is taken to be the last in items, so the call must come while it still
        // is. An empty list, or a last entry that is null or dead, gives NO_ID.
        const kdop_item_u* last = items.count() > 0 ? items.get(items.count() - 1) : nullptr;
        ok = record_write_u32(*file, id_of(last)) && ok;
        ok = write_node_shapes(*file, shapes) && ok;
        break;
    }
    case UNDO_DELETED_ITEMS: {
        // References inside the item and node records are written as -1.
        const uint32_t mode = index_mode;
        index_mode = INDEX_NONE;
        ok = write_deleted_items(*file, selection) && ok;
        index_mode = mode;
        break;
    }
    case UNDO_ROTATIONS: ok = write_rotations(*file, selection) && ok; break;
    case UNDO_TURN: ok = write_turn(*file, selection) && ok; break;
    case UNDO_SETTINGS: ok = write_settings(*file, selection) && ok; break;
    default:
        // The kind is already in the file by now, so clearing ok makes the code below remove it.
        error("[editor] There is no undo step of kind %u.", kind);
        ok = false;
        break;
    }
    // Closing comes before the verdict because it can fail too, and it is called even after an
    // earlier failure.
    ok = file->close() && ok;
    file.reset();
    if (!ok) {
        warning("[editor] The undo step '%s' could not be written; this change cannot be undone.", path.c_str());
        // A partly written step is removed so that it can't be taken for a complete one.
        fs_remove(string(path.c_str()), FS_REALM_UFS);
        return false;
    }
    ++undo_counter;
    return true;
}

}  // namespace morva
