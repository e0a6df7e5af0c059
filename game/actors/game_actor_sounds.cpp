// truck sounds: the sound sets of the player's truck, engine layers following the engine speed and throttle, start and stop fades, horn, air brakes, crashes and the scrape
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// The smoothed engine speed rises and falls at these rates (rpm per second); the
// tachometer shows it times 0.63.
constexpr float RPM_RISE = 800.0f;
constexpr float RPM_FALL = 400.0f;
constexpr float TACHOMETER_FACTOR = 0.63f;
// The smoothed throttle rises and falls at these rates (per second).
constexpr float THROTTLE_RISE = 1.7f;
constexpr float THROTTLE_FALL = 1.8f;
// A contact faster than this (km/h) crashes; the scrape plays while faster than 1 km/h
// and lasts this long after the last contact.
constexpr float CRASH_KMH = 15.0f;
constexpr float SCRAPE_KMH = 1.0f;
constexpr float SCRAPE_TIME = 0.25f;
// The engine layers are this loud at most during the fades.
constexpr float FADE_VOLUME = 0.75f;

sound_u* sound_of(const owner_ptr_t<sound_data_u>& data)
{
    sound_data_u* unit = data.get();
    return unit ? unit->get_sound() : nullptr;
}

// The engine definition of a slot, or null.
sound_engine_data_u* engine_of(const owner_ptr_t<sound_data_u>& data)
{
    sound_data_u* unit = data.get();
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &sound_engine_data_u::unit_descriptor)
               ? static_cast<sound_engine_data_u*>(unit)
               : nullptr;
}

// How far the engine speed lies between the layer's two speeds, 0..1. A layer whose
// maximum does not lie above its minimum switches: 0 below the minimum, 1 from it on.
float layer_position(const sound_engine_data_u* layer, float rpm)
{
    const float span = layer->max_rpm - layer->min_rpm;
    if (!(span > 0.0f))
        return rpm < layer->min_rpm ? 0.0f : 1.0f;
    return actor::clamp((rpm - layer->min_rpm) / span, 0.0f, 1.0f);
}

void set_frequency(sound_engine_data_u* layer, float x)
{
    if (sound_u* sound = layer->get_sound()) {
        sound->attributes.frequency_factor = layer->min_frequency + (layer->max_frequency - layer->min_frequency) * x;
        sound->flags |= SOUND_SEND_ATTRIBUTES;
    }
}

void stop_sound(sound_u* sound)
{
    if (sound)
        sound->stop();
}

void stop_all(const owner_array_t<sound_data_u>& list)
{
    for (unsigned i = 0; i < list.count(); ++i)
        if (sound_data_u* data = list.get(i))
            stop_sound(data->get_sound());
}

}  // namespace

void set_sound_volume(sound_u* sound, float volume)
{
    if (!sound)
        return;
    sound->attributes.volume = volume;
    sound->flags |= SOUND_SEND_ATTRIBUTES;
}

void start_sound(sound_u* sound)
{
    if (sound && !sound->is_playing())
        sound->play();
}

float game_actor_u::get_sound_rpm()
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const float target = t ? t->get_rpm() : 0.0f;
    const float dt = actor::frame_time();
    if (smoothed_rpm < target)
        smoothed_rpm = std::fmin(smoothed_rpm + RPM_RISE * dt, target);
    else
        smoothed_rpm = std::fmax(smoothed_rpm - RPM_FALL * dt, target);
    return smoothed_rpm * TACHOMETER_FACTOR;
}

float game_actor_u::get_sound_throttle()
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const float target = t ? t->get_throttle() : 0.0f;
    const float clutch = t ? t->get_clutch() : 0.0f;
    const float dt = actor::frame_time();
    if (clutch <= 0.05f && smoothed_throttle <= target)
        smoothed_throttle = std::fmin(smoothed_throttle + THROTTLE_RISE * dt, target);
    else
        smoothed_throttle = std::fmax(smoothed_throttle - THROTTLE_FALL * dt, target);
    return smoothed_throttle;
}

void game_actor_u::init_sound_sets()
{
    physics_vehicle_4wheel_u* t = truck.get();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    for (unit_base_t* unit : {data ? data->sdata_int.get() : nullptr, data ? data->sdata_ext.get() : nullptr})
        if (unit && unit_system_t::inherits_from(unit->get_descriptor(), &sound_group_data_u::unit_descriptor))
            static_cast<sound_group_data_u*>(unit)->create_sounds();
    if (!live_truck())
        return;
    if (sound_group_data_u* set = sound_set.get())
        stop_truck_sounds(set);
    sound_set.clear();
    select_sound_set(1);
}

void game_actor_u::select_sound_set(uint32_t which)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    if (sound_group_data_u* set = sound_set.get())
        stop_truck_sounds(set);
    const driveable_vehicle_data_u* data = t->definition.get();
    if (data && which <= 1) {
        unit_base_t* unit = which == 0 ? data->sdata_int.get() : data->sdata_ext.get();
        const bool is_set =
            unit && unit_system_t::inherits_from(unit->get_descriptor(), &sound_group_data_u::unit_descriptor);
        sound_set = is_set ? static_cast<sound_group_data_u*>(unit) : nullptr;
    }
    start_engine_loops(sound_set.get());
}

void game_actor_u::start_engine_loops(sound_group_data_u* set)
{
    if (!set || !(engine_running || engine_starting))
        return;
    for (sound_u* sound : {sound_of(set->high_freq), sound_of(set->tick), sound_of(set->idle),
                           sound_of(set->low_freq), sound_of(set->motor_brake)}) {
        set_sound_volume(sound, 0.0f);
        start_sound(sound);
    }
}

void game_actor_u::place_sound(sound_u* sound, const vec3& position)
{
    if (!sound)
        return;
    const physics_vehicle_4wheel_u* t = live_truck();
    const vec3 velocity = t ? t->body_velocity() : vec3(0.0f, 0.0f, 0.0f);
    const float where[3] = {position.x, position.y, position.z};
    const float moving[3] = {velocity.x, velocity.y, velocity.z};
    for (int i = 0; i < 3; ++i) {
        sound->attributes.position[i] = where[i];
        sound->attributes.velocity[i] = moving[i];
    }
    sound->flags |= SOUND_SEND_ATTRIBUTES;
}

void game_actor_u::place_engine_sounds(sound_group_data_u* set)
{
    const physics_vehicle_4wheel_u* t = live_truck();
    if (!set || !t)
        return;
    const vec3 at = t->get_placement().position;
    for (sound_u* sound : {sound_of(set->high_freq), sound_of(set->low_freq), sound_of(set->motor_brake),
                           sound_of(set->tick), sound_of(set->idle)})
        place_sound(sound, at);
}

void game_actor_u::update_truck_sounds()
{
    sound_group_data_u* set = sound_set.get();
    physics_vehicle_4wheel_u* t = live_truck();
    if (!set || !t)
        return;
    const vec3 at = t->get_placement().position;
    const float dt = actor::frame_time();
    place_engine_sounds(set);

    const float rpm = get_sound_rpm();
    const float throttle = get_sound_throttle();
    const float master = sound_volume;
    if (sound_engine_data_u* idle = engine_of(set->idle)) {
        const float share = idle->max_rpm > 0.0f ? actor::clamp(rpm / idle->max_rpm, 0.0f, 1.0f) : 1.0f;
        set_sound_volume(idle->get_sound(), (1.0f - share) * master);
    }
    if (sound_engine_data_u* tick = engine_of(set->tick)) {
        const float x = layer_position(tick, rpm);
        set_sound_volume(tick->get_sound(), std::fmin(x + 0.3f * throttle, 1.0f) * master);
        set_frequency(tick, x);
    }
    if (sound_engine_data_u* high = engine_of(set->high_freq)) {
        const float x = layer_position(high, rpm);
        set_sound_volume(high->get_sound(), std::fmin(1.3f * x + 0.5f * throttle, 1.0f) * master);
        set_frequency(high, x);
    }
    if (sound_engine_data_u* low = engine_of(engine_brake_on ? set->motor_brake : set->low_freq)) {
        set_sound_volume(low->get_sound(), master);
        set_frequency(low, layer_position(low, rpm));
    }

    // The scrape: an empty list has nothing to loop.
    const unsigned scrapes = set->crash_scratch.count();
    if (scrapes) {
        sound_data_u* chosen = scrape_choice < scrapes ? set->crash_scratch.get(scrape_choice) : nullptr;
        sound_u* scrape = chosen ? chosen->get_sound() : nullptr;
        if (scrape_time > 0.0f && t->get_speed_kmh() > SCRAPE_KMH) {
            start_sound(scrape);
            place_sound(scrape, contact_point);
        } else {
            stop_sound(scrape);
            scrape_choice = v_rand_u(scrapes);
        }
    }

    sound_u* horn = sound_of(set->horn);
    if (actor::impulse_value(IMPULSE_HORN) != 0.0f) {
        start_sound(horn);
        place_sound(horn, at);
    } else {
        stop_sound(horn);
    }

    sound_u* const faded[] = {sound_of(set->idle), sound_of(set->tick), sound_of(set->low_freq),
                              sound_of(set->high_freq)};
    if (start_fade > 0.0f) {
        const float v = (1.0f - start_fade) * sound_volume * FADE_VOLUME;
        for (sound_u* sound : faded)
            set_sound_volume(sound, v);
        start_fade -= dt;
    }
    if (stop_fade > 0.0f) {
        const float v = stop_fade * sound_volume * FADE_VOLUME;
        for (sound_u* sound : faded)
            set_sound_volume(sound, v);
        stop_fade -= dt;
        // At 0 the fade is over too: frame times that add up to the second exactly would
        // otherwise leave the loops playing after the engine stopped.
        if (stop_fade <= 0.0f)
            stop_truck_sounds(set);
    }
}

void game_actor_u::set_motor_brake_sound(bool on)
{
    sound_group_data_u* set = sound_set.get();
    if (!set)
        return;
    if (on) {
        stop_sound(sound_of(set->low_freq));
        start_sound(sound_of(set->motor_brake));
    } else {
        stop_sound(sound_of(set->motor_brake));
        start_sound(sound_of(set->low_freq));
    }
}

void game_actor_u::stop_truck_sounds(sound_group_data_u* set)
{
    if (!set)
        return;
    stop_sound(sound_of(set->horn));
    stop_sound(sound_of(set->change_gear));
    stop_all(set->air_brake);
    stop_all(set->crash_scratch);
    for (sound_u* sound : {sound_of(set->high_freq), sound_of(set->low_freq), sound_of(set->motor_brake),
                           sound_of(set->tick), sound_of(set->idle)})
        stop_sound(sound);
    scrape_choice = 0;
    scrape_time = 0.0f;
}

void game_actor_u::play_random_sound(const owner_array_t<sound_data_u>& list, const vec3& position)
{
    if (!list.count())
        return;
    sound_data_u* data = list.get(v_rand_u(list.count()));
    sound_u* sound = data ? data->get_sound() : nullptr;
    start_sound(sound);
    place_sound(sound, position);
}

void game_actor_u::play_air_brake_sound()
{
    sound_group_data_u* set = sound_set.get();
    const physics_vehicle_4wheel_u* t = live_truck();
    if (!set || !t)
        return;
    play_random_sound(set->air_brake, t->get_placement().position);
}

void game_actor_u::on_crash(const vec3& point)
{
    sound_group_data_u* set = sound_set.get();
    const physics_vehicle_4wheel_u* t = live_truck();
    if (!set || !t)
        return;
    if (scrape_time <= 0.0f && t->get_speed_kmh() > CRASH_KMH)
        play_random_sound(set->crash_metal, point);
    scrape_time = SCRAPE_TIME;
    contact_point = point;
    if (force_feedback_on && triangle_effect != -1 && inp_force_play)
        inp_force_play(ACTOR_JOYSTICK_TRIGGER + joystick, triangle_effect, 1, false);
}

}  // namespace morva
