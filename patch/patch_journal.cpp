// patch installer journal: the update's record written whole, read back and checked, and the steps that finish or undo an update from wherever it stopped
#include "patch/patch_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace morva {

namespace {

constexpr const char* JOURNAL_HEADER = "morva patch journal 1";
// A journal of thirteen files is a few hundred bytes; anything far larger is no journal.
constexpr size_t JOURNAL_MAX = 65536;

patch_rename_fn_t g_rename = nullptr;

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool valid_suffix(const std::string& suffix)
{
    if (suffix.size() != PATCH_SUFFIX_LENGTH)
        return false;
    for (char c : suffix)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool remove_file(const std::string& path)
{
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    std::fprintf(stderr, "patch: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// Reads the whole regular file at path, never through a link and never waiting on a FIFO.
bool read_small_file(const std::string& path, std::string* text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= JOURNAL_MAX;
    char block[4096];
    while (ok) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text->size() + static_cast<size_t>(got) > JOURNAL_MAX)
            ok = false;
        else if (got == 0)
            break;
        else
            text->append(block, static_cast<size_t>(got));
    }
    close(fd);
    return ok;
}

// A name in the folder that stands for "<base>.patch-XXXXXX", with ".old" after it when
// old is set.
bool is_stray_of(const char* name, const std::string& base, bool old)
{
    const std::string stem = base + PATCH_STAGE_MARK;
    const size_t length = std::strlen(name);
    const size_t expected = stem.size() + PATCH_SUFFIX_LENGTH + (old ? 4 : 0);
    if (length != expected || std::strncmp(name, stem.c_str(), stem.size()) != 0)
        return false;
    if (old && std::strcmp(name + length - 4, ".old") != 0)
        return false;
    return valid_suffix(std::string(name + stem.size(), PATCH_SUFFIX_LENGTH));
}

// Removes the staged strays of the target in its folder; a file set aside goes back to the
// target when that is missing, else it goes too.
void sweep_target(const std::string& target)
{
    const std::string folder = folder_of(target);
    const std::string base = base_of(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::pair<std::string, bool>> found;
    while (dirent* entry = readdir(dir)) {
        if (is_stray_of(entry->d_name, base, false))
            found.emplace_back(entry->d_name, false);
        else if (is_stray_of(entry->d_name, base, true))
            found.emplace_back(entry->d_name, true);
    }
    closedir(dir);
    for (const auto& [name, old] : found) {
        const std::string path = folder + "/" + name;
        if (old && !patch_exists(target) && patch_rename(path, target)) {
            std::fprintf(stderr, "patch: %s was put back from %s\n", target.c_str(), path.c_str());
            continue;
        }
        if (remove_file(path))
            std::fprintf(stderr, "patch: removed the stray file %s\n", path.c_str());
    }
}

// The first name of base, "<base>.2", "<base>.3" … where nothing stands; false (reported)
// when all are taken.
bool free_name(const std::string& base, std::string* name)
{
    constexpr int FREE_NAME_TRIES = 100;
    for (int i = 1; i <= FREE_NAME_TRIES; ++i) {
        *name = i == 1 ? base : base + "." + std::to_string(i);
        if (!patch_exists(*name))
            return true;
    }
    std::fprintf(stderr, "patch: no free name beside %s\n", base.c_str());
    return false;
}

}  // namespace

void patch_set_rename(patch_rename_fn_t rename)
{
    g_rename = rename;
}

bool patch_exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void patch_flush_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool patch_rename(const std::string& from, const std::string& to)
{
    const int result = g_rename ? g_rename(from.c_str(), to.c_str()) : std::rename(from.c_str(), to.c_str());
    if (result != 0) {
        const int error = errno;
        std::fprintf(stderr, "patch: cannot rename %s to %s: %s\n", from.c_str(), to.c_str(), std::strerror(error));
        return false;
    }
    patch_flush_folder(folder_of(to));
    return true;
}

bool patch_write_journal(const patch_journal_t& journal)
{
    if (journal.config_folder.find('\n') != std::string::npos) {
        std::fprintf(stderr, "patch: the configuration folder's name holds a line break; no update is started\n");
        return false;
    }
    std::string text = std::string(JOURNAL_HEADER) + "\n";
    text += "config=" + journal.config_folder + "\n";
    text += "older=" + journal.older_suffix + "\n";
    text += std::string("backup=") + (journal.config_backed_up ? "1" : "0") + "\n";
    text += std::string("direction=") + (journal.undoing ? "undo" : "install") + "\n";
    for (const patch_entry_t& file : journal.files)
        text += "file=" + file.suffix + " " + (file.had_old ? "1" : "0") + " " + file.name + "\n";
    text += "end\n";

    const std::string path = journal.folder + PATCH_JOURNAL_NAME;
    std::string temporary = path + PATCH_STAGE_MARK + "XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        std::fprintf(stderr, "patch: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool written = patch_write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written)
        std::fprintf(stderr, "patch: cannot write %s\n", path.c_str());
    if (!written || !patch_rename(temporary, path)) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

patch_journal_read_t patch_read_journal(const std::string& folder, const std::string& config_folder,
                                        const patch_file_t* files, size_t count, patch_journal_t* out)
{
    const std::string path = folder + PATCH_JOURNAL_NAME;
    if (!patch_exists(path))
        return patch_journal_read_t::none;
    std::string text;
    auto damaged = [&](const char* what) {
        std::fprintf(stderr, "patch: the journal %s %s; the installation is left as it is\n", path.c_str(), what);
        return patch_journal_read_t::damaged;
    };
    if (!read_small_file(path, &text))
        return damaged("is no regular file of a journal's size");

    patch_journal_t journal;
    journal.folder = folder;
    bool ended = false;
    bool config_seen = false;
    bool direction_seen = false;
    std::set<std::string> names;
    size_t start = 0;
    for (size_t line_number = 0; start < text.size() && !ended; ++line_number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return damaged("is cut short");
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line_number == 0) {
            if (line != JOURNAL_HEADER)
                return damaged("is not an update journal");
        } else if (line.rfind("config=", 0) == 0) {
            journal.config_folder = line.substr(7);
            config_seen = true;
        } else if (line.rfind("older=", 0) == 0) {
            journal.older_suffix = line.substr(6);
            if (!journal.older_suffix.empty() && !valid_suffix(journal.older_suffix))
                return damaged("names a backup it cannot have made");
        } else if (line == "backup=0" || line == "backup=1") {
            journal.config_backed_up = line == "backup=1";
        } else if (line == "direction=install" || line == "direction=undo") {
            journal.undoing = line == "direction=undo";
            direction_seen = true;
        } else if (line.rfind("file=", 0) == 0) {
            patch_entry_t file;
            const std::string rest = line.substr(5);
            if (rest.size() < PATCH_SUFFIX_LENGTH + 4 || rest[PATCH_SUFFIX_LENGTH] != ' ' ||
                (rest[PATCH_SUFFIX_LENGTH + 1] != '0' && rest[PATCH_SUFFIX_LENGTH + 1] != '1') ||
                rest[PATCH_SUFFIX_LENGTH + 2] != ' ')
                return damaged("has a damaged file line");
            file.suffix = rest.substr(0, PATCH_SUFFIX_LENGTH);
            file.had_old = rest[PATCH_SUFFIX_LENGTH + 1] == '1';
            file.name = rest.substr(PATCH_SUFFIX_LENGTH + 3);
            bool carried = false;
            for (size_t i = 0; i < count && !carried; ++i)
                carried = file.name == files[i].target;
            if (!valid_suffix(file.suffix) || !carried || !names.insert(file.name).second)
                return damaged("names a file this patch does not carry");
            journal.files.push_back(file);
        } else if (line == "end") {
            ended = true;
        } else {
            return damaged("has a line it does not know");
        }
    }
    if (!ended || !config_seen || !direction_seen)
        return damaged("is cut short");
    if (journal.config_folder != config_folder)
        return damaged("belongs to another configuration folder (another user)");
    *out = std::move(journal);
    return patch_journal_read_t::read;
}

bool patch_complete(const patch_journal_t& journal)
{
    for (const patch_entry_t& file : journal.files) {
        const std::string target = journal.target(file);
        const std::string staged = journal.staged(file);
        if (!patch_exists(staged)) {
            if (patch_exists(target))
                continue;  // already in place
            std::fprintf(stderr, "patch: neither %s nor its new content %s is there\n", target.c_str(), staged.c_str());
            return false;
        }
        if (file.had_old && !patch_exists(journal.aside(file)) && patch_exists(target) &&
            !patch_rename(target, journal.aside(file)))
            return false;
        if (!patch_rename(staged, target))
            return false;
    }
    // The configuration is kept last: until every file is in place it stays where the game
    // reads it, so that a game run between an interrupted update and the next start begins
    // from the player's configuration and writes it back at its end.
    if (!journal.config_folder.empty()) {
        // The older backup waits under its own name, so that the configuration can be kept
        // without losing it; the configuration follows once that is done.
        if (!journal.older_suffix.empty() && !patch_exists(journal.kept_older()) &&
            patch_exists(journal.config_old()) && !patch_rename(journal.config_old(), journal.kept_older()))
            return false;
        // Never over a file of that name: once the configuration has been kept, a
        // configuration that the game wrote since then stays in use beside it.
        if (journal.config_backed_up && patch_exists(journal.config())) {
            if (patch_exists(journal.config_old()))
                std::fprintf(stderr, "patch: %s stays as it is beside the configuration kept as %s\n",
                             journal.config().c_str(), journal.config_old().c_str());
            else if (!patch_rename(journal.config(), journal.config_old()))
                return false;
        }
    }
    return true;
}

bool patch_turn_back(patch_journal_t* journal)
{
    patch_journal_t back = *journal;
    back.undoing = true;
    if (!patch_write_journal(back)) {
        std::fprintf(stderr, "patch: the update cannot be recorded as undone; it is not undone\n");
        return false;
    }
    *journal = std::move(back);
    return true;
}

bool patch_roll_back(const patch_journal_t& journal)
{
    bool ok = true;
    // The configuration steps came last, so they are undone first. Each file goes back only
    // into an empty place: a configuration the game wrote meanwhile is never replaced.
    if (!journal.config_folder.empty()) {
        const bool older_aside = !journal.older_suffix.empty() && patch_exists(journal.kept_older());
        // The configuration was kept when its backup name holds it: no older backup was
        // there, or that one waits under its own name.
        const bool kept = journal.config_backed_up && patch_exists(journal.config_old()) &&
                          (journal.older_suffix.empty() || older_aside);
        // A configuration at the game's name was written by a game run after the player's
        // was kept: it moves aside under its own name, so that the one in use before the
        // update is in use again and neither is lost.
        if (kept && patch_exists(journal.config())) {
            std::string beside;
            ok = free_name(journal.config_during_update(), &beside) && patch_rename(journal.config(), beside);
            if (ok)
                std::fprintf(stderr, "patch: %s was written after the configuration was kept; it is kept as %s\n",
                             journal.config().c_str(), beside.c_str());
        }
        if (kept && ok)
            ok = patch_rename(journal.config_old(), journal.config());
        if (older_aside) {
            if (!patch_exists(journal.config_old()))
                ok = patch_rename(journal.kept_older(), journal.config_old()) && ok;
            else if (ok)
                std::fprintf(stderr,
                             "patch: %s was written after the configuration was kept as %s; both stay, and the "
                             "older backup %s goes as with a finished update\n",
                             journal.config().c_str(), journal.config_old().c_str(), journal.kept_older().c_str());
        }
    }
    for (size_t i = journal.files.size(); i-- > 0;) {
        const patch_entry_t& file = journal.files[i];
        const std::string target = journal.target(file);
        const std::string staged = journal.staged(file);
        const std::string aside = journal.aside(file);
        if (file.had_old) {
            // The old file goes back first, over the new one or into the empty place; only
            // then may the staged one go.
            if (patch_exists(aside)) {
                if (!patch_rename(aside, target)) {
                    ok = false;
                    continue;
                }
            } else if (!patch_exists(target)) {
                std::fprintf(stderr, "patch: the old %s is gone; it cannot be put back\n", target.c_str());
                ok = false;
                continue;
            }
            ok = remove_file(staged) && ok;
        } else if (patch_exists(staged)) {
            ok = remove_file(staged) && ok;  // not in place yet
        } else {
            ok = remove_file(target) && ok;
        }
    }
    return ok;
}

void patch_finish(const patch_journal_t& journal)
{
    // The journal goes first: once the update has reached its end, what is left are only
    // files set aside, which a start without a journal sweeps as strays. A journal left
    // behind them would have a start take the update forward again from a state it no
    // longer describes.
    remove_file(journal.folder + PATCH_JOURNAL_NAME);
    patch_flush_folder(folder_of(journal.folder + PATCH_JOURNAL_NAME));
    for (const patch_entry_t& file : journal.files)
        remove_file(journal.aside(file));
    if (!journal.config_folder.empty() && !journal.older_suffix.empty())
        remove_file(journal.kept_older());
    std::set<std::string> folders;
    for (const patch_entry_t& file : journal.files)
        folders.insert(folder_of(journal.target(file)));
    for (const std::string& folder : folders)
        patch_flush_folder(folder);
    if (!journal.config_folder.empty())
        patch_flush_folder(folder_of(journal.config()));
}

void patch_sweep_strays(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                        size_t count)
{
    for (size_t i = 0; i < count; ++i)
        sweep_target(folder + files[i].target);
    sweep_target(folder + PATCH_JOURNAL_NAME);
    if (!config_folder.empty())
        sweep_target(config_folder + "config.cfg.old");
}

bool patch_write_all(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace morva
