// links in folders: whether an entry or a folder along a path is a symbolic link, so that what the game writes or removes stays in folders of its own
#include "mvcore/mvutils/ufs/fs_links.h"

#include <cstring>

#include "mvcore/auto_ptr.h"

namespace morva {

bool fs_is_link(const string& path, fs_realm_t realm)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* name = slash ? slash + 1 : text;
    if (!*name)
        return false;
    // The folder holding the entry: "/" for an entry at the top, the working folder for a
    // bare native name.
    string_dyn_t<> folder;
    if (slash && !folder.copy(path, 0, 0, slash == text ? 1u : unsigned(slash - text)))
        return false;
    auto_ptr_t<fs_dirlist_t> listing = fs_read_dir(folder, false, realm);
    for (unsigned i = 0; listing && i < listing->count(); ++i)
        if ((*listing)[i].link && std::strcmp((*listing)[i].name.c_str(), name) == 0)
            return true;
    return false;
}

bool fs_find_linked_folder(const string& path, fs_realm_t realm, mstring_t* linked)
{
    const char* text = path.c_str();
    const char* p = text;
    while (*p == '/')
        ++p;
    while (*p && *p != '/')
        ++p;
    string_dyn_t<> folder;
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        while (*p && *p != '/')
            ++p;
        if (!folder.copy(path, 0, 0, unsigned(p - text)))
            return false;
        if (fs_is_link(folder, realm)) {
            if (linked)
                linked->copy(folder);
            return true;
        }
    }
    return false;
}

}  // namespace morva
