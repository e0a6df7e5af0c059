// game process start-up: mounts, texts, home folder, window and video mode, devices, mods, substances and the first command
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/module/definition_item.h"
#include "game/module/game_localisation.h"
#include "game/scene/scene.h"
#include "game/screens/key_bindings.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/crash/crash_dumper.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"
#include "platform/sys/sys_lock.h"

namespace morva {

namespace {

// The window's module name and icon.
constexpr int32_t GAME_ICON_ID = 10;
const char* const HOME_FOLDERS[] = {"/home/screenshot", "/home/save", "/home/mod", "/home/music"};
const char* const MOD_EXTENSION = ".qvz";

// The length test comes first so that the offset cannot wrap below zero. "a.qvz" against ".qvz"
// compares from index 1, while "qvz" is shorter than the ending and answers false. Case counts, so
// ".QVZ" does not match.
bool ends_with(const char* text, const char* end)
{
    const size_t length = strlen(text);
    const size_t end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

}  // namespace

// Each stage needs the ones before it: the mounts give the texts, the texts give the title, and
// the title names the home folder that holds the lock. An early return leaves all later stages
// undone, so the window, devices and console may not exist after it.
void game_proc_t::init()
{
    mounts.mount_directories(STD_MOUNT_BASE);
    mounts.mount_directories(STD_MOUNT_PATCH);
    cmd_register_queue(&command_queue, GAME_CMD_QUEUE);
    load_localisation(game_vars::g_lang.get_text());
    char name[256];
    lcl_translate("@@game_name@@", name, sizeof name);
    // The title is copied before any mod is mounted and is not read again when the texts are
    // reloaded below, so the home folder and its lock keep one name for the whole run.
    title.copy(string(name));
    message("%s init ver.%s\t(rev. %s)", title.c_str(), GAME_VERSION, GAME_REVISION);
    start_home();
    if (!lock_home())
        return;
    if (!check_game_data())
        return;
    run_autoexec();
    if (!scene_setup()) {
        error("The scene cannot be set up: the game stops.");
        process_terminate_all();
        return;
    }
    if (!check_game_data())
        return;

    oswindow_init(title, "game", GAME_ICON_ID);
    gfx_init_devices();
    // init_gfx2 does not obtain the reflections itself, unlike thaw_gfx2, so they are obtained and
    // given their setting here, before the first mode is set.
    render_resources.obtain_reflections();
    apply_reflection_setting();
    gfx_mode_t wanted;
    const char* full_screen = game_vars::r_fullscreen.get_text();
    // The last argument looks at the first character only: "0" gives false, and "1" or any other
    // text gives true.
    wanted.parse(game_vars::r_driver.get_text(), game_vars::r_device.get_text(), game_vars::r_mode.get_text(),
                 full_screen[0] != '0');
    if (!init_gfx2(wanted, true)) {
        stop_without_graphics();
        return;
    }
    // The window keeps the foreground it was given, so no activation change would ever
    // let the frame draw: the graphics may draw from now on.
    gfx_set_active(!frozen);
    if (mode.height)
        aspect = float(mode.width) / float(mode.height);
    oswindow_activate_main_window();
    inp_init_devices();
    ui::init();
    snd_init_devices();

    // Mods are searched for only where the player's documents are.
    string_dyn_t<> documents;
    if (usr_get_homedir(&documents))
        mount_mods();
    else
        error("There is no documents folder: the game starts without mods.");
    // Mods and "/autoexec.cfg" may have changed the texts.
    release_localisation();
    load_localisation(game_vars::g_lang.get_text());

    inp_init_input(game_impulse_table());
    snd_distance_factor(1.0f);
    snd_def_mm_distances(10.0f, 100.0f);
    bindings_create();
    load_substance_groups();
    console.create_window();
    ui::pinsert(0, string("/system/ui/pointer/main.vkt"));
    ui::pinsert(1, string("/material/editor/pointer/paste.vkt"));
    ui::pinsert(2, string("/ui/pointer.vkt"));
    message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 9, string("/ui/dialog/msgbox.vkt")));
    bindings_apply_game();
    inp_set_active(true);
    queue_first_command();
    check_game_data();
}

// The title becomes a folder name, so one that is not a plain path component is refused before it
// reaches a path. The crash file name, the home mount and the folders are then all left out, but
// the start goes on.
void game_proc_t::start_home()
{
    if (!is_plain_path_component(title.c_str())) {
        error("The game title '%s' is not a plain folder name: there is no home folder.", title.c_str());
        return;
    }
    string_dyn_t<> home;
    if (std_mount_t::get_home_directory(&home, title) && home.append("/game.crash"))
        dumper_set_file_name(home.c_str());
    mounts.mount_home(title);
    // The folders are made through the union file system, so the home mount has to be in place
    // first.
    for (const char* folder : HOME_FOLDERS)
        fs_mkdir(string(folder), FS_REALM_UFS);
}

// Answers false only when another copy holds the lock. Without a usable home path, or when the
// lock cannot be made, it warns and answers true, so a missing lock does not stop the game from
// starting.
bool game_proc_t::lock_home()
{
    string_dyn_t<> path;
    if (!is_plain_path_component(title.c_str()) || !std_mount_t::get_home_directory(&path, title) ||
        !path.append("/") || !path.append(HOME_LOCK_NAME)) {
        warning("There is no home folder to lock: a second copy of the game would not be kept out.");
        return true;
    }
    switch (plat::sys_lock_take(path.c_str(), &home_lock)) {
    case plat::sys_lock_result_t::held:
        return true;
    case plat::sys_lock_result_t::busy:
        // No message box: its window would take the running game's foreground too.
        error("%s is already running ('%s' is held): this copy ends without opening a window.", title.c_str(),
              path.c_str());
        second_copy = true;
        process_terminate_all();
        return false;
    case plat::sys_lock_result_t::failed:
        break;
    }
    warning("The lock '%s' cannot be made: a second copy of the game would not be kept out.", path.c_str());
    return true;
}

// Mounts the archives in the home folder's mod directory in strcmp order, each with a priority one
// above the archive mounted before it. An archive that fails is logged and skipped, and the others
// still get their turn.
void game_proc_t::mount_mods()
{
    mods_found = 0;
    string_dyn_t<> folder;
    if (!is_plain_path_component(title.c_str()) || !std_mount_t::get_home_directory(&folder, title) ||
        !folder.append("/mod"))
        return;
    auto_ptr_t<fs_dirlist_t> list = fs_read_dir(folder, true, FS_REALM_SYSTEM);
    if (!list) {
        error("Unable to find the mod directory...");
        return;
    }
    // The system lists a folder in no fixed order: mods go in by name.
    std::sort(list->begin(), list->end(), [](const fs_direntry_t& a, const fs_direntry_t& b) {
        return strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const fs_direntry_t& entry : *list) {
        if (entry.type == FS_TYPE_DIRECTORY)
            continue;
        if (!ends_with(entry.name.c_str(), MOD_EXTENSION)) {
            verbose("Not a MOD archive: %s", entry.name.c_str());
            continue;
        }
        // Set before the mount is tried: it records that an archive was found, not that one could
        // be used.
        mods_found = 1;
        message("Trying to mount MOD archive: %s", entry.name.c_str());
        fs_device_t* device = fs_create_device(FS_DEVICE_ZIP, entry.name, true);
        if (!device || !device->is_valid()) {
            // Deleting null does nothing, so this one path serves both a device that was not made
            // and one that is invalid.
            delete device;
            error("MOD archive '%s' cannot be read.", entry.name.c_str());
            continue;
        }
        ufs_log_overrides(device, "MOD", entry.name);
        // Only mounted archives are counted. With two in mod_mounts the next gets
        // GAME_MOD_PRIORITY + 2, and an archive that failed earlier leaves no gap.
        const int priority = GAME_MOD_PRIORITY + int(mod_mounts.count());
        if (!ufs_mount_device(device, string::EMPTY, priority)) {
            // Until the mount succeeds the device belongs to this loop and is deleted here. Once
            // mounted it is let go through ufs_unmount instead.
            delete device;
            error("MOD archive '%s' cannot be mounted.", entry.name.c_str());
            continue;
        }
        if (!mod_mounts.append(device)) {
            // unmount_mods walks mod_mounts only, so a device that could not be listed there has
            // to leave the mounts at once.
            ufs_unmount(device);
            error("Out of memory for the MOD archive '%s'.", entry.name.c_str());
        }
    }
}

void game_proc_t::unmount_mods()
{
    for (fs_device_t* device : mod_mounts)
        ufs_unmount(device);
    mod_mounts.clear();
}

// The pointer is reset, so a second call does not unmount the same device again.
void game_proc_t::unmount_editor_maps()
{
    if (editor_map_mount)
        ufs_unmount(editor_map_mount);
    editor_map_mount = nullptr;
}

// "-map" with a name wins over "-edit". "-map" without a name falls through to the "-edit" test,
// and without that one too the command is "exit". False means that the text could not be built in
// out.
bool game_proc_t::first_command(mstring_t* out)
{
    if (cdl_param("-map", 1) != ~0u && cdl_argc() >= 2)
        return out->copy(string("map ")) && cmd_append_quoted(out, cdl_argv(1));
    if (cdl_param("-edit", 1) != ~0u) {
        if (cdl_argc() >= 2)
            return out->copy(string("edit ")) && cmd_append_quoted(out, cdl_argv(1));
        return out->copy(string("edit"));
    }
    return out->copy(string("exit"));
}

void game_proc_t::queue_first_command()
{
    string_dyn_t<> line;
    // After a failure the line may hold only part of the command, so it is logged and not
    // executed.
    if (!first_command(&line)) {
        error("The first command does not fit: '%s'", line.c_str());
        return;
    }
    _cmd_execute(line, CMD_IMMEDIATE);
}

// Gives the used substances their collision groups. The array has one slot per used substance and
// the database keeps pointers into it, so it must not move or be freed while a substance still
// refers to it. Any earlier load is released first, which allows calling this again.
void game_proc_t::load_substance_groups()
{
    release_substance_groups();
    set_substance_file(string("/material/material.db"));
    substance_db_request();
    // Set right after the request, so that release_substance_groups pairs it with a release even
    // when no array is made below.
    m_substances_held = true;
    const uint32_t used = get_used_substance_count();
    if (used == 0)
        return;
    substance_groups = static_cast<int32_t*>(mem_sys_calloc(size_t(used) * sizeof(int32_t)));
    if (!substance_groups) {
        error("Out of memory for the collision groups of %u substances.", used);
        return;
    }
    m_substance_slots = used;
    uint32_t next = 0;
    // index walks the substances and next walks the array, moving on only when a material entry
    // was found. With used = 3 and entries at indices 0, 2 and 5, these take slots 0, 1 and 2, and
    // the loop ends before looking at index 6.
    for (uint32_t index = 0; index < SUBSTANCE_COUNT && next < used; ++index) {
        const string& name = substance_idx2name(index);
        if (name.is_empty())
            continue;
        char path[320];
        snprintf(path, sizeof path, "/def/material/%s.def", name.c_str());
        c_item_t* item = definition_take(path, 0);
        const def_pool_t* pool = definition_pool(item);
        const def_obj_t* material = pool ? pool->find("material") : nullptr;
        if (material) {
            substance_groups[next] = material->get_int("col_group");
            substance_set_data(index, &substance_groups[next]);
            ++next;
        }
        // The group was copied out as a number, so the array does not depend on the definition
        // after this.
        definition_drop(item);
    }
}

// The held flag makes a call without a load, or a second call, do nothing. The substances'
// pointers are cleared while the database is still held, and the array is freed last.
void game_proc_t::release_substance_groups()
{
    if (!m_substances_held)
        return;
    // No substance keeps pointing into the array once it is gone.
    for (uint32_t index = 0; substance_groups && index < SUBSTANCE_COUNT; ++index) {
        const int32_t* data = static_cast<const int32_t*>(substance_get_data(index));
        // Only pointers into this array are cleared; data that something else attached to a
        // substance stays.
        if (data >= substance_groups && data < substance_groups + m_substance_slots)
            substance_set_data(index, nullptr);
    }
    substance_db_release();
    m_substances_held = false;
    if (substance_groups)
        mem_sys_free(substance_groups);
    substance_groups = nullptr;
    m_substance_slots = 0;
}

}  // namespace morva
