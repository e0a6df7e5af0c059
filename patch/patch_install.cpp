// patch installer core: carried files staged beside their targets, the configuration kept, then all renamed into place
#include "patch/patch_core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace morva {

namespace {

struct staged_t {
    std::string target;
    std::string staged;    // the new content beside the target, until renamed
    std::string aside;     // the old file kept aside while the others go in; empty without one
    bool had_old = false;
    bool placed = false;
};

// A file without an old one: the programs are executable.
mode_t new_file_mode(const char* name)
{
    return std::strcmp(name, "morvane") == 0 || std::strcmp(name, "morva") == 0 ? 0755 : 0644;
}

bool write_all(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the content to a new, exclusively created name beside the target with the old
// file's permission bits.
bool stage(const patch_file_t& file, const std::string& folder, staged_t* out)
{
    out->target = folder + file.target;
    mode_t mode = new_file_mode(file.target);
    struct stat info;
    if (lstat(out->target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            std::fprintf(stderr, "patch: %s is not a regular file\n", out->target.c_str());
            return false;
        }
        out->had_old = true;
        mode = info.st_mode & 07777;
    }
    std::vector<char> name(out->target.begin(), out->target.end());
    const char suffix[] = ".patch-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // mkstemp creates the name exclusively and follows no link.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "patch: cannot stage %s: %s\n", out->target.c_str(), std::strerror(errno));
        return false;
    }
    out->staged = name.data();
    bool written = write_all(fd, file.data, file.size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written)
        std::fprintf(stderr, "patch: cannot write %s: %s\n", out->staged.c_str(), std::strerror(errno));
    return written;
}

// Puts back whatever was renamed and removes what was staged.
void roll_back(std::vector<staged_t>& files)
{
    for (staged_t& file : files) {
        if (file.placed) {
            if (file.had_old)
                rename(file.aside.c_str(), file.target.c_str());
            else
                unlink(file.target.c_str());
        } else if (!file.aside.empty()) {
            rename(file.aside.c_str(), file.target.c_str());
        }
        if (!file.staged.empty())
            unlink(file.staged.c_str());
    }
}

}  // namespace

bool patch_install(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                   size_t count, patch_progress_t progress, void* user)
{
    std::vector<staged_t> staged(count);
    for (size_t i = 0; i < count; ++i) {
        if (!stage(files[i], folder, &staged[i])) {
            roll_back(staged);
            return false;
        }
        if (progress)
            progress(user, static_cast<int>(i + 1));
    }

    // The user's configuration is kept as it was before the patch.
    const std::string config = config_folder + "config.cfg";
    const std::string config_old = config + ".old";
    struct stat info;
    const bool backed_up = !config_folder.empty() && lstat(config.c_str(), &info) == 0 &&
                           rename(config.c_str(), config_old.c_str()) == 0;

    for (staged_t& file : staged) {
        bool moved = true;
        if (file.had_old) {
            file.aside = file.staged + ".old";
            moved = rename(file.target.c_str(), file.aside.c_str()) == 0;
            if (!moved)
                file.aside.clear();
        }
        moved = moved && rename(file.staged.c_str(), file.target.c_str()) == 0;
        if (!moved) {
            std::fprintf(stderr, "patch: cannot put %s in place: %s\n", file.target.c_str(), std::strerror(errno));
            roll_back(staged);
            if (backed_up)
                rename(config_old.c_str(), config.c_str());
            return false;
        }
        file.placed = true;
        file.staged.clear();
    }
    for (staged_t& file : staged)
        if (!file.aside.empty())
            unlink(file.aside.c_str());
    return true;
}

}  // namespace morva
