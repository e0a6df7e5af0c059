// fuzzing target: a save folder's economy file (game.vkt), its career restored on the sample map and run, its driving logs drawn as the driver page draws them and the career written back
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run_host.h"
#include "game/control/game_ctrl.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_file.h"
#include "game/economy/pages/driver_page.h"

using namespace morva;

namespace {

// Two seconds of play.
constexpr unsigned FRAMES = 120;
const char* const SAVE = "fz";

// Every day of the log drawn as the driver page draws it.
void draw_logs(const owner_array_t<driving_log_u>& pages, uint32_t hour)
{
    string_dyn_t<> header, grid, totals;
    for (unsigned i = 0; i < pages.count(); ++i)
        ui::driving_log_texts(pages.get(i), hour, (i & 1) != 0, &header, &grid, &totals);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game_run_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game_run_write_save(SAVE, "/map/sample.mbd", fuzz_text(data, size));
    game_ctrl_u* game = game_run_restore(std::string("/save/") + SAVE, std::string());
    if (game)
        game_run_frames(*game, FRAMES);
    if (economy_u* career = game ? game->economy.get() : nullptr) {
        if (player_u* player = career->player.get()) {
            draw_logs(player->driving_log, career->hour());
            for (unsigned i = 0; i < player->drivers.count(); ++i)
                if (const driver_u* driver = player->drivers.get(i))
                    draw_logs(driver->driving_log, career->hour());
        }
        save_economy_file(career, string("/save/fz/written.vkt"));
    }
    game_run_end();
    return 0;
}
