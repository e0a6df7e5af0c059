// patch installer core: the installation found through the settings files, the configuration folder, the host check and whether the update is made already
#include "patch/patch_core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/settings/settings.h"
#include "platform/shell/shell_folders.h"

namespace morva {

const char* const patch_targets[PATCH_FILE_COUNT] = {
    "patch.qvz",       "lib/game.so",    "morvane",       "libsndcommon.so", "libgfxcommon.so",
    "libinpcommon.so", "libmvshared.so", "libmvcore.so",  "morva",           "lib/didrv.so",
    "lib/dsdrv.so",    "lib/ogldrv.so",  "lib/loaders.so",
};

namespace {

uint16_t crc_table[256];
bool crc_table_made = false;

void make_crc_table()
{
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1;
        crc_table[i] = static_cast<uint16_t>(value);
    }
    crc_table_made = true;
}

uint16_t crc16_add(uint16_t crc, const uint8_t* data, size_t size)
{
    if (!crc_table_made)
        make_crc_table();
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ crc_table[data[i] ^ (crc >> 8)]);
    return crc;
}

}  // namespace

uint16_t patch_crc16(const uint8_t* data, size_t size)
{
    return crc16_add(0, data, size);
}

bool patch_file_crc16(const char* path, uint16_t* crc)
{
    // Without blocking, so that a FIFO with no writer cannot hold the open; read only when
    // it is a regular file (a link to one is followed) no larger than any real host.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "patch: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "patch: %s is not a regular file; it is not read\n", path);
        close(fd);
        return false;
    }
    bool ok = static_cast<uint64_t>(info.st_size) <= PATCH_HOST_MAX;
    uint16_t value = 0;
    size_t total = 0;
    uint8_t block[65536];
    while (ok) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::fprintf(stderr, "patch: cannot read %s: %s\n", path, std::strerror(errno));
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        total += static_cast<size_t>(got);
        ok = total <= PATCH_HOST_MAX;
        value = crc16_add(value, block, static_cast<size_t>(got));
    }
    close(fd);
    if (!ok) {
        std::fprintf(stderr, "patch: %s is larger than %zu bytes; it is not read\n", path, PATCH_HOST_MAX);
        return false;
    }
    *crc = value;
    return true;
}

bool patch_installation_folder(const std::string& target_path, std::string* folder)
{
    if (target_path.empty() || target_path[0] != '/')
        return false;
    const std::string cut = target_path.substr(0, target_path.rfind('/') + 1);
    struct stat info;
    if (stat(cut.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *folder = cut;
    return true;
}

namespace {

// "TargetPath" of a settings file; a file that is not a regular one or holds an over-long
// line is refused with a message.
bool read_target_path(const std::string& file, std::string* value)
{
    switch (plat::settings_read(file.c_str(), "TargetPath", value)) {
    case plat::settings_read_t::found:
        return true;
    case plat::settings_read_t::not_regular:
        std::fprintf(stderr, "patch: the settings file %s is not a regular file; it is not read\n", file.c_str());
        return false;
    case plat::settings_read_t::too_long:
        std::fprintf(stderr, "patch: the settings file %s has a line longer than %zu bytes; it is not read\n",
                     file.c_str(), plat::SETTINGS_LINE_MAX);
        return false;
    default:
        return false;
    }
}

}  // namespace

bool patch_find_installation(std::string* folder)
{
    std::string value;
    const std::string system_file = plat::settings_system_file(PATCH_SETTINGS_FOLDER, PATCH_SETTINGS_NAME);
    if (!system_file.empty()) {
        // Once the system's file exists, it alone answers.
        return read_target_path(system_file, &value) && patch_installation_folder(value, folder);
    }
    const std::string user_file = plat::settings_user_file(PATCH_SETTINGS_FOLDER, PATCH_SETTINGS_NAME);
    return !user_file.empty() && read_target_path(user_file, &value) && patch_installation_folder(value, folder);
}

bool patch_config_folder(const char* game_name, std::string* folder)
{
    char documents[4096];
    if (!game_name || !*game_name || !plat::shell_documents_dir(documents, sizeof documents))
        return false;
    const std::string path = std::string(documents) + "/" + game_name;
    struct stat info;
    if (mkdir(path.c_str(), 0755) != 0 && (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return false;
    *folder = path + "/";
    return true;
}

bool patch_check_host(const std::string& folder, const uint16_t* expected, size_t count)
{
    uint16_t crc = 0;
    if (!patch_file_crc16((folder + "morvane").c_str(), &crc))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (expected[i] == crc)
            return true;
    return false;
}

namespace {

// Whether the file is a regular file (not a link) with exactly these bytes. Opened without
// blocking, so that a FIFO with no writer cannot hold the open; read only when its size is
// the content's, and compared block by block.
bool holds_content(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) == size;
    uint8_t block[65536];
    size_t at = 0;
    while (same) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            same = got == 0 && at == size;
            break;
        }
        // The file may have grown since its size was taken.
        const size_t length = static_cast<size_t>(got);
        same = length <= size - at && std::memcmp(block, data + at, length) == 0;
        at += length;
    }
    close(fd);
    return same;
}

}  // namespace

bool patch_installation_current(const std::string& folder, const patch_file_t* files, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!holds_content(folder + files[i].target, files[i].data, files[i].size))
            return false;
    return count > 0;
}

}  // namespace morva
