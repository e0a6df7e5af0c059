// patch installer core: finding the installation, checking its host program and replacing the carried files
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {

// The installer's texts.
constexpr const char* PATCH_TITLE = "Queslan";
constexpr const char* PATCH_SETTINGS_FOLDER = "Pubmark";
constexpr const char* PATCH_SETTINGS_NAME = "Queslan";
constexpr const char* PATCH_TEXT_CORRUPTED = "Corrupted instalation. Reinstall application from original CD.";
constexpr const char* PATCH_TEXT_FAILED = "Queslan patch failed.";
constexpr const char* PATCH_TEXT_DONE = "Queslan was successfuly upgraded to version 1.02.";
constexpr const char* PATCH_TEXT_VERSION = "Version 1.02. Only for retail version.";
constexpr const char* PATCH_TEXT_WRONG_BUILD = "Queslan patch failed.\nIncorrect game executables.";
constexpr const char* PATCH_TEXT_RUNNING = "Queslan patch is already running.";
constexpr const char* PATCH_TEXT_UP_TO_DATE = "Queslan is already up to date (version 1.02).";

// The carried files, in the order they are written, by their names in the installation.
constexpr int PATCH_FILE_COUNT = 13;
extern const char* const patch_targets[PATCH_FILE_COUNT];

// The largest host program the build check reads; a real one is a few megabytes.
constexpr size_t PATCH_HOST_MAX = size_t(64) << 20;

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final exclusive-or).
uint16_t patch_crc16(const uint8_t* data, size_t size);
// The CRC of a whole regular file (a link to one is followed) of at most PATCH_HOST_MAX
// bytes; false (reported) when something else stands there, it is larger, or it cannot be
// read. A FIFO is never waited on.
bool patch_file_crc16(const char* path, uint16_t* crc);

// The installation folder from a "TargetPath" value: it must be absolute; the part up to
// and including its last "/" must be an existing folder. The folder ends with "/".
bool patch_installation_folder(const std::string& target_path, std::string* folder);
// Looks "TargetPath" up in the system settings file and then the user's; a system file
// without it ends the lookup. False when the installation is not found.
bool patch_find_installation(std::string* folder);

// The game's configuration folder in the user's documents folder, made when missing and
// ending with "/"; false when there is none.
bool patch_config_folder(const char* game_name, std::string* folder);

// True when the installation's host program has one of the expected CRCs.
bool patch_check_host(const std::string& folder, const uint16_t* expected, size_t count);

struct patch_file_t {
    const char* target;  // name inside the installation folder
    const uint8_t* data;
    size_t size;
};
using patch_progress_t = void (*)(void* user, int staged);

// True when every carried file is in the installation already, as a regular file (not a
// link) with exactly the carried content: the update has been made. A FIFO is never waited
// on, and a file of another size is not read.
bool patch_installation_current(const std::string& folder, const patch_file_t* files, size_t count);

// Stages every file beside its target (progress once per staged file) with the old file's
// permission bits and, as root, its owner; then writes the update's journal, puts the staged
// files in place and last keeps the configuration file as "config.cfg.old" (an older one of
// that name waits aside and goes only when the update has ended). On any failure the
// journal first records that the update is undone, then the installation and the
// configuration are put back as they were and nothing staged stays. An update interrupted
// on the way is finished or undone by patch_resume on the next start; while its journal is
// there no other update starts. The configuration stays in place until the update's last
// rename, and no step renames over a configuration the game wrote meanwhile.
bool patch_install(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                   size_t count, patch_progress_t progress, void* user);

// The renames of an update go through this function (the system's rename when null), so
// that tests can stop or fail an update at any one of them.
using patch_rename_fn_t = int (*)(const char* from, const char* to);
void patch_set_rename(patch_rename_fn_t rename);

// What the look for an interrupted update found and did.
enum class patch_resume_t { none, completed, rolled_back, failed };

// Run on start before anything else, while holding the installation's lock. An update
// interrupted after its journal was written goes on the way the journal says: one going
// forward is finished, or undone when it cannot be finished; one that was being undone is
// undone. Its host program may then already be the one this patch carries as well as an
// expected build. The files left by an update that stopped before its journal are removed.
// none: there was no journal. failed (reported): the journal is damaged or another user's,
// the host is neither build, or the undoing failed or could not be recorded; the
// installation is then left as it is.
patch_resume_t patch_resume(const std::string& folder, const std::string& config_folder, const patch_file_t* files,
                            size_t count, const uint16_t* expected, size_t expected_count);

}  // namespace morva
