// platform settings: text files of key=value lines in the system's and the user's configuration folders
#pragma once

#include <string>

namespace plat {

enum class settings_read_t { no_file, no_key, found };

// Reads the value of the key from a settings file: one "key=value" per line, the value
// running to the end of the line (a trailing carriage return dropped).
settings_read_t settings_read(const char* path, const char* key, std::string* value);

// The file "<dir>/<folder>/<name>.ini" in the system's configuration folders: the absolute
// entries of $XDG_CONFIG_DIRS (default /etc/xdg) in order, the first that holds the file.
// Empty when none does.
std::string settings_system_file(const char* folder, const char* name);
// The same in the user's folder, $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty
// when neither is known. The file need not exist.
std::string settings_user_file(const char* folder, const char* name);

}  // namespace plat
