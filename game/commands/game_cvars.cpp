// game cvars: the records with their kinds and defaults, the change callbacks and their registration in order
#include "game/commands/game_cvars.h"

#include <cstdlib>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/module/game_localisation.h"
#include "game/physics/physics_scene.h"
#include "game/ui/menus/console_hdl.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

float speed_unit_factor = 1.0f;

namespace game_vars {

cvar_t r_driver = {"r_driver", "ogldrv", CVAR_TEXT, nullptr, 1, 0};
cvar_t r_device = {"r_device", "ogldrv", CVAR_TEXT, nullptr, 1, 0};
cvar_t r_mode = {"r_mode", "1024x768x32x0", CVAR_TEXT, nullptr, 1, 0};
cvar_t r_fullscreen = {"r_fullscreen", "1", CVAR_INT, nullptr, 1, 0};
cvar_t r_path = {"r_path", "5", CVAR_INT, nullptr, 1, 0};
cvar_t r_gamma = {"r_gamma", "1.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_fps = {"g_fps", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_texture_usage_stats = {"g_texture_usage_stats", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_colbox = {"g_colbox", "0", CVAR_INT, on_g_colbox_changed, 1, 0};
cvar_t g_lang = {"g_lang", "en", CVAR_TEXT, on_g_lang_changed, 1, 0};
cvar_t g_flyspeed = {"g_flyspeed", "0.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_atrans = {"g_atrans", "1", CVAR_INT, nullptr, 1, 0};
cvar_t g_points = {"g_points", "0.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_show_map = {"g_show_map", "1", CVAR_INT, nullptr, 1, 0};
cvar_t g_mph = {"g_mph", "1", CVAR_INT, on_g_mph_changed, 1, 0};
cvar_t g_reflection = {"g_reflection", "1", CVAR_INT, nullptr, 1, 0};
cvar_t g_quality = {"g_quality", "2", CVAR_INT, nullptr, 1, 0};
cvar_t g_clock_24 = {"g_clock_24", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_subtitles = {"g_subtitles", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_steer = {"g_joy_axis_steer", "7", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_steer_dz = {"g_joy_axis_steer_dz", "0.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_joy_axis_steer_sens = {"g_joy_axis_steer_sens", "0.6", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_joy_axis_combine = {"g_joy_axis_combine", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_ff = {"g_joy_axis_ff", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_throttle = {"g_joy_axis_throttle", "7", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_throttle_dz = {"g_joy_axis_throttle_dz", "0.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_joy_ff_gain = {"g_joy_ff_gain", "1.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_joy_axis_brake = {"g_joy_axis_brake", "7", CVAR_INT, nullptr, 1, 0};
cvar_t g_joy_axis_brake_dz = {"g_joy_axis_brake_dz", "0.0", CVAR_FLOAT, nullptr, 1, 0};
cvar_t g_steering_func_param = {"g_steering_func_param", "0.0", CVAR_FLOAT, nullptr, 1, 0};
// The web pages the menus' two page buttons open; none is built in.
cvar_t g_web_page_1 = {"g_web_page_1", "", CVAR_TEXT, nullptr, 1, 0};
cvar_t g_web_page_2 = {"g_web_page_2", "", CVAR_TEXT, nullptr, 1, 0};
cvar_t g_developer = {"g_developer", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_console = {"g_console", "0", CVAR_INT, nullptr, 1, 0};
cvar_t g_minicon = {"g_minicon", "0", CVAR_INT, nullptr, 1, 0};
// Registered with the profile units; never written to the configuration file.
cvar_t p_profile_draws = {"p_profile_draws", "0", CVAR_INT, nullptr, 0, 0};

}  // namespace game_vars

namespace {

using namespace game_vars;

cvar_t* const game_cvars[] = {
    &r_driver, &r_device, &r_mode, &r_fullscreen, &r_path, &r_gamma, &g_fps, &g_texture_usage_stats, &g_colbox,
    &g_lang, &g_flyspeed, &g_atrans, &g_points, &g_show_map, &g_mph, &g_reflection, &g_quality, &g_clock_24,
    &g_subtitles, &g_joy_axis_steer, &g_joy_axis_steer_dz, &g_joy_axis_steer_sens, &g_joy_axis_combine,
    &g_joy_axis_ff, &g_joy_axis_throttle, &g_joy_axis_throttle_dz, &g_joy_ff_gain, &g_joy_axis_brake,
    &g_joy_axis_brake_dz, &g_steering_func_param, &g_developer,
};
static_assert(sizeof game_cvars / sizeof game_cvars[0] == 31, "the game's own cvars from r_driver to g_developer");

long whole_number(const char* text)
{
    return text ? strtol(text, nullptr, 0) : 0;
}

// The factor of the speeds shown for a value of "g_mph".
float speed_unit_of(const char* text)
{
    return whole_number(text) != 0 ? MILES_PER_KILOMETRE : 1.0f;
}

// The physics scene of the game controller on show, or null.
physics_scene_t* game_physics_scene()
{
    game_proc_t* process = game_proc_t::get();
    controller_u* world = process ? process->controller.get() : nullptr;
    if (!world || !unit_is_a(world, "game_ctrl") ||
        !unit_system_t::inherits_from(world->get_descriptor(), &base_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<base_ctrl_u*>(world)->physics_scene;
}

}  // namespace

// The display of the player's actor while a game controller runs one, else null.
static game_hud_t* running_game_hud()
{
    game_ctrl_u* ctrl = running_game_ctrl();
    game_actor_u* player = ctrl ? ctrl->actor.get() : nullptr;
    return player ? player->get_hud() : nullptr;
}

bool on_g_mph_changed(cvar_t*, const char* text)
{
    speed_unit_factor = speed_unit_of(text);
    // The player's display shows the new unit (the cvar takes the text after this).
    if (game_hud_t* hud = running_game_hud())
        hud->update_speed_units(whole_number(text) != 0 ? 1 : 0);
    return true;
}

bool on_g_colbox_changed(cvar_t*, const char* text)
{
    // Without a scene the value waits in the cvar: the controller's physics set-up reads
    // it when it makes its scene.
    if (physics_scene_t* scene = game_physics_scene())
        scene->set_draw_mode(whole_number(text) != 0 ? 1 : 0);
    return true;
}

bool on_g_lang_changed(cvar_t*, const char* text)
{
    if (!is_plain_path_component(text)) {
        error("[game] Refusing the language '%s': a language is one plain folder name.", text ? text : "");
        return false;
    }
    release_localisation();
    load_localisation(text);
    // Queued for the game process, which runs it in its frame; before the process exists
    // there is no interface to re-cache.
    if (game_proc_t::get() && _cmd_execute)
        _cmd_execute(string("g_ui_recache"), CMD_IMMEDIATE);
    // The player's display reloads its voice messages for the language.
    if (game_hud_t* hud = running_game_hud())
        hud->reload_voice_overs(text ? text : "");
    return true;
}

void register_game_cvars(bindery_t& bindery)
{
    for (cvar_t* cvar : game_cvars)
        bindery.update_cvar(*cvar);
    bindery.update_cvar(g_web_page_1);
    bindery.update_cvar(g_web_page_2);
    // Registration copies a cvar's default into it without running its change callback (a
    // start without a configuration file): the factor follows the value "g_mph" now holds,
    // so that the needles count in the unit the display names.
    if (bindery.cvar_action == BINDERY_DO_REGISTER)
        speed_unit_factor = speed_unit_of(g_mph.get_text());
}

void register_console_bindings(bindery_t& bindery)
{
    bindery.update_cvar(g_console);
    bindery.update_cvar(g_minicon);
    bindery.update_unit(ui::consolehdl_u::unit_descriptor, nullptr);
}

int32_t cvar_get_int(const char* name)
{
    cvar_t* cvar = cvar_get && name ? cvar_get(name) : nullptr;
    return cvar ? cvar->get_int() : 0;
}

}  // namespace morva
