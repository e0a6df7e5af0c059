// patch installer window: the dialog that finds the installation and patches it when asked
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch/patch_core.h"

namespace plat {
struct dialog_t;
}

namespace morva {

struct patch_setup_t {
    const patch_file_t* files = nullptr;  // PATCH_FILE_COUNT of them
    const uint16_t* expected = nullptr;   // the host builds this patch upgrades
    size_t expected_count = 0;
    const char* game_name = "";           // the game's home folder name
    const uint8_t* picture_png = nullptr; // picture 300
    size_t picture_size = 0;
    const uint8_t* icon_png = nullptr;    // icon 200
    size_t icon_size = 0;
    // Called once the window shows each file's progress while it installs (tests look at
    // the window then); may be null.
    void (*progress_shown)(void* user, plat::dialog_t& dialog) = nullptr;
    void* progress_user = nullptr;
};

// How a run ended: the message it ended with (its text's number; running: another
// installer holds the installation; up_to_date: it already holds the carried files), or Exit.
enum class patch_outcome_t {
    exit,
    not_found = 504,
    failed = 505,
    done = 506,
    wrong_build = 508,
    running = 509,
    up_to_date = 510
};

// Shows the patch window until it is closed, holding the installation's lock from its
// lookup on; while another installer holds it, the run says so and ends. An update
// interrupted before is finished (or undone) first, when the window opens; the run then
// ends with the message of how it ended.
patch_outcome_t patch_run(const patch_setup_t& setup);

}  // namespace morva
