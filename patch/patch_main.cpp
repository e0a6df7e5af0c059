// patch installer program: the embedded files handed to the patch window
#include <cstdint>
#include <vector>

#include "patch/patch_window.h"

// From the generated payload: start and end of each carried file, then the picture and icon.
extern "C" const uint8_t* const patch_payload_table[2 * (morva::PATCH_FILE_COUNT + 2)];

int main()
{
    using namespace morva;
    patch_file_t files[PATCH_FILE_COUNT];
    for (int i = 0; i < PATCH_FILE_COUNT; ++i)
        files[i] = {patch_targets[i], patch_payload_table[2 * i],
                    static_cast<size_t>(patch_payload_table[2 * i + 1] - patch_payload_table[2 * i])};
    const std::vector<uint16_t> expected = {MORVA_PATCH_FROM_CRC};
    patch_setup_t setup;
    setup.files = files;
    setup.expected = expected.data();
    setup.expected_count = expected.size();
    setup.game_name = MORVA_GAME_NAME;
    const uint8_t* const* art = patch_payload_table + 2 * PATCH_FILE_COUNT;
    setup.picture_png = art[0];
    setup.picture_size = static_cast<size_t>(art[1] - art[0]);
    setup.icon_png = art[2];
    setup.icon_size = static_cast<size_t>(art[3] - art[2]);
    const patch_outcome_t outcome = patch_run(setup);
    return outcome == patch_outcome_t::done || outcome == patch_outcome_t::up_to_date ? 0 : 1;
}
