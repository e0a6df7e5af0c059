// environment clock: the sun's arc, the light and fog between two hours, the sky's textures, the weather change and the street lamps
#include <cmath>
#include <numbers>

#include "game/management/base_ctrl.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"

namespace morva {

namespace {

// The sun point's distance from the viewer, in metres.
constexpr float SUN_DISTANCE = 12.0f;
// A change runs over 1/2.6 of an hour and begins only in the first 60 % of one.
constexpr float CHANGE_SPEED = 2.6f;
// 1/2.6 is about 0.385 of an hour, so a change begun just under 0.6 is over by 0.985, within the
// hour and the pair of profiles it began with.
constexpr float CHANGE_LATEST_START = 0.6f;

vec3 lerp(const vec3& a, const vec3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

}  // namespace

// Mixes each component linearly, fog density included; t is not clamped, so callers keep it
// between 0 (all a) and 1 (all b).
environment_light_t environment_light_t::blend(const environment_light_t& a, const environment_light_t& b, float t)
{
    environment_light_t r;
    r.ambient = lerp(a.ambient, b.ambient, t);
    r.diffuse = lerp(a.diffuse, b.diffuse, t);
    r.specular = lerp(a.specular, b.specular, t);
    r.env = lerp(a.env, b.env, t);
    r.fog_color = lerp(a.fog_color, b.fog_color, t);
    r.fog_density = a.fog_density * (1.0f - t) + b.fog_density * t;
    return r;
}

// The variant indexes the profile's arrays unchecked: callers bound it by WEATHER_VARIANTS first,
// and read_sun_profiles drops profiles that lack a variant.
environment_light_t environment_light_t::of(const sun_profile_u& profile, unsigned variant)
{
    environment_light_t r;
    r.ambient = profile.ambient[variant];
    r.diffuse = profile.diffuse[variant];
    r.specular = profile.specular[variant];
    r.env = profile.env[variant];
    r.fog_color = profile.fog_color[variant];
    r.fog_density = profile.fog_density[variant];
    return r;
}

void environment_u::set_time_of_day(uint32_t minutes, float fraction)
{
    time_of_day = minutes;
    minute_fraction = fraction;
    update_time_of_day();
}

// Switching off overwrites the packet with zeros, so switching on has to work the fog out again
// from the clock.
void environment_u::set_fog_enabled(bool on)
{
    if (on) {
        update_time_of_day();
        return;
    }
    if (pp_fog_u* fog = scene_fog_packet())
        fog->fog_data = vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

// The w parts of the light's vectors are not part of the blend and are carried over; the fog's w
// holds its density. Either packet may be absent.
void environment_u::apply_light(const environment_light_t& light)
{
    if (pp_scene_light_u* sun = scene_sun_light()) {
        sun->ambient = vec4(light.ambient.x, light.ambient.y, light.ambient.z, sun->ambient.w);
        sun->diffuse = vec4(light.diffuse.x, light.diffuse.y, light.diffuse.z, sun->diffuse.w);
        sun->specular = vec4(light.specular.x, light.specular.y, light.specular.z, sun->specular.w);
        sun->environment = vec4(light.env.x, light.env.y, light.env.z, sun->environment.w);
    }
    if (pp_fog_u* fog = scene_fog_packet())
        fog->fog_data = vec4(light.fog_color.x, light.fog_color.y, light.fog_color.z, light.fog_density);
}

environment_light_t environment_u::current_light() const
{
    environment_light_t light;
    if (const pp_scene_light_u* sun = scene_sun_light()) {
        light.ambient = vec3(sun->ambient.x, sun->ambient.y, sun->ambient.z);
        light.diffuse = vec3(sun->diffuse.x, sun->diffuse.y, sun->diffuse.z);
        light.specular = vec3(sun->specular.x, sun->specular.y, sun->specular.z);
        light.env = vec3(sun->environment.x, sun->environment.y, sun->environment.z);
    }
    if (const pp_fog_u* fog = scene_fog_packet()) {
        light.fog_color = vec3(fog->fog_data.x, fog->fog_data.y, fog->fog_data.z);
        light.fog_density = fog->fog_data.w;
    }
    return light;
}

// Splits the clock into an hour and the fraction t to the next: minute 390 gives hour 6, t 0.5 and
// next hour 7. Sun, sky, light and lamps all follow from these.
void environment_u::update_time_of_day()
{
    const uint32_t m = time_of_day % DAY_MINUTES;
    const float x = (float(m) + minute_fraction) / 60.0f;
    const float whole = std::floor(x);
    const float t = x - whole;
    // A last minute whose fraction rounds up to 24.0 wraps to hour 0 here.
    const unsigned hour = unsigned(whole) % HOURS_PER_DAY;
    const unsigned next = (hour + 1) % HOURS_PER_DAY;

    // The sun rises at 06:00, culminates at 13:00 and sets at 20:00.
    const float a = (float(hour) + t - 6.0f) * std::numbers::pi_v<float> / 14.0f;
    const float s = std::sin(a);
    // Rises from 0 to 1 while s goes from -0.25 to -0.15, so the sun fades in from about 04:52 to
    // 05:20 and out from about 20:40 to 21:08, below the horizon both times.
    const float visibility = (s + 0.25f) * 10.0f;
    sun_visibility = visibility < 0.0f ? 0.0f : (visibility > 1.0f ? 1.0f : visibility);
    // The squares of cosine, sine and 1 add up to 2, so dividing by the root of 2 gives a unit
    // vector. At 13:00 it is about (0, -0.71, -0.71).
    const vec3 d = vec3(-std::cos(a), -s, -1.0f) * (1.0f / std::numbers::sqrt2_v<float>);
    if (pp_scene_light_u* sun = scene_sun_light())
        sun->set_direction(d);
    // The direction runs from the sun towards the scene, so the sun's point lies against it.
    sun_position = d * -SUN_DISTANCE;

    // Null comes back when no hour has a live profile; light and sky then stay as they are, but
    // the lamps still follow the clock.
    const sun_profile_u* current = profile_of_hour(hour);
    const sun_profile_u* following = profile_of_hour(next);
    if (current && following) {
        const unsigned w = weather_variant < WEATHER_VARIANTS ? weather_variant : 0;
        environment_light_t light = environment_light_t::blend(environment_light_t::of(*current, w),
                                                               environment_light_t::of(*following, w), t);
        // Has to come before apply_light, because a running weather change replaces the light in
        // place.
        update_sky(*current, *following, next, t, &light);
        apply_light(light);
    }
    update_lamps(hour);
}

void environment_u::set_sky_texture(unsigned slot, unit_base_t* texture)
{
    material_t* m = sky_material();
    if (!m || slot >= MATERIAL_TEXTURES)
        return;
    // A null texture empties the slot. The cast is unchecked, so a caller must pass a
    // resource_unit_u.
    c_item_t* item = texture ? static_cast<resource_unit_u*>(texture)->get_item() : nullptr;
    if (m->textures[slot] == item)
        return;
    // The slot owns one reference. The new one is taken before the old is given up, and if that
    // fails the slot keeps its old texture.
    if (item && !item->add_ref())
        return;
    c_item_t* old = m->textures[slot];
    m->textures[slot] = item;
    if (old)
        old->release();
}

void environment_u::set_sky_blend(float alpha)
{
    if (kivqpp_paint_u* paint = sky_paint.get())
        paint->color.w = alpha;
}

// Slot 0 holds the current hour's texture. Slot 1 serves either the next hour's texture or the
// weather change's, never both, which is why a change can run just in hours whose two textures are
// the same.
void environment_u::update_sky(const sun_profile_u& current, const sun_profile_u& following, unsigned next_hour,
                               float t, environment_light_t* light)
{
    const unsigned w = weather_variant < WEATHER_VARIANTS ? weather_variant : 0;
    unit_base_t* a = current.sky_texture(w);
    unit_base_t* b = following.sky_texture(w);
    if (a != b) {
        // The sky changes within this hour: a running weather change waits for the next.
        if (weather_change == WEATHER_RUNNING) {
            weather_change = WEATHER_REQUESTED;
            // In nice weather the precipitation came from the interrupted change, so it is taken
            // away with it.
            if (w == 0) {
                set_rain_intensity(0.0f);
                set_snow_intensity(0.0f);
                notify_precipitation();
            }
        }
        if (!a)
            return;
        set_sky_texture(0, a);
        if (b) {
            set_sky_texture(1, b);
        } else {
            // Remembers the hour reported, so that the error is not repeated on each update within
            // it. The current texture then fills both slots and the blend has nothing to change.
            if (m_sky_reported_hour != int32_t(next_hour)) {
                m_sky_reported_hour = int32_t(next_hour);
                error("Cannot find skybox material for %u hour !", next_hour);
            }
            set_sky_texture(1, a);
        }
        set_sky_blend(t);
        return;
    }
    // Sets the plain sky first; a running weather change then fills slot 1 and raises the blend
    // over it.
    set_sky_texture(0, a);
    set_sky_blend(0.0f);
    update_weather_change(current, following, t, light);
}

// Carries a change from requested through running to idle, driven by t, not by frame time. While
// it runs, it rewrites the light the caller is about to apply.
void environment_u::update_weather_change(const sun_profile_u& current, const sun_profile_u& following, float t,
                                          environment_light_t* light)
{
    // A request made too late in the hour stays pending. The light and intensities of this moment
    // are kept as the fixed start of the fade.
    if (weather_change == WEATHER_REQUESTED && t < CHANGE_LATEST_START) {
        weather_change_start = t;
        weather_change = WEATHER_RUNNING;
        saved_light = *light;
        saved_rain = get_rain_intensity();
        saved_snow = get_snow_intensity();
        saved_zone = precipitation_zone;
    }
    if (weather_change != WEATHER_RUNNING)
        return;
    const unsigned target = weather_variant == 0 ? 1u : 0u;
    unit_base_t* sky = following.sky_texture(target);
    // Without a sky for the other variant the change is dropped, before light or precipitation is
    // touched.
    if (!sky) {
        weather_change = WEATHER_IDLE;
        return;
    }
    set_sky_texture(1, sky);
    // A clock that moved past the hour in which the change began completes it.
    float f = t >= weather_change_start ? (t - weather_change_start) * CHANGE_SPEED : 1.0f;
    // Begun at 0.2, a change at t = 0.4 has f = 0.2 * 2.6 = 0.52.
    set_sky_blend(f < 1.0f ? f : 1.0f);
    // The variant flips here, while the rest of this call still runs with f = 1, so the light
    // lands exactly on the goal that the next update will compute.
    if (f >= 1.0f) {
        f = 1.0f;
        weather_change = WEATHER_IDLE;
        weather_variant = target;
    }
    precipitation_strength = target == 1 ? f : 1.0f - f;
    // The goal moves on with the clock while saved_light stands still, so the fade ends on the
    // target's light for the present time, not for the time it began.
    const environment_light_t goal = environment_light_t::blend(environment_light_t::of(current, target),
                                                                environment_light_t::of(following, target), t);
    *light = environment_light_t::blend(saved_light, goal, f);
    // Uses the zone kept at the start, so that driving into another zone does not swap rain and
    // snow halfway. Towards bad weather the strength is f itself, so the new part grows as f * f:
    // 0.25 at f = 0.5.
    switch (saved_zone) {
    case ZONE_SNOW:
        set_rain_intensity((1.0f - f) * saved_rain);
        set_snow_intensity((1.0f - f) * saved_snow + f * precipitation_strength);
        break;
    case ZONE_RAIN:
        set_snow_intensity((1.0f - f) * saved_snow);
        set_rain_intensity((1.0f - f) * saved_rain + f * precipitation_strength);
        break;
    default:
        set_rain_intensity((1.0f - f) * saved_rain);
        set_snow_intensity((1.0f - f) * saved_snow);
        break;
    }
    notify_precipitation();
}

void environment_u::update_lamps(unsigned hour)
{
    const env_profile_u* profile = env_profile.get();
    const uint32_t on_hour = profile ? profile->lamps_on_hour : 20;
    const uint32_t off_hour = profile ? profile->lamps_off_hour : 6;
    // With the defaults 20 and 6 the lamps burn in hours 20 to 23 and 0 to 5. The test expects the
    // night to span midnight.
    const uint8_t lamps = (hour < off_hour || hour >= on_hour) ? 1 : 0;
    base_ctrl_u* world = base_ctrl_current();
    // Restarts the switching from index 0 just when the wanted state differs; otherwise each clock
    // update would begin it anew.
    if (!world || world->lamps_on == lamps)
        return;
    world->lamps_on = lamps;
    world->lamp_switch_pending = 1;
    world->lamp_switch_index = 0;
}

}  // namespace morva
