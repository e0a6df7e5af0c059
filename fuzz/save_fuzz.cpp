// fuzzing target: a save folder's economy file (game.vkt), its career restored on the sample map and driven on the player's keys, its driving logs drawn as the driver page draws them and the career written back
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/game_run_host.h"
#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_file.h"
#include "game/economy/pages/driver_page.h"

using namespace morva;

namespace {

// 3.5 seconds of play on the player's keys, so that what a save holds for driving (engine,
// gearbox, brakes, tyres, wear, fuel) reaches the physics: the engine started (it runs
// after 1.25 s), meanwhile the wheel turned at a stand and the parking brake released and
// set again; then throttle against the parking brake until it is released, the wheel
// turned left and right, the brake to a stop, reverse (the brake key held again at a stop)
// with the wheel turned, the throttle key braking the reverse and the parking brake set.
constexpr unsigned FRAMES = 210;
constexpr game_run_key_t DRIVE[] = {
    {IMPULSE_START_ENGINE, true, 0, 0},
    {IMPULSE_PARKING_BRAKE, true, 8, 0},
    {IMPULSE_LEFT, false, 20, 50},
    {IMPULSE_PARKING_BRAKE, true, 30, 0},
    {IMPULSE_FORWARD, false, 76, 130},
    {IMPULSE_PARKING_BRAKE, true, 86, 0},
    {IMPULSE_LEFT, false, 90, 110},
    {IMPULSE_RIGHT, false, 110, 130},
    {IMPULSE_BACKWARD, false, 130, 160},
    {IMPULSE_BACKWARD, false, 164, 195},
    {IMPULSE_RIGHT, false, 168, 195},
    {IMPULSE_FORWARD, false, 195, 210},
    {IMPULSE_PARKING_BRAKE, true, 204, 0},
};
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
        game_run_frames(*game, FRAMES, DRIVE);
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
