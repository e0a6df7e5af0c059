// game cvars: the game's console variables, their change callbacks and the speed unit they set
#pragma once
#include <cstdint>

#include "mvshared/cvar/cvar.h"

namespace morva {

class bindery_t;

// Miles per kilometre while "g_mph" is not 0, else 1.0; speeds shown to the player are
// multiplied by it.
extern float speed_unit_factor;
constexpr float MILES_PER_KILOMETRE = 0.6213712f;

// The records, named as the cvars are (in their own namespace, apart from the engine's).
namespace game_vars {
extern cvar_t r_driver, r_device, r_mode, r_fullscreen, r_path, r_gamma;
extern cvar_t g_fps, g_texture_usage_stats, g_colbox, g_lang, g_flyspeed, g_atrans, g_points, g_show_map, g_mph,
    g_reflection, g_quality, g_clock_24, g_subtitles;
extern cvar_t g_joy_axis_steer, g_joy_axis_steer_dz, g_joy_axis_steer_sens, g_joy_axis_combine, g_joy_axis_ff,
    g_joy_axis_throttle, g_joy_axis_throttle_dz, g_joy_ff_gain, g_joy_axis_brake, g_joy_axis_brake_dz,
    g_steering_func_param;
extern cvar_t g_web_page_1, g_web_page_2;
extern cvar_t g_developer, g_console, g_minicon, p_profile_draws;
}  // namespace game_vars

// The speed unit follows the whole-number value of the text. Accepts every value.
bool on_g_mph_changed(cvar_t* cvar, const char* text);
// The physics scene's debug drawing follows the value while a game runs. Accepts every value.
bool on_g_colbox_changed(cvar_t* cvar, const char* text);
// A new language: its table is loaded and the interface re-caches its texts. A language
// that is not one plain folder name is refused.
bool on_g_lang_changed(cvar_t* cvar, const char* text);

// The 31 cvars from "r_driver" to "g_developer", in their order, then the two web pages.
void register_game_cvars(bindery_t& bindery);
// "g_console", "g_minicon" and the console's handler class.
void register_console_bindings(bindery_t& bindery);

// The integer value (base from its prefix) of the cvar of that name; 0 when there is none.
int32_t cvar_get_int(const char* name);

}  // namespace morva
