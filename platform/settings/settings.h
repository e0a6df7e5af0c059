// platform settings: text files of key=value lines in the system's and the user's configuration folders
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// not_regular: something other than a regular file stands at the path (a FIFO, a device,
// a folder), which is not read; too_long: a line of the file passes SETTINGS_LINE_MAX bytes.
enum class settings_read_t { no_file, no_key, found, not_regular, too_long };

// The longest line a settings file may hold, its line end not counted.
constexpr size_t SETTINGS_LINE_MAX = 4096;

// Reads the value of the key from a settings file: one "key=value" per line, the value
// running to the end of the line (a trailing carriage return dropped). Only a regular file
// is read (opening never waits on a FIFO); a line longer than SETTINGS_LINE_MAX before the
// key's refuses the file.
settings_read_t settings_read(const char* path, const char* key, std::string* value);

// The file "<dir>/<folder>/<name>.ini" in the system's configuration folders: the absolute
// entries of $XDG_CONFIG_DIRS (default /etc/xdg) in order, the first that holds the file.
// Empty when none does.
std::string settings_system_file(const char* folder, const char* name);
// The same in the user's folder, $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty
// when neither is known. The file need not exist.
std::string settings_user_file(const char* folder, const char* name);

}  // namespace plat
