// editor export: the selected items written as a map of their own, centred on their middle, for the clipboard and for exported map files
#include <cstdio>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_map_mount.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/world_extent.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

namespace morva {

namespace {

constexpr const char* CLIPBOARD_FILE = "/home/~clpbrd.mbd";
constexpr const char* DIALOG_FOLDER = "map";
constexpr size_t NAME_SIZE = 256;
// Node copies closer than this (squared metres) stand at the same place.
constexpr float SAME_PLACE_SQ = 0.001f;
// The box the selected nodes widen: a minimum above and a maximum below every position.
constexpr float BOX_START_XZ = 1e7f;
constexpr float BOX_START_Y = 1e8f;

// Buildings, roads and prefabs: the items that join each other at shared nodes.
bool joins_at_nodes(uint32_t type)
{
    return type == KIT_buildings || type == KIT_road || type == KIT_prefab;
}

// An exported node copy at the source node's place that the item of the type can share:
// a buildings corner (a handle node that starts nothing) only once an item ends at it,
// and no copy that already starts an item other than buildings, roads and prefabs.
node_item_u* shared_copy(edit_ctrl_u& editor, const node_item_u& source)
{
    for (unsigned i = 0; i < editor.export_nodes.count(); ++i) {
        node_item_u* copy = editor.export_nodes.get(i);
        if (!copy)
            continue;
        const vec3 d = copy->position - source.position;
        if (!(d.x * d.x + d.y * d.y + d.z * d.z < SAME_PLACE_SQ))
            continue;
        const bool corner = (copy->flags & NF_HANDLE) && !(copy->flags & NF_ITEM_START);
        if (corner && !copy->backward_item.get())
            continue;
        const kdop_item_u* next = copy->forward_item.get();
        if (next && !joins_at_nodes(next->get_type()))
            continue;
        return copy;
    }
    return nullptr;
}

// The exported copy of the source node for an item of the type: a shared one where the
// type joins at nodes, else a new copy appended to the export nodes. Null (reported)
// when no node can be made.
node_item_u* node_copy(edit_ctrl_u& editor, node_item_u& source, uint32_t type)
{
    if (joins_at_nodes(type))
        if (node_item_u* shared = shared_copy(editor, source))
            return shared;
    owner_ptr_t<node_item_u> made;
    made.set(create_node_item());
    node_item_u* copy = made.get();
    const unsigned at = editor.export_nodes.count();
    if (!copy || !editor.export_nodes.resize(at + 1)) {
        error("[editor] No room for a further node of the export.");
        return nullptr;
    }
    copy->copy_from(&source);
    editor.export_nodes[at].set(made.release());
    return copy;
}

// The copy of the source item with copies of its nodes, appended to the export items;
// false (reported) when it cannot be made whole.
bool export_item(edit_ctrl_u& editor, kdop_item_u& source)
{
    const uint32_t type = source.get_type();
    owner_ptr_t<kdop_item_u> made;
    made.set(create_item_by_type(type));
    kdop_item_u* copy = made.get();
    const unsigned at = editor.export_items.count();
    if (!copy || !editor.export_items.resize(at + 1)) {
        error("[editor] No room for a further item of the export.");
        return false;
    }
    copy->copy_settings_from(&source);
    copy->bounds = source.bounds;
    copy->flags = source.flags;
    editor.export_items[at].set(made.release());
    for (uint32_t i = 0; i < source.get_node_count(); ++i) {
        node_item_u* node = source.get_node(i);
        if (!node)
            continue;
        node_item_u* twin = node_copy(editor, *node, type);
        if (!twin)
            return false;
        copy->set_node(i, twin);
        if (node->forward_item.get() == &source)
            twin->forward_item = copy;
        if (node->backward_item.get() == &source)
            twin->backward_item = copy;
    }
    return true;
}

// The path's file replaced by the selection's export through a temporary file beside
// it; the old file stays as it was unless every write succeeded. Reports the outcome.
bool export_to_path(edit_ctrl_u& editor, const char* path)
{
    if (!fs_write_whole(string(path), FS_REALM_UFS, [&](file_t& file) { return editor.export_selection(file); })) {
        error("[editor] '%s' could not be replaced by the export.", path);
        editor_warning("IO error during map save - map is NOT saved.");
        return false;
    }
    message("Map successfuly exported ....");
    return true;
}

}  // namespace

bool edit_ctrl_u::export_selection(file_t& file)
{
    export_items.clear();
    export_nodes.clear();
    kdop_node_t box = kdop_empty();
    box.minimum[0] = box.minimum[2] = BOX_START_XZ;
    box.maximum[0] = box.maximum[2] = -BOX_START_XZ;
    box.minimum[1] = BOX_START_Y;
    box.maximum[1] = -BOX_START_Y;
    bool ok = true;
    for (unsigned i = 0; i < selection.count(); ++i) {
        node_item_u* node = selection[i].node.get();
        kdop_item_u* item = node ? node->forward_item.get() : nullptr;
        if (!item || !(node->flags & NF_ITEM_START))
            continue;
        kdop_add_point(&box, node->position);
        ok = export_item(*this, *item) && ok;
    }
    // Heights stay; the copies are centred on x and z only.
    const vec3 centre((box.minimum[0] + box.maximum[0]) * 0.5f, 0.0f, (box.minimum[2] + box.maximum[2]) * 0.5f);
    const vec3 shift(-centre.x, 0.0f, -centre.z);
    // A copy is read back as a map: one whose node, centred, would lie outside the world
    // (an item reaching far from the selected nodes) is not written.
    bool fits = true;
    for (unsigned i = 0; fits && i < export_nodes.count(); ++i)
        if (const node_item_u* copy = export_nodes.get(i)) {
            const vec3 at = copy->position + shift;
            if (const char* fault = world_position_fault(at)) {
                error("[editor] A copied node would lie at (%g, %g, %g), %s: nothing is exported.", double(at.x),
                      double(at.y), double(at.z), fault);
                fits = false;
            }
        }
    if (!fits) {
        export_nodes.clear();
        export_items.clear();
        return false;
    }

    index_mode = INDEX_EXPORT;
    ok = record_write_u32(file, MAP_FILE_VERSION) && ok;
    ok = record_write_u32(file, export_nodes.count()) && ok;
    ok = record_write_u32(file, export_items.count()) && ok;
    for (unsigned i = 0; i < export_items.count(); ++i) {
        kdop_item_u* copy = export_items.get(i);
        if (!copy)
            continue;
        kdop_shift(&copy->bounds, shift);
        ok = copy->save(file) && ok;
    }
    for (unsigned i = 0; i < export_nodes.count(); ++i) {
        node_item_u* copy = export_nodes.get(i);
        if (!copy)
            continue;
        copy->position += shift;
        // A copy that starts no exported item is no start and no handle in the export.
        if (!copy->forward_item.get())
            copy->flags &= ~uint32_t(NF_ITEM_START | NF_HANDLE);
        ok = copy->save(file) && ok;
    }
    ok = record_write_vec3(file, start_position) && ok;
    index_mode = INDEX_SEARCH;
    // Letting go of a node lets go of its items, so the copies' links to each other end.
    export_nodes.clear();
    export_items.clear();
    return ok;
}

void edit_ctrl_u::copy_selection()
{
    if (selection.count() == 0)
        return;
    export_to_path(*this, CLIPBOARD_FILE);
}

void edit_ctrl_u::export_to_file()
{
    if (selection.count() == 0)
        return;
    char chosen[NAME_SIZE] = "";
    if (!editor_file_dialog(chosen, sizeof chosen, false, DIALOG_FOLDER, "mbd", "") ||
        !editor_usable_map_name(chosen))
        return;
    if (!editor_mount_map_folder()) {
        editor_warning("IO error during map save - map is NOT saved.");
        return;
    }
    string_dyn_t<> path;
    if (!path.printf("%s/%s", EDITOR_MAP_FOLDER, chosen))
        return;
    if (fs_file_exists(path, FS_REALM_UFS)) {
        char question[NAME_SIZE + 32];
        std::snprintf(question, sizeof question, "Overwrite %s ?", chosen);
        if (!editor_ask_yes_no(question))
            return;
    }
    export_to_path(*this, path.c_str());
}

}  // namespace morva
