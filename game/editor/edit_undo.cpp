// editor undo journal: the step files in the private "/temp" folder and their clearing
#include <cstring>

#include "game/editor/edit_ctrl.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

void edit_ctrl_u::clear_undo_journal()
{
    auto_ptr_t<fs_dirlist_t> entries = fs_read_dir(string("/temp"), true, FS_REALM_UFS);
    if (entries)
        for (const fs_direntry_t& entry : *entries)
            if (entry.type == FS_TYPE_FILE && std::strstr(entry.name.c_str(), EDITOR_UNDO_NAME))
                fs_remove(entry.name, FS_REALM_UFS);
    undo_counter = 0;
}

}  // namespace morva
