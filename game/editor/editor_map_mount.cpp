// editor map folder: the player's map folder mounted writable at "/map" from the editor's first start (never one that is a link), and the names of maps in it
#include "game/editor/editor_map_mount.h"

#include <cstdio>
#include <cstring>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/game_proc.h"
#include "game/module/game_localisation.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/std_mount.h"

namespace morva {

namespace {

constexpr const char* MAP_EXTENSION = ".mbd";
constexpr size_t NAME_SIZE = 256;

}  // namespace

bool editor_mount_map_folder()
{
    game_proc_t* process = game_proc_t::get();
    if (!process)
        return false;
    string_dyn_t<> folder;
    if (!std_mount_t::get_home_directory(&folder, process->title) || !folder.append(EDITOR_MAP_FOLDER)) {
        error("[editor] The map folder's path does not fit.");
        return false;
    }
    // Asked before every write: a map folder that is a link, planted before the start or
    // since, would take the maps and everything built from them to wherever it points.
    if (fs_is_link(folder, FS_REALM_SYSTEM)) {
        error("[editor] The map folder '%s' is a link: nothing is saved into it.", folder.c_str());
        return false;
    }
    if (process->editor_map_mount)
        return true;
    fs_mkdir(folder, FS_REALM_SYSTEM);
    process->editor_map_mount =
        ufs_mount(FS_DEVICE_DIRECTORY, folder, string(EDITOR_MAP_FOLDER), false, EDITOR_MAP_PRIORITY);
    if (!process->editor_map_mount) {
        error("[editor] Unable to mount the map folder '%s'.", folder.c_str());
        return false;
    }
    return true;
}

bool editor_usable_map_name(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    const size_t extension = std::strlen(MAP_EXTENSION);
    if (length > extension && std::strcmp(name + length - extension, MAP_EXTENSION) == 0 &&
        is_plain_path_component(name))
        return true;
    char text[NAME_SIZE + 96];
    std::snprintf(text, sizeof text, "The map name \"%s\" is not a plain file name ending in \".mbd\".", name ? name : "");
    editor_warning(text);
    return false;
}

}  // namespace morva
