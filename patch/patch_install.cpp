// patch installer core: carried files staged beside their targets, a journal written, the configuration kept, then all renamed into place; an interrupted update finished or undone on the next start
#include "patch/patch_core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "patch/patch_journal.h"

namespace morva {

namespace {

// A file without an old one: the programs are executable.
mode_t new_file_mode(const char* name)
{
    return std::strcmp(name, "morvane") == 0 || std::strcmp(name, "morva") == 0 ? 0755 : 0644;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Six letters and digits for a name that must not be taken yet.
std::string random_suffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string suffix;
    for (size_t i = 0; i < PATCH_SUFFIX_LENGTH; ++i)
        suffix += letters[source() % (sizeof letters - 1)];
    return suffix;
}

// Writes the content to a new, exclusively created name beside the target with the old
// file's permission bits and, when running as root, the old file's owner and group (a new
// file takes its folder's), so that patching as root leaves a user's installation theirs.
bool stage(const patch_file_t& file, const std::string& folder, patch_entry_t* out)
{
    out->name = file.target;
    const std::string target = folder + file.target;
    mode_t mode = new_file_mode(file.target);
    struct stat info;
    if (lstat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            std::fprintf(stderr, "patch: %s is not a regular file\n", target.c_str());
            return false;
        }
        out->had_old = true;
        mode = info.st_mode & 07777;
    } else if (stat(folder_of(target).c_str(), &info) != 0) {
        std::fprintf(stderr, "patch: cannot stage %s: %s\n", target.c_str(), std::strerror(errno));
        return false;
    }
    std::string name = target + PATCH_STAGE_MARK + "XXXXXX";
    // mkstemp creates the name exclusively and follows no link.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "patch: cannot stage %s: %s\n", target.c_str(), std::strerror(errno));
        return false;
    }
    out->suffix = name.substr(name.size() - PATCH_SUFFIX_LENGTH);
    const bool owned = geteuid() != 0 || fchown(fd, info.st_uid, info.st_gid) == 0;
    bool written = owned && patch_write_all(fd, file.data, file.size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written)
        std::fprintf(stderr, "patch: cannot write %s: %s\n", name.c_str(), std::strerror(errno));
    return written;
}

void remove_staged(const std::string& folder, const std::vector<patch_entry_t>& staged)
{
    for (const patch_entry_t& file : staged)
        if (!file.suffix.empty())
            unlink((folder + file.name + PATCH_STAGE_MARK + file.suffix).c_str());
}

uint16_t carried_host_crc(const patch_file_t* files, size_t count, bool* found)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(files[i].target, "morvane") == 0) {
            *found = true;
            return patch_crc16(files[i].data, files[i].size);
        }
    *found = false;
    return 0;
}

// The host of an interrupted update: an expected build, or the one this patch carries
// (already put in place); while it is being replaced, its old file set aside answers.
bool host_of_update_known(const patch_journal_t& journal, const patch_file_t* files, size_t count,
                          const uint16_t* expected, size_t expected_count)
{
    std::string host = journal.folder + "morvane";
    for (const patch_entry_t& file : journal.files)
        if (file.name == "morvane" && !patch_exists(host))
            host = journal.aside(file);
    uint16_t crc = 0;
    if (!patch_file_crc16(host.c_str(), &crc))
        return false;
    for (size_t i = 0; i < expected_count; ++i)
        if (expected[i] == crc)
            return true;
    bool carried = false;
    const uint16_t carried_crc = carried_host_crc(files, count, &carried);
    return carried && crc == carried_crc;
}

}  // namespace

bool patch_install(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                   size_t count, patch_progress_t progress, void* user)
{
    if (patch_exists(folder + PATCH_JOURNAL_NAME)) {
        std::fprintf(stderr, "patch: an unfinished update's journal is in %s; no other update starts\n", folder.c_str());
        return false;
    }
    patch_journal_t journal;
    journal.folder = folder;
    journal.config_folder = config_folder;
    journal.files.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (!stage(files[i], folder, &journal.files[i])) {
            remove_staged(folder, journal.files);
            return false;
        }
        if (progress)
            progress(user, static_cast<int>(i + 1));
    }

    // The user's configuration is kept as it was before the patch, as "config.cfg.old"; an
    // older backup of that name waits under another until the update has ended.
    if (!config_folder.empty()) {
        if (patch_exists(journal.config_old())) {
            do
                journal.older_suffix = random_suffix();
            while (patch_exists(journal.kept_older()));
        }
        journal.config_backed_up = patch_exists(journal.config());
    }
    // From the journal on, an interrupted update is finished or undone on the next start.
    if (!patch_write_journal(journal)) {
        remove_staged(folder, journal.files);
        return false;
    }
    if (!patch_complete(journal)) {
        if (!patch_turn_back(&journal) || !patch_roll_back(journal)) {
            std::fprintf(stderr, "patch: the update could not be undone; the next start of the patch ends it\n");
            return false;
        }
        patch_finish(journal);
        return false;
    }
    patch_finish(journal);
    return true;
}

patch_resume_t patch_resume(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                            size_t count, const uint16_t* expected, size_t expected_count)
{
    patch_journal_t journal;
    switch (patch_read_journal(folder, config_folder, files, count, &journal)) {
    case patch_journal_read_t::none:
        patch_sweep_strays(folder, config_folder, files, count);
        return patch_resume_t::none;
    case patch_journal_read_t::damaged:
        return patch_resume_t::failed;
    case patch_journal_read_t::read:
        break;
    }
    if (!host_of_update_known(journal, files, count, expected, expected_count)) {
        std::fprintf(stderr,
                     "patch: %smorvane is neither a build this patch upgrades nor the one it carries; the unfinished "
                     "update is left as it is\n",
                     folder.c_str());
        return patch_resume_t::failed;
    }
    // The update goes on the way its journal says: an undoing that was interrupted is never
    // taken forward again, as the files it already put back would pass for new ones.
    if (journal.undoing) {
        std::fprintf(stderr, "patch: undoing the update that was interrupted in %s while it was undone\n",
                     folder.c_str());
    } else {
        std::fprintf(stderr, "patch: finishing the update that was interrupted in %s\n", folder.c_str());
        if (patch_complete(journal)) {
            patch_finish(journal);
            patch_sweep_strays(folder, config_folder, files, count);
            return patch_resume_t::completed;
        }
        std::fprintf(stderr, "patch: the interrupted update cannot be finished; it is undone\n");
        if (!patch_turn_back(&journal))
            return patch_resume_t::failed;
    }
    if (!patch_roll_back(journal))
        return patch_resume_t::failed;
    patch_finish(journal);
    patch_sweep_strays(folder, config_folder, files, count);
    return patch_resume_t::rolled_back;
}

}  // namespace morva
