// player truck actor: the frame update, engine start and stop, throttle, fuel, engine brake, lights and indicators, particles, scene light and wipers
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_hud.h"
#include "game/actors/game_actor.h"
#include "game/actors/visual_interior.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/road_item.h"
#include "game/models/model_object.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Fuel, in tanks per second: at throttle, and always while the engine runs.
constexpr float FUEL_PER_SECOND_THROTTLE = 1.0f / 2700.0f;
constexpr float FUEL_PER_SECOND_IDLE = 1.0f / 27000.0f;
// The engine brake lets go below this speed (km/h).
constexpr float ENGINE_BRAKE_MIN_KMH = 10.0f;
// The indicators are lit in the first half of each second; the click starts in the
// first 0.15 s of a lit phase.
constexpr float INDICATOR_LIT = 0.5f;
// The police offence of driving at night without lights.
constexpr uint32_t OFFENCE_NO_LIGHTS = 4;
constexpr float INDICATOR_CLICK = 0.15f;
// Particles show above this speed (km/h); the exhaust smokes below this tachometer value.
constexpr float PARTICLE_MIN_KMH = 15.0f;
// Rain heavier than this throws spray from the wheels.
constexpr float SPRAY_MIN_RAIN = 0.3f;
constexpr float SMOKE_TACHOMETER = 1400.0f;
// A scene light factor that differs less than this from the present one stays.
constexpr float LIGHT_FACTOR_STEP = 0.01f;

void set_flag(physics_vehicle_u* truck, uint32_t bit, bool on)
{
    if (on)
        truck->add_light_flags(bit);
    else
        truck->clear_light_flags(bit);
}

void set_particle(physics_vehicle_u* truck, uint32_t bit, bool on)
{
    if (on)
        truck->add_particle_flags(bit);
    else
        truck->clear_particle_flags(bit);
}

}  // namespace

bool actor_is_daytime(uint32_t minutes)
{
    const uint32_t of_day = minutes % 1440u;
    return of_day >= 360u && of_day <= 1140u;
}

void game_actor_u::update()
{
    // The vehicles ask this actor while the world answers it as its player actor.
    base_ctrl_u* world = base_ctrl_current();
    if (world && world->get_player_actor() == this)
        set_vehicle_player_link(&m_link);
    else if (vehicle_player_link() == &m_link)
        set_vehicle_player_link(nullptr);
    // Without a truck (a set-up that found no vehicle) there is nothing to drive.
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    const float dt = actor::frame_time();
    if (hud)
        hud->update(dt);
    read_controls();
    if (actor::cvar_is("g_atrans", 1))
        update_automatic_transmission();
    update_lights(dt);
    update_particle_flags();
    update_fuel(dt);
    update_engine_brake();
    update_cruise_control();
    model_object_u* wiper = t->wiper.get();
    if (wiper && exterior_wiper_channel >= 0 && !wiper->is_channel_paused(unsigned(exterior_wiper_channel)))
        wiper->advance_channel(unsigned(exterior_wiper_channel), dt);
    if (visual_interior_u* cabin = interior.get()) {
        if (camera_mode == 2)
            update_dashboard(dt);
        cabin->update(dt);
    }
    update_trailer(dt);
    update_scene_light(dt);
    record_safe_placement();
    update_truck_sounds();
    update_force_feedback(dt);
    check_red_light();
    update_dashboard_lamps();
    scrape_time -= dt;
    if (engine_starting) {
        start_time_left -= dt;
        if (start_time_left <= 0.0f) {
            engine_running = start_target;
            engine_starting = false;
        }
    }
    check_city_and_speed(dt);
    if (hold_truck) {
        // Zeroing the motion once a frame leaves each physics step to the slope: the truck's
        // own hold keeps it (and a hitched trailer) where it stands between the frames too.
        t->hold_still();
        t->set_held(true);
        if (t->throttle > 0.1f) {
            // The player drives: the hold ends, and the parking brake a rescue set goes.
            hold_truck = false;
            t->set_held(false);
            if (rescue_brake)
                apply_parking_brake(false);
            rescue_brake = false;
        }
    }
}

void game_actor_u::switch_engine(bool start)
{
    if (engine_starting)
        return;
    start_fade = -1.0f;
    stop_fade = -1.0f;
    select_sound_set(camera_mode == 2 ? 0u : 1u);
    const physics_vehicle_4wheel_u* t = live_truck();
    const vec3 at = t ? t->get_placement().position : vec3(0.0f, 0.0f, 0.0f);
    sound_group_data_u* set = sound_set.get();
    sound_data_u* data = set ? (start ? set->start.get() : set->stop.get()) : nullptr;
    if (sound_u* sound = data ? data->get_sound() : nullptr) {
        place_sound(sound, at);
        set_sound_volume(sound, sound_volume);
        start_sound(sound);
    }
    if (start) {
        start_target = true;
        engine_starting = true;
        set_motor_brake_sound(engine_brake_on);
        start_engine_loops(set);
        start_fade = 1.0f;
        start_time_left = ENGINE_START_TIME;
    } else {
        stop_fade = 1.0f;
        engine_running = false;
    }
}

void game_actor_u::set_throttle(float value)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    if (!ignition_on && !engine_starting) {
        ignition_on = true;
        if (!engine_running)
            switch_engine(true);
    }
    const vehicle_u* owned = t->vehicle.get();
    if (!owned || owned->fuel <= 0.0f) {
        value = 0.0f;
    } else if (!engine_running) {
        t->throttle = 0.0f;
        return;
    }
    t->throttle = value;
}

void game_actor_u::update_fuel(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    vehicle_u* owned = t ? t->vehicle.get() : nullptr;
    if (!engine_running || !owned)
        return;
    if (t->throttle >= 0.1f)
        owned->fuel = std::fmax(owned->fuel - dt * FUEL_PER_SECOND_THROTTLE, 0.0f);
    owned->fuel = std::fmax(owned->fuel - dt * FUEL_PER_SECOND_IDLE, 0.0f);
    if (owned->fuel <= 0.0f) {
        switch_engine(false);
        if (hud)
            hud->show_message("@@ui_out_of_fuel@@", 5.0f);
    }
}

void game_actor_u::update_engine_brake()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t || !engine_brake_on || t->get_speed_kmh() >= ENGINE_BRAKE_MIN_KMH)
        return;
    engine_brake_on = false;
    if (hud)
        hud->set_motor_brake_lamp(false);
    set_interior_lamp(8, false);
    set_motor_brake_sound(false);
    t->set_engine_brake(0.0f);
}

void game_actor_u::update_lights(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    // Without an environment it is always daytime; with one, its time of day decides and
    // driving at night without lights is police offence 4 by dt.
    base_ctrl_u* world = base_ctrl_current();
    const environment_u* environment = world ? world->environment.get() : nullptr;
    if (environment && !lights_on && !actor_is_daytime(environment->get_time_of_day()))
        if (vehicle_police_link_t* police = vehicle_police_link())
            police->add_offence(OFFENCE_NO_LIGHTS, dt);
    const placement_t at = t->get_placement();
    if (lights_on) {
        if (pp_truck_light_u* light = scene_truck_light())
            light->set_position_direction(at.position + at.orientation.rotate(vec3(0.0f, 2.5f, -2.0f)),
                                          at.orientation.rotate(vec3(0.0f, -0.4f, -1.0f)));
    }
    set_flag(t, TRUCK_LIGHT_HEAD, lights_on);
    set_flag(t, TRUCK_LIGHT_BRAKE, t->get_brake() > 0.1f);
    set_flag(t, TRUCK_LIGHT_REVERSE, t->get_gear() < 0);

    indicator_timer = std::fmod(indicator_timer + dt, 1.0f);
    if (indicator_timer <= INDICATOR_LIT) {
        set_flag(t, TRUCK_LIGHT_LEFT, left_indicator);
        set_flag(t, TRUCK_LIGHT_RIGHT, right_indicator);
        for (bool lit : {left_indicator, right_indicator}) {
            sound_u* click = indicator_click_sound.get();
            if (lit && click && !click->is_playing() && indicator_timer < INDICATOR_CLICK)
                click->play();
        }
        if (hud) {
            hud->set_left_blinker_lamp(left_indicator);
            hud->set_right_blinker_lamp(right_indicator);
        }
        if (camera_mode == 2) {
            set_interior_lamp(0, left_indicator);
            set_interior_lamp(1, right_indicator);
        }
    } else {
        t->clear_light_flags(TRUCK_LIGHT_LEFT | TRUCK_LIGHT_RIGHT);
        if (hud) {
            hud->set_left_blinker_lamp(false);
            hud->set_right_blinker_lamp(false);
        }
        if (camera_mode == 2) {
            set_interior_lamp(0, false);
            set_interior_lamp(1, false);
        }
    }
}

void game_actor_u::apply_light_state()
{
    if (hud)
        hud->set_beam_lamps(lights_on, low_beam);
    copy_truck_light();
    set_interior_lamp(3, lights_on);
    set_interior_lamp(4, lights_on && !low_beam);
}

void game_actor_u::copy_truck_light()
{
    pp_truck_light_u* light = scene_truck_light();
    if (!light)
        return;
    if (!lights_on) {
        light->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const r_light_t& beam = low_beam ? low_beam_light : high_beam_light;
    light->ambient = vec4(beam.ambient[0], beam.ambient[1], beam.ambient[2], beam.ambient[3]);
    light->diffuse = vec4(beam.diffuse[0], beam.diffuse[1], beam.diffuse[2], beam.diffuse[3]);
    light->specular = vec4(beam.specular[0], beam.specular[1], beam.specular[2], beam.specular[3]);
    light->spot_exponent = beam.spot_exponent;
    light->spot_cutoff = beam.spot_cutoff;
    light->attenuation = vec3(beam.constant_attenuation, beam.linear_attenuation, beam.quadratic_attenuation);
}

void game_actor_u::update_particle_flags()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    const float kmh = t->get_speed_kmh();
    const bool fast = kmh > PARTICLE_MIN_KMH;
    const uint32_t surface = t->surface_group;
    set_particle(t, TRUCK_PARTICLE_SMOKE,
                 0.63f * smoothed_rpm < SMOKE_TACHOMETER && t->throttle > 0.1f && t->get_gear() >= 0);
    // Rain spray: in rain above 0.3 outside the environment's no-weather area; none
    // without an environment.
    const base_ctrl_u* world = base_ctrl_current();
    const environment_u* environment = world ? world->environment.get() : nullptr;
    set_particle(t, TRUCK_PARTICLE_SPRAY,
                 fast && environment && environment->get_rain_intensity() > SPRAY_MIN_RAIN &&
                     !environment->no_weather_contains(t->get_placement().position));
    set_particle(t, TRUCK_PARTICLE_SLIP, fast && t->wheel_slip[2] > 0.5f);
    set_particle(t, TRUCK_PARTICLE_DUST, fast && (surface == 15 || surface == 17));
    set_particle(t, TRUCK_PARTICLE_GRAVEL, fast && (surface == 16 || surface == 18 || surface == 19));
}

void game_actor_u::update_scene_light(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    pp_scene_light_u* light = t ? t->light_packet.get() : nullptr;
    if (!light)
        return;
    pp_scene_light_u* target = scene_sun_light();
    float factor = 1.0f;
    if (kdop_item_u* item = t->get_current_item()) {
        // A road in a light zone (a tunnel) lights the truck with that zone's tunnel
        // light at full strength; elsewhere the sun, shaded by the item under the truck.
        const uint32_t zone =
            item->get_type() == KIT_road ? static_cast<road_item_u*>(item)->get_light_zone() : 0u;
        pp_scene_light_u* tunnel = zone != 0 ? scene_tunnel_light(zone - 1) : nullptr;
        if (tunnel)
            target = tunnel;
        else
            factor = item->get_shade_factor(t->get_placement().position);
    }
    if (light->is_blending()) {
        light->update_blend(dt);
        return;
    }
    if (!target)
        return;
    if (target != light->get_master())
        light->blend_to(target, factor);
    else if (std::fabs(factor - light->get_factor()) > LIGHT_FACTOR_STEP)
        light->set_factor(factor);
}

void game_actor_u::update_wipers()
{
    physics_vehicle_4wheel_u* t = live_truck();
    model_object_u* wiper = t ? t->wiper.get() : nullptr;
    const bool exterior = wiper && exterior_wiper_channel >= 0;
    const unsigned channel = unsigned(exterior_wiper_channel);
    if (wipers_on) {
        // The last sweep after switching off is not finished: the switch stays off.
        if (exterior && !wiper->is_channel_paused(channel)) {
            wipers_on = false;
            return;
        }
        if (exterior) {
            wiper->set_channel_frame(channel, 0);
            wiper->clear_track_end(channel);
            wiper->resume_channel(channel);
        }
        if (visual_interior_u* cabin = interior.get())
            cabin->set_loop(LOOP_WIPER, true);
    } else {
        if (exterior)
            wiper->play_channel_to_end(channel);
        if (visual_interior_u* cabin = interior.get())
            cabin->set_loop(LOOP_WIPER, false);
    }
}

void game_actor_u::update_visuals(bool force)
{
    if (trailer_actor_u* held = trailer.get())
        held->draw(true);
    if (!force && (camera_mode == 2 || camera_mode == 3))
        return;
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    t->update_visual();
    update_driver_model();
}

void game_actor_u::update_vehicle_model()
{
    if (physics_vehicle_4wheel_u* t = live_truck())
        t->update_model();
}

}  // namespace morva
