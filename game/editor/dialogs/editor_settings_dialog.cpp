// editor settings dialog: "Editor Settings", the editor's background, time of day, weather and the sun profiles' lighting
#include "game/editor/dialogs/editor_settings_dialog.h"

#include <cstdio>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_map_mount.h"
#include "game/scene/environment.h"
#include "mvcore/strings/string.h"
#include "platform/dialog/dialog.h"

namespace morva {

namespace {

// Shows and edits the lighting of the current editor's environment while the dialog stays open.
// The handlers fetch the editor and environment afresh, and a missing one makes them do nothing.
// The combo holds indices into the environment's profiles, and the profile handlers go through
// selected_profile to turn the choice into a valid index. Filling the list picks the profile for
// the editor's hour and then shows its values, so that hour has to be set first. Edits go straight
// into the profile or editor, and closing stores just the map check box.
constexpr int ID_PROFILE = 1020, ID_SHOW_MAP = 1130, ID_NICE = 1090, ID_BAD = 1091;
constexpr int ID_FOG_NICE = 1000, ID_SKY_NICE = 1001, ID_FOG_BAD = 1002, ID_SKY_BAD = 1003;
constexpr int ID_BACKGROUND = 1050, ID_RELOAD = 1051, ID_SAVE = 1052;
constexpr uint32_t MINUTES_PER_DAY = 1440, MINUTES_PER_HOUR = 60;
// The alpha byte. The chooser hands colours back with it set, while profile colours are written
// with it cleared.
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr const char* SAVE_FAILED = "The sun data could not be saved.";

// The profile colour buttons: the weather variant, whether the time of day is applied
// again afterwards, and the colour's accessors.
struct colour_button_t {
    int id;
    uint32_t variant;
    bool apply;
    uint32_t (environment_u::*get)(uint32_t, uint32_t) const;
    void (environment_u::*set)(uint32_t, uint32_t, uint32_t);
};
// Variant 0 is nice weather and 1 is bad. The ids must match the buttons of template 111, because
// on_button finds its row by id alone.
const colour_button_t colour_buttons[] = {
    {1053, 0, true, &environment_u::get_profile_diffuse, &environment_u::set_profile_diffuse},
    {1054, 0, true, &environment_u::get_profile_ambient, &environment_u::set_profile_ambient},
    {1057, 0, true, &environment_u::get_profile_specular, &environment_u::set_profile_specular},
    {1058, 1, true, &environment_u::get_profile_diffuse, &environment_u::set_profile_diffuse},
    {1059, 1, true, &environment_u::get_profile_ambient, &environment_u::set_profile_ambient},
    {1060, 1, true, &environment_u::get_profile_specular, &environment_u::set_profile_specular},
    {1055, 0, false, &environment_u::get_profile_fog_color, &environment_u::set_profile_fog_color},
    {1056, 1, false, &environment_u::get_profile_fog_color, &environment_u::set_profile_fog_color},
};

environment_u* environment()
{
    edit_ctrl_u* editor = edit_ctrl_current();
    return editor ? editor->environment.get() : nullptr;
}

// A null unit is accepted because show_profile passes the result of sky_texture straight in; the
// name then stays as constructed.
std::string unit_label(const unit_base_t* unit)
{
    string_dyn_t<> name;
    if (unit)
        unit->get_name(&name);
    return name.c_str();
}

}  // namespace

int32_t editor_profile_covering(const environment_u& environment, uint32_t hour)
{
    for (unsigned i = 0; i < environment.profiles.count(); ++i) {
        const sun_profile_u* p = environment.profiles.get(i);
        if (!p)
            continue;
        // Both end hours count. From 6 to 9 gives 4 hours; from 22 to 4 runs past midnight and
        // gives 4 + 25 - 22 = 7.
        const uint32_t span = p->end_hour >= p->start_hour ? p->end_hour - p->start_hour + 1
                                                            : p->end_hour + 25 - p->start_hour;
        // Hours since the start, counted round the clock; the day added first keeps the unsigned
        // difference from wrapping. With 22 to 4, hour 2 gives 4, below 7 and covered, while hour
        // 5 gives 7 and is not.
        if ((hour + HOURS_PER_DAY - p->start_hour % HOURS_PER_DAY) % HOURS_PER_DAY < span)
            return int32_t(i);
    }
    return -1;
}

// True also guarantees that an environment exists and the index is in range, so callers use both
// unchecked. Null profiles are never listed, which is why callers don't test for one either.
bool editor_settings_dialog_t::selected_profile(uint32_t* profile)
{
    const environment_u* env = environment();
    return env && combo_get(ID_PROFILE, profile) && *profile < env->profiles.count();
}

void editor_settings_dialog_t::fill_profiles()
{
    combo_clear(ID_PROFILE);
    edit_ctrl_u* editor = edit_ctrl_current();
    const environment_u* env = environment();
    if (!editor || !env)
        return;
    for (unsigned i = 0; i < env->profiles.count(); ++i) {
        const sun_profile_u* p = env->profiles.get(i);
        if (!p)
            continue;
        char hours[48];
        std::snprintf(hours, sizeof hours, " from %u to %u", p->start_hour, p->end_hour);
        // The entry carries the profile's index, not its place in the list, as the two differ once
        // a null profile has been skipped.
        combo_add(ID_PROFILE, (unit_label(p) + hours).c_str(), i);
    }
    const int32_t covering = editor_profile_covering(*env, editor->hour);
    if (covering >= 0)
        combo_select(ID_PROFILE, uint32_t(covering));
    show_profile();
}

void editor_settings_dialog_t::on_init()
{
    edit_ctrl_u* editor = edit_ctrl_current();
    const environment_u* env = environment();
    if (!editor)
        return;
    // Must come before fill_profiles, which selects by this hour. A time of 1500 minutes wraps to
    // 60 and gives hour 1.
    if (env)
        editor->hour = (env->get_time_of_day() % MINUTES_PER_DAY) / MINUTES_PER_HOUR;
    fill_profiles();
    set_check(ID_SHOW_MAP, editor->show_map_setting != 0);
    const bool nice = !env || env->weather_variant == 0;
    set_check(ID_NICE, nice);
    set_check(ID_BAD, !nice);
}

void editor_settings_dialog_t::show_profile()
{
    uint32_t profile = 0;
    if (!selected_profile(&profile))
        return;
    const sun_profile_u* p = environment()->profiles.get(profile);
    const int fog_ids[2] = {ID_FOG_NICE, ID_FOG_BAD}, sky_ids[2] = {ID_SKY_NICE, ID_SKY_BAD};
    // The id arrays hold two entries, so WEATHER_VARIANTS may not exceed 2 without extending them.
    for (unsigned variant = 0; variant < WEATHER_VARIANTS; ++variant) {
        if (variant < p->fog_density.count())
            set_float(fog_ids[variant], p->fog_density[variant]);
        set_text(sky_ids[variant], unit_label(p->sky_texture(variant)).c_str());
    }
}

void editor_settings_dialog_t::on_select_end(int id)
{
    uint32_t profile = 0;
    edit_ctrl_u* editor = edit_ctrl_current();
    if (id != ID_PROFILE || !editor || !selected_profile(&profile))
        return;
    environment_u* env = environment();
    // Picking a profile moves the clock to its first hour, so its lighting can be seen: a start of
    // 5 becomes minute 300. The editor's hour follows to keep later fills on the same time.
    const uint32_t start = env->profiles.get(profile)->start_hour;
    env->set_time_of_day(start * MINUTES_PER_HOUR, 0.0f);
    env->update_time_of_day();
    editor->hour = start;
    show_profile();
}

void editor_settings_dialog_t::on_text_change(int id)
{
    uint32_t profile = 0;
    float density = 0.0f;
    if ((id != ID_FOG_NICE && id != ID_FOG_BAD) || !selected_profile(&profile) || !get_float(id, &density))
        return;
    sun_profile_u* p = environment()->profiles.get(profile);
    const unsigned variant = id == ID_FOG_NICE ? 0 : 1;
    if (variant < p->fog_density.count())
        p->fog_density[variant] = density;
}

void editor_settings_dialog_t::on_radio(int id)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if ((id != ID_NICE && id != ID_BAD) || !editor)
        return;
    const uint32_t weather = id == ID_NICE ? 0 : 1;
    // Kept in the editor even when there is no environment to apply it to.
    editor->weather = weather;
    if (environment_u* env = environment())
        env->set_weather(weather);
}

bool editor_settings_dialog_t::choose(const char* title, uint32_t* colour)
{
    // Red is the lowest byte: 0xFF336699 splits into red 0x99, green 0x66 and blue 0x33.
    // Cancelling returns before the colour is written.
    uint8_t rgb[3] = {uint8_t(*colour), uint8_t(*colour >> 8), uint8_t(*colour >> 16)};
    if (!plat::dialog_choose_colour(title, rgb))
        return false;
    *colour = OPAQUE | uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16;
    return true;
}

void editor_settings_dialog_t::on_button(int id)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    environment_u* env = environment();
    if (!editor)
        return;
    // Handled ahead of the environment check, since the background colour belongs to the editor
    // and needs no environment.
    if (id == ID_BACKGROUND) {
        uint32_t colour = editor->background_colour;
        if (choose("Background Color", &colour))
            editor->background_colour = colour;
        return;
    }
    if (!env)
        return;
    // The list is rebuilt last because the load can change the profiles, and the indices in the
    // combo refer to the old ones.
    if (id == ID_RELOAD) {
        env->load_sun_data();
        env->update_time_of_day();
        fill_profiles();
        return;
    }
    if (id == ID_SAVE) {
        // The player's map folder holds the saved copy.
        if (!editor_mount_map_folder() || !env->save_sun_data())
            editor_warning(SAVE_FAILED);
        return;
    }
    uint32_t profile = 0;
    for (const auto& button : colour_buttons) {
        if (button.id != id)
            continue;
        if (!selected_profile(&profile))
            return;
        // Alpha is added for the chooser and removed again on writing, so 0x00336699 is offered as
        // 0xFF336699 and, if accepted unchanged, stored as it was.
        uint32_t colour = (env->*button.get)(profile, button.variant) | OPAQUE;
        if (!choose("Color", &colour))
            return;
        (env->*button.set)(profile, button.variant, colour & ~OPAQUE);
        if (button.apply)
            env->update_time_of_day();
        return;
    }
}

void editor_settings_dialog_t::store()
{
    if (edit_ctrl_u* editor = edit_ctrl_current())
        editor->show_map_setting = get_check(ID_SHOW_MAP) ? 1 : 0;
}

}  // namespace morva
