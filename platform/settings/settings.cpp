// platform settings: key=value files found in the XDG configuration folders
#include "platform/settings/settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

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
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return settings_read_t::no_file;
    const size_t key_length = std::strlen(key);
    std::string line;
    settings_read_t result = settings_read_t::no_key;
    for (int c = 0; result != settings_read_t::found;) {
        c = std::fgetc(file);
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > key_length && line.compare(0, key_length, key) == 0 && line[key_length] == '=') {
            *value = line.substr(key_length + 1);
            result = settings_read_t::found;
        }
        line.clear();
        if (c == EOF)
            break;
    }
    std::fclose(file);
    return result;
}

std::string settings_system_file(const char* folder, const char* name)
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    size_t start = 0;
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
