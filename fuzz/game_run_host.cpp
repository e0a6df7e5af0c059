// fuzzing host for targets that run the world: the game host with a game process, careers restored into a game controller from save folders and run frame by frame
#include "fuzz/game_run_host.h"

#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_host.h"
#include "fuzz/game_fuzz_host.h"
#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_exports.h"
#include "morvane/inp_host.h"
#include "mvcore/units/unit_system.h"

using namespace morva;

namespace {

// The game's frame: 60 a second, as its physics steps; the view follows the truck every
// half second.
constexpr double FRAME = 1.0 / 60.0;
constexpr unsigned VIEW_FRAMES = 30;
// Play begins after this much of the start countdown.
constexpr float COUNTDOWN = 0.05f;

struct run_host_t {
    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<game_ctrl_u> game;
    std::string easy_economy;
};

run_host_t* g_run = nullptr;

// At exit, before the game and the host go down: the controller, then the game process and
// the input tables.
void stop_run()
{
    if (!g_run)
        return;
    game_run_end();
    g_run->process->release_substance_groups();
    g_run->process.reset();
    inp_teardown();
    delete g_run;
    g_run = nullptr;
}

// The impulses of one frame of a driving script: a held key's value 1, a press activated
// in its frame (the actor takes it once), every other impulse cleared, as the input
// process's frame leaves them.
void set_keys(std::span<const game_run_key_t> keys, unsigned frame)
{
    inp_reset_impulses();
    for (const game_run_key_t& key : keys) {
        inp_impulse_t* impulse = _inp_get_impulse_code(key.impulse);
        if (!impulse)
            continue;
        if (key.press && frame == key.from)
            impulse->activated = 1;
        else if (!key.press && frame >= key.from && frame < key.to)
            impulse->value = 1.0f;
    }
}

}  // namespace

void game_run_start()
{
    if (g_run)
        return;
    game_fuzz_start();
    g_run = new run_host_t;
    inp_setup();
    g_run->process = std::make_unique<game_proc_t>();
    g_run->process->last_delta = FRAME;
    g_run->process->load_substance_groups();
    g_run->process->load_world_units();
    g_run->easy_economy = game_fuzz_read("/def/economy/initial_saves/easy/game.vkt");
    // Handlers run last first: this one before the host's.
    atexit(stop_run);
}

void game_run_write_save(const std::string& name, const std::string& map_path, const std::string& economy)
{
    const std::string folder = "save/" + name;
    const std::string info = "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n map_path: \"" + map_path +
                             "\"\n economy_path: \"/" + folder + "/game.vkt\"\n time: 480\n file_time: 0\n}\n}\n";
    fuzz_host_write(folder + "/info.vkt", reinterpret_cast<const uint8_t*>(info.data()), info.size());
    fuzz_host_write(folder + "/game.vkt", reinterpret_cast<const uint8_t*>(economy.data()), economy.size());
}

game_ctrl_u* game_run_restore(const std::string& folder, const std::string& map_override)
{
    game_run_start();
    game_run_end();
    unit_system_t* system = unit_system_t::get_default();
    if (!system || !g_run->game.set(system->create_unit(game_ctrl_u::unit_descriptor)) || !g_run->game)
        return nullptr;
    game_ctrl_u* game = g_run->game.get();
    if (!game->restore_game(string(map_override.c_str()), string(folder.c_str()), string::EMPTY, string("Fuzz")))
        return nullptr;
    game->start_countdown = COUNTDOWN;
    // Every static item builds its segment, as the view reaching it would: the roads join
    // traffic, which spawns on them far from the truck.
    for (unsigned i = 0; i < game->items.count(); ++i)
        if (kdop_item_u* item = game->items.get(i); item && item->get_tree_index() == 0)
            item->create_segment();
    return game;
}

void game_run_frames(game_ctrl_u& game, unsigned frames, std::span<const game_run_key_t> keys)
{
    g_run->process->last_delta = FRAME;
    for (unsigned i = 0; i < frames; ++i) {
        set_keys(keys, i);
        game.pre_update();
        game.update();
        if ((i + 1) % VIEW_FRAMES != 0)
            continue;
        if (const game_actor_u* held = game.actor.get())
            if (physics_vehicle_4wheel_u* truck = held->live_truck())
                game.prime_visibility(truck->get_placement().position);
    }
    // A press the game did not take is not left for the next input.
    inp_reset_impulses();
}

void game_run_end()
{
    if (!g_run)
        return;
    g_run->game.clear();
    unit_system_t::clean_garbage();
    fuzz_host_free_all();
}

const std::string& game_run_easy_economy()
{
    game_run_start();
    return g_run->easy_economy;
}
