// platform user folders: the documents folder and private temporary folders
#pragma once
#include <cstddef>

namespace plat {

// The user's documents folder: $XDG_DOCUMENTS_DIR when it is an absolute path, else
// $HOME/Documents; created when missing. No trailing '/'. False when there is no home
// or the folder cannot be made, or the path does not fit.
bool shell_documents_dir(char* out, size_t size);

// Makes a new private folder (mode 0700, unique name) under $TMPDIR or /tmp and writes
// its path. False when it cannot be made or the path does not fit.
bool shell_make_private_temp_dir(char* out, size_t size);

// True when a component of the path below the folder `root` (every existing one, the
// last included) is a symbolic link.
bool shell_path_has_link(const char* root, const char* path);

// Removes a folder and everything under it without following symbolic links.
bool shell_remove_tree(const char* path);

}  // namespace plat
