// game commands: quitting, pausing, the time scale, video mode and render path, saving, cheats, profiler and screenshots
#include <cstdlib>
#include <cstring>

#include "game/commands/cheat_words.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/resource_server.h"
#include "game/management/save_files.h"
#include "game/screens/screenshot.h"
#include "host_api/host_api_binder.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

// Carries out game commands as methods of the game process, reached through game_cmd_dispatch.
// Each handler finishes in one call with CMD_DONE or CMD_FAILED, so none asks to be called again.
// They work on state kept in the process, such as the suspend counters, the time scale, the video
// mode and the render path. Changing the mode or path takes the graphics or effects down first,
// brings them up again and then re-caches the interface.
constexpr const char* GAME_CTRL = "game_ctrl";
constexpr const char* MENU_CTRL = "menu_ctrl";
// The lower limit is above zero, so warp can slow time but not stop it; stopping is the job of
// cmd_pause.
constexpr double WARP_MIN = 0.0001;
constexpr double WARP_MAX = 60.0;


}  // namespace

int32_t game_proc_t::cmd_quit(const cmd_fn_param_t&)
{
    process_terminate_all();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_pause(const cmd_fn_param_t&)
{
    // Pausing adds one to each counter instead of setting it, so a suspension held for another
    // reason survives: a counter at 1 goes to 2 and returns to 1.
    if (!paused) {
        ++update_suspend;
        ++physics_suspend;
        ++visibility_suspend;
    } else {
        // The counters are unsigned, so taking one from 0 would wrap to 4294967295 and leave the
        // game suspended.
        for (uint32_t* count : {&update_suspend, &physics_suspend, &visibility_suspend})
            if (*count)
                --*count;
    }
    paused = paused ? 0 : 1;
    return CMD_DONE;
}

int32_t game_proc_t::cmd_warp(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        message("Warp is:  %0.02f", double(time_scale));
        return CMD_DONE;
    }
    // strtod reads as far as it can: "2.5x" gives 2.5, while "abc" gives 0, which is then raised
    // to 0.0001. A scale of 100 is cut to 60.
    double scale = strtod(param.args[1].c_str(), nullptr);
    // Written so that a text that is no number at all also ends at the smallest scale.
    if (!(scale >= WARP_MIN))
        scale = WARP_MIN;
    if (scale > WARP_MAX)
        scale = WARP_MAX;
    time_scale = float(scale);
    return CMD_DONE;
}

int32_t game_proc_t::cmd_g_mode(const cmd_fn_param_t& param)
{
    // Five words are the command and its four mode parts; the last part counts as set only when it
    // is exactly "1".
    if (param.args.count() != 5) {
        error("Unable to change mode - not enough params.");
        return CMD_FAILED;
    }
    gfx_mode_t wanted;
    wanted.parse(param.args[1].c_str(), param.args[2].c_str(), param.args[3].c_str(),
                 strcmp(param.args[4].c_str(), "1") == 0);
    // Copied before the switch, so the way back does not depend on what the attempt does to mode.
    const gfx_mode_t kept = mode;
    freeze_gfx2();
    if (!thaw_gfx2(wanted)) {
        error("Failed to switch\tvideo mode.");
        if (!thaw_gfx2(kept)) {
            error("Failed to switch\tback to\tprevious video mode.");
            stop_without_graphics();
        }
    }
    ui::recache();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_g_path(const cmd_fn_param_t& param)
{
    if (param.args.count() != 2) {
        error("Unable to change path - not enough parameters - usage: g_path path");
        return CMD_FAILED;
    }
    // The effects must be shut down with the path they were started with, so this comes before
    // render_path changes.
    common_shutdown_effects(context, render_path);
    game_vars::r_path.set(param.args[1].c_str());
    // The cvar is set first because select_render_path is passed only the device, not the new
    // path. Without a device the path becomes 0.
    render_path = device ? select_render_path(device) : 0;
    common_init_effects(context, render_path);
    ui::recache();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_g_ui_recache(const cmd_fn_param_t&)
{
    ui::recache();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_profiler(const cmd_fn_param_t&)
{
    ui::window_u* window = profiler_window.get();
    if (!window)
        return CMD_FAILED;
    if (window->is_visible())
        ui::whide(window);
    else
        ui::wshow(window, 0);
    return CMD_DONE;
}

int32_t game_proc_t::cmd_save(const cmd_fn_param_t& param)
{
    controller_u* world = current_controller;
    // A controller that also answers to the menu's name is turned away, even if it counts as a
    // game controller.
    if (!world || !world->is_alive() || !unit_is_a(world, GAME_CTRL) || unit_is_a(world, MENU_CTRL))
        return CMD_FAILED;
    int32_t number = SAVE_FIRST_FREE;
    if (!parse_save_number(param.args.count() > 1 ? param.args[1].c_str() : nullptr, &number))
        return CMD_FAILED;
    // Only the game controller class itself (or a class of it) can save; a stand-in of
    // another class under its name cannot.
    for (const unit_descriptor_t* d = world->get_descriptor(); d; d = d->parent)
        if (d == &game_ctrl_u::unit_descriptor)
            return static_cast<game_ctrl_u*>(world)->save_game(string::EMPTY, number) ? CMD_DONE : CMD_FAILED;
    // Reached when the climb through the parent descriptors ends without meeting game_ctrl_u.
    error("This world cannot be saved.");
    return CMD_FAILED;
}

int32_t game_proc_t::cmd_cheat(const cmd_fn_param_t& param)
{
    // run_cheat_words makes the same test, but making it here first means that with cheats off the
    // answer is CMD_DONE even when no game is running.
    if (game_vars::g_developer.get_text()[0] != '1')
        return CMD_DONE;
    controller_u* world = controller.get();
    game_ctrl_u* game =
        world && unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor)
            ? static_cast<game_ctrl_u*>(world)
            : nullptr;
    if (param.args.count() < 2 || !game || !game->get_player_actor())
        return CMD_FAILED;
    const resource_server_u* server = game->resource_server.get();
    // Without a resource server the cargo list is null and test_cargo checks nothing, while the
    // other words still work.
    return run_cheat_words(param, game->economy.get(), server ? &server->cargoes : nullptr, game->get_player_actor());
}

int32_t game_proc_t::cmd_screenshot(const cmd_fn_param_t&)
{
    // The host hands the next finished frame to the writer.
    gfx_screen_capture(screenshot_captured);
    return CMD_DONE;
}

}  // namespace morva
