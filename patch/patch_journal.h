// patch installer journal: the record of an update in progress, written before its first rename and read back to finish or undo it
#pragma once

#include <string>
#include <vector>

#include "patch/patch_core.h"

namespace morva {

// The journal's name in the installation folder.
constexpr const char* PATCH_JOURNAL_NAME = "patch.journal";
// What a staged file's name adds to its target's: this, then six letters and digits.
constexpr const char* PATCH_STAGE_MARK = ".patch-";
constexpr size_t PATCH_SUFFIX_LENGTH = 6;

// One carried file of an update: its name in the installation and the suffix of its staged
// name. The staged file "<target>.patch-<suffix>" holds the new content until it is renamed
// over the target; the old file waits as "<staged>.old" until the update ends.
struct patch_entry_t {
    std::string name;
    std::string suffix;
    bool had_old = false;
};

struct patch_journal_t {
    std::string folder;         // the installation folder, ending in "/"
    std::string config_folder;  // the configuration folder, ending in "/"; empty for none
    // The suffix under which the older "config.cfg.old" waits while the update runs
    // ("config.cfg.old.patch-<suffix>"); empty when there was none.
    std::string older_suffix;
    bool config_backed_up = false;  // "config.cfg" becomes "config.cfg.old"
    // The update's direction: false while it goes forward, true once it is being undone.
    // Recorded before the first step of either; a resumed update goes on the same way.
    bool undoing = false;
    std::vector<patch_entry_t> files;

    std::string target(const patch_entry_t& file) const { return folder + file.name; }
    std::string staged(const patch_entry_t& file) const { return target(file) + PATCH_STAGE_MARK + file.suffix; }
    std::string aside(const patch_entry_t& file) const { return staged(file) + ".old"; }
    std::string config() const { return config_folder + "config.cfg"; }
    std::string config_old() const { return config() + ".old"; }
    std::string kept_older() const { return config_old() + PATCH_STAGE_MARK + older_suffix; }
    // Where an undoing keeps a configuration that the game wrote after the player's was kept
    // ("config.cfg.during-update", then ".2", ".3" … when that name is taken).
    std::string config_during_update() const { return config() + ".during-update"; }
};

// Renames through the installer's rename (see patch_set_rename) and flushes the folder of
// the new name; false, reported with both names, when the rename failed.
bool patch_rename(const std::string& from, const std::string& to);
// Whether anything (a link too) stands at the path.
bool patch_exists(const std::string& path);
// Flushes a folder's entries to the storage.
void patch_flush_folder(const std::string& folder);
// Writes all the bytes to the descriptor, again after an interrupted write; false when a
// write fails or writes nothing.
bool patch_write_all(int fd, const void* data, size_t size);

// Writes the journal whole: a new file beside it, flushed, renamed into place.
bool patch_write_journal(const patch_journal_t& journal);
enum class patch_journal_read_t { none, read, damaged };
// Reads the installation's journal. damaged (reported): not a regular file, not a journal,
// or naming a file the patch does not carry or another configuration folder; nothing is
// touched then.
patch_journal_read_t patch_read_journal(const std::string& folder, const std::string& config_folder,
                                        const patch_file_t* files, size_t count, patch_journal_t* out);

// Takes an update going forward on from wherever it stopped: each file's old one set aside
// and its staged one renamed over it (a file whose staged one is gone is in place), then the
// older configuration backup set aside and the configuration kept as "config.cfg.old", never
// over a file of that name: a configuration the game wrote after it was kept stays in use
// beside it. False (reported) at the first step that fails.
bool patch_complete(const patch_journal_t& journal);
// Records in the journal that the update is undone from now on, before its first step back.
// False (reported) when the journal cannot be written: it then still goes forward, and
// nothing may be undone.
bool patch_turn_back(patch_journal_t* journal);
// Takes an update that is being undone back from wherever it stopped: a configuration the
// game wrote after the player's was kept moved beside under a free "config.cfg.during-update"
// name, then the player's configuration and its older backup renamed back, each only into an
// empty place (nothing is renamed over a file); then each file's old one renamed back over
// the new one, and only then its staged one removed (a new file without an old one removed);
// a file with neither a staged nor a set-aside one is back already. False (reported) when a step
// fails; the journal is then kept and the next start goes on undoing.
bool patch_roll_back(const patch_journal_t& journal);
// Ends a completed or rolled-back update: the journal is removed, then the old files set
// aside and the older configuration backup.
void patch_finish(const patch_journal_t& journal);
// Removes what an update that stopped before its journal left: staged files of the carried
// targets and of the journal. A file set aside whose original is missing goes back instead.
void patch_sweep_strays(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                        size_t count);

}  // namespace morva
