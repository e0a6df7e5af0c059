// editor map folder: the player's map folder mounted writable at "/map" from the editor's first start
#include "game/editor/editor_map_mount.h"

#include "game/game_proc.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/std_mount.h"

namespace morva {

bool editor_mount_map_folder()
{
    game_proc_t* process = game_proc_t::get();
    if (!process)
        return false;
    if (process->editor_map_mount)
        return true;
    string_dyn_t<> folder;
    if (!std_mount_t::get_home_directory(&folder, process->title) || !folder.append(EDITOR_MAP_FOLDER)) {
        error("[editor] The map folder's path does not fit.");
        return false;
    }
    fs_mkdir(folder, FS_REALM_SYSTEM);
    process->editor_map_mount =
        ufs_mount(FS_DEVICE_DIRECTORY, folder, string(EDITOR_MAP_FOLDER), false, EDITOR_MAP_PRIORITY);
    if (!process->editor_map_mount) {
        error("[editor] Unable to mount the map folder '%s'.", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace morva
