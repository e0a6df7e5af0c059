// platform settings: key=value files found in the XDG configuration folders
#include "platform/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

// Locates .ini files in the XDG configuration folders and reads single values out of them. Both
// lookups build their paths here and answer with an empty string when they have none; the system
// lookup tests that the file exists, the user lookup does not. settings_read scans its file from
// the top on each call and keeps nothing in between, so a changed file is seen at the next read.
std::string file_in(const std::string& dir, const char* folder, const char* name)
{
    return dir + "/" + folder + "/" + name + ".ini";
}

bool is_file(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

settings_read_t settings_read(const char* path, const char* key, std::string* value)
{
    // Without blocking, so that a FIFO with no writer cannot hold the open; kept only when
    // it is a regular file (a link to one is followed).
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return settings_read_t::no_file;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return settings_read_t::not_regular;
    }
    // On success the stream takes over the descriptor and fclose closes both; on failure it is
    // still ours to close.
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return settings_read_t::no_file;
    }
    const size_t key_length = std::strlen(key);
    std::string line;
    std::string found;
    settings_read_t result = settings_read_t::no_key;
    for (int c = 0;;) {
        c = std::fgetc(file);
        if (c != '\n' && c != EOF) {
            // One byte above the limit is let in, because a line of 4096 bytes may still be
            // followed by a carriage return. The second test, after that return is dropped,
            // refuses 4097 real bytes.
            if (line.size() >= SETTINGS_LINE_MAX + 1) {
                result = settings_read_t::too_long;
                break;
            }
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > SETTINGS_LINE_MAX) {
            result = settings_read_t::too_long;
            break;
        }
        // The strict size test guarantees that line[key_length] exists, and the '=' keeps the key
        // "vol" from matching "volume=3". Case and blanks count, and the first matching line wins.
        if (line.size() > key_length && line.compare(0, key_length, key) == 0 && line[key_length] == '=') {
            found = line.substr(key_length + 1);
            result = settings_read_t::found;
            break;
        }
        line.clear();
        // The end of the file is treated as a line end first, so a last line without a newline is
        // still compared.
        if (c == EOF)
            break;
    }
    std::fclose(file);
    // In every other case the caller's string is left as it was, so it may hold a default.
    if (result == settings_read_t::found)
        *value = found;
    return result;
}

std::string settings_system_file(const char* folder, const char* name)
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    size_t start = 0;
    // For "/a:/b" (5 bytes) start goes 0, 3, 6: the last entry ends at the list's size, and the
    // step past it ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string dir = list.substr(start, end - start);
        // Relative entries are ignored.
        if (!dir.empty() && dir[0] == '/' && is_file(file_in(dir, folder, name)))
            return file_in(dir, folder, name);
        start = end + 1;
    }
    return "";
}

std::string settings_user_file(const char* folder, const char* name)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return file_in(config, folder, name);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return file_in(std::string(home) + "/.config", folder, name);
    return "";
}

}  // namespace plat
