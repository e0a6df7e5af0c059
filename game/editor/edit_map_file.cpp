// editor map file: opening, loading, saving and clearing the edited map, the quit and preview steps, and merging the clipboard or another map
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/commands/game_bindings.h"
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_map_mount.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/module/game_localisation.h"
#include "game/traffic/traffic_roads.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/v_path.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

// The block an editor map carries after the game's map: the tag, then the top camera's
// ground position and zoom.
constexpr char EDITOR_TAG[] = "3d1t0rh34d3r";
constexpr uint32_t EDITOR_TAG_SIZE = 12;
// The array also holds the terminating zero, which is neither written to the map nor compared on
// loading.
static_assert(sizeof EDITOR_TAG == EDITOR_TAG_SIZE + 1);
// copy_selection exports to this same path, so the two constants must change together.
constexpr const char* CLIPBOARD_FILE = "/home/~clpbrd.mbd";
constexpr size_t NAME_SIZE = 256;
constexpr const char* DIALOG_FOLDER = "map";
// The node flag of a node on a road closed to traffic, set before every save.
constexpr uint32_t NODE_NO_TRAFFIC = 0x8;
constexpr int POINTER_ARROW = 0;
constexpr uint32_t NOW = uint32_t(CMD_IMMEDIATE);

// The path of a map name in the map folder.
bool map_path_of(mstring_t* out, const char* name)
{
    return out->printf("%s/%s", EDITOR_MAP_FOLDER, name);
}

// Does nothing while the host has supplied no command function.
void run_now(const string& line)
{
    if (_cmd_execute)
        _cmd_execute(line, NOW);
}

}  // namespace

// True tells the caller to go on: nothing was changed, the user declined, or the save succeeded. A
// failed save or a cancelled file dialog gives false, and the callers then stop before they
// discard the map.
bool edit_ctrl_u::offer_to_save()
{
    if (!modified)
        return true;
    if (!editor_ask_yes_no("Do you want to save current map ?"))
        return true;
    return save_editor_map(nullptr, false);
}

void edit_ctrl_u::open_map(const char* name)
{
    if (!offer_to_save())
        return;
    string_dyn_t<> path;
    if (name) {
        // A given name is taken as a complete path, whereas a name chosen in the dialog is put
        // under the map folder.
        path.copy(string(name));
    } else {
        char chosen[NAME_SIZE] = "";
        if (!editor_file_dialog(chosen, sizeof chosen, true, DIALOG_FOLDER, "mbd", "") || !editor_usable_map_name(chosen) ||
            !map_path_of(&path, chosen))
            return;
    }
    load_editor_map(path);
}

// The old map is cleared before the file is opened, so a failed load leaves no earlier map to
// return to. Callers must offer to save first, as open_map does.
void edit_ctrl_u::load_editor_map(const string& path)
{
    start_chosen = false;
    clear_selection();
    clear_map();
    run_now(string("mm_flush"));
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file || !load_map(*file)) {
        // With an empty path the next save asks for a name instead of overwriting the file that
        // failed to load.
        map_path.copy(string::EMPTY);
        error("Error loading map %s", path.c_str());
        return;
    }
    map_path.copy(path);
    char tag[EDITOR_TAG_SIZE];
    // The block is read from where load_map stopped, so it must directly follow the map's own
    // data. A map without the tag still loads and leaves the top camera where it was.
    if (file->read(tag, EDITOR_TAG_SIZE) && std::memcmp(tag, EDITOR_TAG, EDITOR_TAG_SIZE) == 0) {
        vec3 at(0.0f, 0.0f, 0.0f);
        float zoom = 0.0f;
        record_read_vec3(*file, &at);
        record_read_f32(*file, &zoom);
        if (top_camera_u* made = top_camera.get()) {
            // Both values come from the file and are checked before the camera takes them. The
            // ground check measures the loaded nodes, so it has to run after load_map.
            made->zoom = checked_zoom(path, zoom, made->zoom);
            made->set_position(checked_camera_ground(path, at));
        }
    }
    place_start_marker();
}

// Brings a zoom from a file into 0 to 1 and reports a change: 1.4 becomes 1, -0.2 becomes 0, and a
// value that isn't finite is replaced by the current zoom.
float edit_ctrl_u::checked_zoom(const string& path, float zoom, float current) const
{
    // NaN fails both comparisons and so goes on to the repair below.
    if (zoom >= 0.0f && zoom <= 1.0f)
        return zoom;
    const float used = !std::isfinite(zoom) ? current : zoom < 0.0f ? 0.0f : 1.0f;
    error("[editor] The map '%s' keeps the zoom %g, outside 0 to 1: %g is used.", path.c_str(), double(zoom),
          double(used));
    return used;
}

// Clamps x and z separately to the extent of the nodes widened by the camera's reach. The height
// given is ignored and comes back as 0.
vec3 edit_ctrl_u::checked_camera_ground(const string& path, const vec3& at) const
{
    // The map reaches as far as its nodes, and the top camera looks this far beyond them.
    float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f};
    // The first usable node sets both bounds, so the origin doesn't widen the extent of a map
    // lying far from it. Without such a node the bounds stay 0 and the range is centred on the
    // origin.
    bool any = false;
    for (unsigned i = 0; i < nodes.count(); ++i) {
        const node_item_u* node = nodes.get(i);
        if (!node || !std::isfinite(node->position.x) || !std::isfinite(node->position.z))
            continue;
        const float p[2] = {node->position.x, node->position.z};
        for (unsigned k = 0; k < 2; ++k) {
            low[k] = any ? std::fmin(low[k], p[k]) : p[k];
            high[k] = any ? std::fmax(high[k], p[k]) : p[k];
        }
        any = true;
    }
    const float reach = TOP_CAMERA_HEIGHT_SPAN + TOP_CAMERA_HEIGHT_BASE;
    const float given[2] = {at.x, at.z};
    float used[2];
    bool changed = false;
    for (unsigned k = 0; k < 2; ++k) {
        const float from = low[k] - reach, to = high[k] + reach;
        // A coordinate that isn't finite goes to the middle: nodes from -100 to 300 give 100.
        // Finite ones are only pulled to the nearer edge of the widened range.
        used[k] = !std::isfinite(given[k]) ? (low[k] + high[k]) * 0.5f : std::fmin(std::fmax(given[k], from), to);
        changed = changed || !(used[k] == given[k]);
    }
    if (changed)
        error("[editor] The map '%s' keeps the camera over (%g, %g), outside the map: it looks down at (%g, %g).",
              path.c_str(), double(at.x), double(at.z), double(used[0]), double(used[1]));
    return vec3(used[0], 0.0f, used[1]);
}

// The roads whose lane count differs from the road before or after them are reported;
// the save goes on.
static void check_lane_counts(const base_ctrl_u& world)
{
    // Kept so that the user gets one dialog after the walk, however many roads were reported in
    // the log.
    bool mismatch = false;
    for (unsigned i = 0; i < world.items.count(); ++i) {
        const kdop_item_u* item = world.items.get(i);
        if (!item || item->get_type() != KIT_road || (item->flags & ROAD_TERRAIN))
            continue;
        const road_item_u* road = static_cast<const road_item_u*>(item);
        const int lanes = int(traffic_road_lane_count(road));
        const node_item_u* first = road->nodes[0].get();
        const node_item_u* last = road->nodes[1].get();
        const kdop_item_u* previous = first ? first->backward_item.get() : nullptr;
        const kdop_item_u* next = last ? last->forward_item.get() : nullptr;
        // Two ordinary roads linked both ways are reported twice, once from each side.
        if (previous && previous->get_type() == KIT_road) {
            const int other = int(traffic_road_lane_count(static_cast<const road_item_u*>(previous)));
            if (other != lanes) {
                error("Bad road item (%zu)!!! Burn it!! it has %d lanes, but the prev item has %d!", size_t(i), lanes,
                      other);
                mismatch = true;
            }
        }
        if (next && next->get_type() == KIT_road) {
            const int other = int(traffic_road_lane_count(static_cast<const road_item_u*>(next)));
            if (other != lanes) {
                error("Bad road item (%zu)!!! Burn it!! it has %d lanes, but the next item has %d!", size_t(i), lanes,
                      other);
                mismatch = true;
            }
        }
    }
    if (mismatch)
        editor_warning("Wrong road look connection lane count doesn't match !");
}

// Without a name the map goes back to its current file name, or the user is asked for one when it
// has none. True means that the map was written and that the build, if asked for, succeeded too.
bool edit_ctrl_u::save_editor_map(const char* name, bool build)
{
    if (nodes.count() == 0) {
        message("Saving empty map is not allowed!");
        return false;
    }
    check_lane_counts(*this);
    set_info_text("Saving ....");
    char chosen[NAME_SIZE] = "";
    if (name) {
        std::snprintf(chosen, sizeof chosen, "%s", name);
    } else if (!map_path.is_empty()) {
        // Only the part after the last slash is kept, so "some/place/town.mbd" is saved as
        // "town.mbd" in the map folder, wherever it was opened from.
        const char* slash = std::strrchr(map_path.c_str(), '/');
        std::snprintf(chosen, sizeof chosen, "%s", slash ? slash + 1 : map_path.c_str());
    } else if (!editor_file_dialog(chosen, sizeof chosen, false, DIALOG_FOLDER, "mbd", "")) {
        return false;
    }
    if (!editor_usable_map_name(chosen))
        return false;

    // These steps work on the live map and come before the write, so that the file holds their
    // results.
    number_road_chains();
    assign_cities();
    check_and_repair();
    // The flag is cleared on every node before any is set. A reopened road thus loses it, while a
    // node shared by a closed and an open road keeps it, whatever the order of the items.
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* node = nodes.get(i))
            node->flags &= ~NODE_NO_TRAFFIC;
    for (unsigned i = 0; i < items.count(); ++i) {
        kdop_item_u* item = items.get(i);
        if (!item || item->get_type() != KIT_road || !(item->flags & ROAD_NO_TRAFFIC))
            continue;
        const road_item_u* road = static_cast<const road_item_u*>(item);
        for (const ref_ptr_t<node_item_u>& end : road->nodes)
            if (node_item_u* node = end.get())
                node->flags |= NODE_NO_TRAFFIC;
    }

    string_dyn_t<> path;
    if (!map_path_of(&path, chosen))
        return false;
    if (!editor_mount_map_folder()) {
        editor_warning("Failed to mount the base in read-write mode - the map IS NOT saved.");
        return false;
    }
    // The map goes whole to a temporary file beside it first; only once it is on the
    // storage is the saved map copied to ".bak" and replaced.
    index_mode = INDEX_STORED;
    fs_whole_file_t whole;
    bool ok = whole.open(path, FS_REALM_UFS);
    if (ok) {
        file_t& file = *whole.file();
        ok = save_map(file);
        const top_camera_u* made = top_camera.get();
        const vec3 at = made ? made->get_position() : vec3(0.0f, 0.0f, 0.0f);
        // The tag, position and zoom must keep this order, since load_editor_map reads them back
        // in the same one.
        ok = ok && file.write(EDITOR_TAG, EDITOR_TAG_SIZE);
        ok = ok && record_write_vec3(file, at) && record_write_f32(file, made ? made->zoom : 0.0f);
        if (!ok)
            fs_whole_file_failed(path, "could not be written whole");
    }
    // Reached after a failed write as well, so that later lookups don't go on using the stored
    // numbers.
    index_mode = INDEX_SEARCH;
    // The order matters: the temporary file is finished first, then the old map is backed up, and
    // only then replaced. Each step needs the ones before it to have succeeded, and a first save
    // has no old file to back up.
    ok = ok && whole.finish();
    if (ok && fs_file_exists(path, FS_REALM_UFS) && !make_backup_copy(path)) {
        error("[editor] No backup copy of '%s' could be made; the saved map stays as it was.", path.c_str());
        ok = false;
    }
    if (ok && !whole.commit()) {
        error("[editor] '%s' could not be replaced; the saved map stays as it was.", path.c_str());
        ok = false;
    }
    if (!ok) {
        // Neither map_path nor modified has been touched here, so the map still counts as unsaved
        // and a later step offers to save it again.
        whole.discard();
        set_info_text("Save Failed !");
        return false;
    }
    map_path.copy(path);
    modified = 0;
    // The status line names the map that was written.
    char saved[NAME_SIZE + 16];
    std::snprintf(saved, sizeof saved, "Saved %s.", chosen);
    set_info_text(saved);
    // The map is saved; a build that could not write every segment file fails the step.
    return !build || build_map();
}

// Unlike load_editor_map this also empties the undo journal and moves the current camera, of
// whichever kind, to the origin.
void edit_ctrl_u::new_map()
{
    if (!offer_to_save())
        return;
    clear_selection();
    clear_map();
    clear_undo_journal();
    // The overlays need no emptying: the pins and labels are made anew every frame.
    button_state = 0;
    // An empty path makes the next save ask for a name and turns preview_step into a no-op.
    map_path.copy(string::EMPTY);
    if (edit_camera_u* now = camera())
        now->set_position(vec3(0.0f, 0.0f, 0.0f));
    start_position = vec3(0.0f, 0.0f, 0.0f);
    start_chosen = false;
    place_start_marker();
}

void edit_ctrl_u::quit_step()
{
    if (!offer_to_save())
        return;
    run_now(string("quit"));
}

// A map without a file does nothing, not even ask. Declining the save still goes on to the
// preview; a failed save stops it.
void edit_ctrl_u::preview_step()
{
    if (map_path.is_empty() || !offer_to_save())
        return;
    string_dyn_t<> base;
    // Only the base name is passed on: "maps/town.mbd" gives the command the argument town, quoted
    // so that a name with spaces stays one argument.
    v_fnsplit(map_path, nullptr, &base, nullptr);
    string_dyn_t<> line;
    line.copy(string("preview "));
    cmd_append_quoted(&line, base.c_str());
    run_now(line);
}

void edit_ctrl_u::paste_clipboard()
{
    // Paste mode ends and the pointer is reset before the file is opened, so a missing or
    // unreadable clipboard can't leave the editor armed.
    paste_armed = 0;
    ui::pshow(POINTER_ARROW);
    auto_ptr_t<file_t> file = fs_open(string(CLIPBOARD_FILE), FS_REALM_UFS);
    if (!file)
        return;
    // The export is centred on x and z, so the cursor serves directly as the offset: nodes
    // selected from x 100 to 300 are stored from -100 to 100 and land at 400 to 600 with the
    // cursor at 500. Heights are kept.
    const vec3 offset(cursor.x, 0.0f, cursor.z);
    if (!load_map(*file, &offset))
        return;
    modified = 1;
    clear_selection();
}

// Adds the chosen map to the one being edited. Nothing is cleared and map_path stays, so the next
// save writes the merged result under the current map's name.
void edit_ctrl_u::import_map(const vec3& at)
{
    char chosen[NAME_SIZE] = "";
    if (!editor_file_dialog(chosen, sizeof chosen, true, DIALOG_FOLDER, "mbd", "") || !editor_usable_map_name(chosen))
        return;
    const vec3 offset(at.x, 0.0f, at.z);
    cursor.y = 0.0f;
    string_dyn_t<> path;
    if (!map_path_of(&path, chosen))
        return;
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file || !load_map(*file, &offset)) {
        error("Error loading map %s", chosen);
        return;
    }
    modified = 1;
    message("map %s was imported with <%g %g %g> offset", chosen, double(offset.x), double(offset.y),
            double(offset.z));
}

}  // namespace morva
