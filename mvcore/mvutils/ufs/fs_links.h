// links in folders: whether an entry or a folder along a path is a symbolic link, so that what the game writes or removes stays in folders of its own
#pragma once

#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

// Whether the entry at the path is a link, as the listing of the folder holding it shows:
// a link to a file or to a folder. A link that points nowhere is not listed, so it does
// not count here.
bool fs_is_link(const string& path, fs_realm_t realm);

// Whether the folder at the path, or a folder it lies in, is a link: every folder from
// the path's second component down to the path itself is looked up in its parent. The
// first component is left alone: in the union it is the mount point ("/home", "/map")
// whose device's root the player chose. The first link from the top goes to linked when
// it is given. Writers call it before they write into or remove from a folder, so that
// nothing goes to, or out of, wherever a planted link points.
bool fs_find_linked_folder(const string& path, fs_realm_t realm, mstring_t* linked = nullptr);

}  // namespace morva
