// environment weather: the precipitation zone under the truck, the change requests, the rain and snow cross-fade, the saved state and "g_set_weather"
#include <cerrno>
#include <cstdlib>

#include "game/actors/game_actor.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/road_item.h"
#include "game/scene/environment.h"
#include "game/scene/rain.h"
#include "game/scene/snow.h"
#include "game/scene/weather_common.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

namespace {

// Seconds of the cross-fade between rain and snow.
constexpr float ZONE_FADE_TIME = 10.0f;
// Intensities above this count as falling when the zone changes.
constexpr float FALLING = 0.1f;
// Values nearer to zero than this are passed to the player's actor as no precipitation.
constexpr float PRECIPITATION_FLOOR = 0.01f;

float clamp_unit(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// The order of the tests decides mixed roads: terrain 8 on the right with 3 on the left is dry,
// although 8 alone would mean snow. What matches neither test gets rain.
int32_t precipitation_zone_of_road(uint32_t road_material, uint32_t right_terrain, uint32_t left_terrain)
{
    if (right_terrain == 21 || right_terrain == 3 || left_terrain == 21 || left_terrain == 3)
        return ZONE_DRY;
    if (road_material == 7 || road_material == 8 || right_terrain == 8 || left_terrain == 8)
        return ZONE_SNOW;
    return ZONE_RAIN;
}

// Gives ZONE_UNKNOWN when there is no live player actor or its current item is not a live road.
// That is not ZONE_DRY, so update_weather may still request a change there.
int32_t environment_u::find_precipitation_zone() const
{
    const base_ctrl_u* world = base_ctrl_current();
    const game_actor_u* actor = world ? world->get_player_actor() : nullptr;
    if (!actor || !actor->is_alive())
        return ZONE_UNKNOWN;
    const kdop_item_u* item = actor->get_current_item();
    if (!item || !item->is_alive() || item->get_type() != KIT_road)
        return ZONE_UNKNOWN;
    const road_item_u* road = static_cast<const road_item_u*>(item);
    return precipitation_zone_of_road(road->material, road->right.terrain_material, road->left.terrain_material);
}

float environment_u::get_rain_intensity() const
{
    return rain ? rain->get_intensity() : 0.0f;
}

float environment_u::get_snow_intensity() const
{
    return snow ? snow->get_intensity() : 0.0f;
}

void environment_u::set_rain_intensity(float intensity)
{
    if (rain_u* r = rain.get())
        r->set_intensity(intensity);
}

void environment_u::set_snow_intensity(float intensity)
{
    if (snow_u* s = snow.get())
        s->set_intensity(intensity);
}

void environment_u::set_inside(bool inside)
{
    if (rain_u* r = rain.get())
        r->set_inside(inside);
}

// Packs both intensities into one signed number, positive for rain and negative for snow, the
// stronger winning: rain 0.2 with snow 0.7 gives -0.7, and rain 0.005 alone gives 0.
void environment_u::notify_precipitation()
{
    const float r = get_rain_intensity(), s = get_snow_intensity();
    float value = r > s ? r : -s;
    if (value > -PRECIPITATION_FLOOR && value < PRECIPITATION_FLOOR)
        value = 0.0f;
    const base_ctrl_u* world = base_ctrl_current();
    if (game_actor_u* actor = world ? world->get_player_actor() : nullptr; actor && actor->is_alive())
        actor->set_rain_intensity(value);
}

// Switches the variant at once, without the cross-fade of update_weather_change; the light and sky
// follow at the next update_time_of_day.
bool environment_u::set_weather(uint32_t variant)
{
    if (variant >= WEATHER_VARIANTS) {
        error("[environment] Weather %u does not exist: 0 is nice weather, 1 bad weather.", variant);
        return false;
    }
    weather_variant = variant;
    if (precipitation_zone == ZONE_SNOW) {
        precipitation_strength = 1.0f;
        set_rain_intensity(0.0f);
        set_snow_intensity(1.0f);
        notify_precipitation();
    } else if (precipitation_zone == ZONE_RAIN) {
        precipitation_strength = 1.0f;
        set_rain_intensity(1.0f);
        set_snow_intensity(0.0f);
        notify_precipitation();
    }
    return true;
}

// A running change is reported as a request, with the intensities from before it began, so that
// after loading it can start again from the same rain and snow.
void environment_u::get_weather_state(uint32_t* mode, uint32_t* variant, float* rain_out, float* snow_out,
                                      float* strength) const
{
    const bool running = weather_change == WEATHER_RUNNING;
    *mode = running ? uint32_t(WEATHER_REQUESTED) : weather_change;
    *variant = weather_variant;
    *rain_out = running ? saved_rain : get_rain_intensity();
    *snow_out = running ? saved_snow : get_snow_intensity();
    *strength = precipitation_strength;
}

// Each value is checked by itself: a bad mode or variant is reported and leaves its own field
// alone, while the others are still taken over. Intensities and strength are clamped to 0 to 1.
void environment_u::set_weather_state(uint32_t mode, uint32_t variant, float rain_in, float snow_in, float strength)
{
    if (mode > WEATHER_RUNNING)
        error("[environment] The saved weather change state %u does not exist; the state stays %u.", mode,
              weather_change);
    else
        // A running change is not saved with its start and colours: it begins again.
        weather_change = mode == WEATHER_RUNNING ? uint32_t(WEATHER_REQUESTED) : mode;
    if (variant >= WEATHER_VARIANTS)
        error("[environment] The saved weather %u does not exist; the weather stays %u.", variant, weather_variant);
    else
        weather_variant = variant;
    set_rain_intensity(clamp_unit(rain_in));
    set_snow_intensity(clamp_unit(snow_in));
    precipitation_strength = clamp_unit(strength);
    notify_precipitation();
}

// Runs the timer that asks for changes and, in bad weather, follows the zone. It just sets
// WEATHER_REQUESTED; update_weather_change, driven by the clock, starts the change and finishes
// it.
void environment_u::update_weather()
{
    const float dt = weather_frame_time();
    if (rain_u* r = rain.get())
        r->update(dt, *this);
    if (snow_u* s = snow.get())
        s->update(dt, *this);
    // Looked up before the decisions below, so that they use this frame's zone.
    precipitation_zone = find_precipitation_zone();
    // The timer stands still while a change is pending or running, so the new wait is counted from
    // the end of the change.
    if (weather_change == WEATHER_IDLE) {
        weather_timer -= dt;
        if (weather_timer <= 0.0f) {
            // Bad weather lasts 5 to 15 minutes between requests, nice weather 1 to 3.
            weather_timer = weather_variant == 1 ? 300.0f + random.rand_f() * 600.0f
                                                 : 60.0f + random.rand_f() * 120.0f;
            // In a dry zone the timer starts over without a request, so nice weather stays nice
            // there.
            if (precipitation_zone != ZONE_DRY)
                weather_change = WEATHER_REQUESTED;
        }
    }
    // What follows concerns bad weather that is not just now changing; a running change sets rain
    // and snow itself, and a zone fade would fight over them.
    if (weather_variant != 1 || weather_change == WEATHER_RUNNING)
        return;
    if (precipitation_zone == ZONE_DRY) {
        // Bad weather ends as soon as it can where nothing falls.
        weather_change = WEATHER_REQUESTED;
        return;
    }
    update_zone_fade(dt);
}

// Turns falling rain into snow, or snow into rain, when the truck enters the other zone. The zone
// is read just to start a fade: once begun, it runs its full time in its direction, and a return
// to the old zone is picked up afterwards.
void environment_u::update_zone_fade(float dt)
{
    if (zone_fade == FADE_NONE) {
        // The zone has one value, so the two conditions cannot both hold.
        const bool to_snow = get_rain_intensity() > FALLING && precipitation_zone == ZONE_SNOW;
        const bool to_rain = get_snow_intensity() > FALLING && precipitation_zone == ZONE_RAIN;
        if (to_snow || to_rain) {
            zone_fade = to_snow ? FADE_RAIN_TO_SNOW : FADE_SNOW_TO_RAIN;
            zone_fade_timer = ZONE_FADE_TIME;
            // Both intensities are kept as the start of the fade, because the live ones are
            // overwritten as it goes. The fade itself begins to move with the next call.
            zone_fade_rain = get_rain_intensity();
            zone_fade_snow = get_snow_intensity();
        }
        return;
    }
    zone_fade_timer -= dt;
    const bool to_snow = zone_fade == FADE_RAIN_TO_SNOW;
    if (zone_fade_timer > 0.0f) {
        // With 7.5 of the 10 seconds left k is 0.25: rain that began at 0.8 is down to 0.6, and
        // the snow has a quarter of its strength.
        const float k = 1.0f - zone_fade_timer / ZONE_FADE_TIME;
        const float u = 1.0f - k;
        if (to_snow) {
            set_rain_intensity(u * zone_fade_rain);
            set_snow_intensity(u * zone_fade_snow + k * precipitation_strength);
        } else {
            set_snow_intensity(u * zone_fade_snow);
            set_rain_intensity(u * zone_fade_rain + k * precipitation_strength);
        }
    } else {
        // Sets the exact end values, since the last step before the timer runs out stops a little
        // short of them.
        zone_fade = FADE_NONE;
        zone_fade_timer = 0.0f;
        set_rain_intensity(to_snow ? 0.0f : precipitation_strength);
        set_snow_intensity(to_snow ? precipitation_strength : 0.0f);
    }
    notify_precipitation();
}

void environment_u::draw_weather(bool mirrored, bool reflection)
{
    if (rain_u* r = rain.get())
        r->draw(mirrored, reflection, *this);
    if (snow_u* s = snow.get())
        s->draw(mirrored, reflection);
}

int32_t environment_u::cmd_set_weather(const cmd_fn_param_t& param)
{
    // The value is the second argument, so with fewer than two there is nothing to set.
    if (param.args.count() < 2)
        return CMD_DONE;
    const char* text = param.args[1].c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    const long value = strtol(text, &end, 0);
    // Catches text without digits, trailing characters as in "1x", overflow and values outside the
    // variants. Base 0 also accepts hexadecimal and octal, so "0x1" means 1.
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value >= long(WEATHER_VARIANTS)) {
        error("[environment] g_set_weather takes 0 (nice weather) or 1 (bad weather), not '%s'.", text);
        return CMD_DONE;
    }
    base_ctrl_u* world = base_ctrl_current();
    // Without a world or an environment the command does nothing.
    if (environment_u* environment = world ? world->environment.get() : nullptr)
        environment->set_weather(uint32_t(value));
    return CMD_DONE;
}

}  // namespace morva
