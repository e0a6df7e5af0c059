// player truck actor cabin: the visual interior of the truck, its dashboard and lamps, the cabin wiper sweep and the interior view drawn over the world
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/actors/visual_interior.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_object.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/environment.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/sound_unit.h"
#include "mvshared/render/r_context.h"

namespace morva {

namespace {

// Builds the cabin of the player's truck and, while the interior camera mode is on, feeds and
// draws it. make_interior has to run first: the other methods look the cabin up on each call and
// leave it out when there is none. After that update_dashboard turns the truck's state into gauge
// values, drives the drops on the panes and steps the wipers, whose angle and direction stay in
// the actor between frames. The view is drawn with the camera at the origin, and cabin, hood and
// drops share one cab placement.
constexpr int32_t CAMERA_MODE_INTERIOR = 2;
constexpr float KMH_TO_MPH = 0.6213712f;
constexpr float DEGREES = 0.017453292f;
constexpr unsigned MINUTES_PER_DAY = 1440;
// Interior lamps the dashboard drives.
enum : unsigned {
    LAMP_LEFT_BLINKER = 0,
    LAMP_RIGHT_BLINKER = 1,
    LAMP_WATER_TEMP = 2,
    LAMP_LOW_AIR = 5,
    LAMP_BATTERY = 6,
    LAMP_LOW_FUEL = 7,
};

// Both links are untyped units, so each is checked against its descriptor before the cast. The
// result is null without a vehicle, with vehicle data of another kind, or with interior data that
// is no longer alive.
const interior_data_u* interior_data_of(const vehicle_u* vehicle)
{
    const unit_base_t* unit = vehicle ? vehicle->permanent_vehicle_data.get() : nullptr;
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &driveable_vehicle_data_u::unit_descriptor))
        return nullptr;
    const unit_base_t* link = static_cast<const driveable_vehicle_data_u*>(unit)->interior_data.get();
    if (!link || !link->is_alive() || !unit_system_t::inherits_from(link->get_descriptor(), &interior_data_u::unit_descriptor))
        return nullptr;
    return static_cast<const interior_data_u*>(link);
}

environment_u* current_environment()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->environment.get() : nullptr;
}

}  // namespace

parameter_packet_u* game_actor_u::player_link_t::cabin_camera_packet() const
{
    visual_interior_u* cabin = m_actor->interior.get();
    return cabin ? cabin->get_camera_packet() : nullptr;
}

void game_actor_u::make_interior(vehicle_u* vehicle)
{
    // The old cabin goes before the new data is looked at, so a vehicle without interior data
    // leaves the actor with no cabin rather than the previous truck's.
    interior.clear();
    const interior_data_u* data = interior_data_of(vehicle);
    if (!data)
        return;
    interior.set(get_system()->create_unit(visual_interior_u::unit_descriptor));
    visual_interior_u* cabin = interior.get();
    if (!cabin)
        return;
    cabin->setup(data);
    cabin->create_glass_drops(data);
    // The blade starts parked and heading up, so the first step after switching on moves it toward
    // the maximum angle.
    wiper_angle = cabin->wiper_rest_angle;
    wiper_direction = 1.0f;
}

void game_actor_u::set_interior_lamp(unsigned lamp, bool on)
{
    if (visual_interior_u* cabin = interior.get())
        cabin->set_lamp(lamp, on);
}

void game_actor_u::update_dashboard(float dt)
{
    visual_interior_u* cabin = interior.get();
    physics_vehicle_4wheel_u* t = live_truck();
    // In any other camera mode nothing here advances: gauges keep their last values and the drops
    // are neither fed nor updated.
    if (!cabin || !t || camera_mode != CAMERA_MODE_INTERIOR)
        return;
    const float mph = t->get_speed_kmh() * KMH_TO_MPH;
    // Maps the steering value onto the gauge's range in reverse: 0 gives 0.5, 1 gives 0 and -1
    // gives 1.
    cabin->set_gauge(GAUGE_WHEEL, 0.5f - 0.5f * t->get_steering_wheel());
    cabin->set_gauge(GAUGE_OIL_PSI, t->oil_psi);
    cabin->set_gauge(GAUGE_WATER_TEMP, t->water_temp);
    cabin->set_gauge(GAUGE_BATTERY, t->battery);
    cabin->set_gauge(GAUGE_PYROMETER, t->pyrometer);
    cabin->set_gauge(GAUGE_TACHOMETER, t->tachometer);
    cabin->set_gauge(GAUGE_SPEEDOMETER, mph);
    cabin->set_gauge(GAUGE_AIR_PSI, t->air_psi);
    cabin->set_gauge(GAUGE_FUEL, t->fuel);
    cabin->set_gauge(GAUGE_GENERIC, t->generic);
    environment_u* environment = current_environment();
    const uint32_t minutes = environment ? environment->get_time_of_day() % MINUTES_PER_DAY : 0;
    const float minute = float(minutes % 60);
    cabin->set_gauge(GAUGE_CLOCK_BIG, minute);
    // The small hand creeps with the minutes on a 12 hour dial: minute 870 of the day is 14:30, so
    // the big hand gets 30 and the small one 2 + 0.5 = 2.5.
    cabin->set_gauge(GAUGE_CLOCK_SMALL, float((minutes / 60) % 12) + minute / 60.0f);

    const placement_t at = t->get_placement();
    const bool sheltered = environment && environment->no_weather_contains(at.position);
    // The inverse of the truck's orientation turns the body velocity into the truck's own axes,
    // where x is the sideways part the drops need. The copy is there because invert works in
    // place.
    quat_t into_truck = at.orientation;
    into_truck.invert();
    const float lateral = into_truck.rotate(t->body_velocity()).x;
    for (game_actor_glass_u* drops : {cabin->left_drops.get(), cabin->right_drops.get()}) {
        if (!drops)
            continue;
        drops->sheltered = sheltered ? 1 : 0;
        drops->set_flow(mph, lateral, dt);
        drops->update(dt);
    }
    // Switching off does not stop the blade midway: it keeps stepping until it is back at the rest
    // angle.
    if (wipers_on || wiper_angle > cabin->wiper_rest_angle)
        step_wipers(dt);
}

void game_actor_u::update_dashboard_lamps()
{
    visual_interior_u* cabin = interior.get();
    physics_vehicle_4wheel_u* t = live_truck();
    if (!cabin || !t || camera_mode != CAMERA_MODE_INTERIOR)
        return;
    // The start lights all six lamps and takes precedence over the ignition state and the real
    // readings.
    if (engine_starting) {
        for (unsigned lamp : {LAMP_LEFT_BLINKER, LAMP_RIGHT_BLINKER, LAMP_WATER_TEMP, LAMP_LOW_AIR, LAMP_BATTERY,
                              LAMP_LOW_FUEL})
            cabin->set_lamp(lamp, true);
        return;
    }
    // Only the four warning lamps go dark here; the blinkers are not touched and keep the state
    // last given to them.
    if (!ignition_on) {
        for (unsigned lamp : {LAMP_WATER_TEMP, LAMP_LOW_AIR, LAMP_BATTERY, LAMP_LOW_FUEL})
            cabin->set_lamp(lamp, false);
        return;
    }
    cabin->set_lamp(LAMP_WATER_TEMP, t->is_water_temp_high());
    cabin->set_lamp(LAMP_LOW_AIR, t->is_spring_brake_applied());
    cabin->set_lamp(LAMP_BATTERY, t->is_battery_low());
    cabin->set_lamp(LAMP_LOW_FUEL, t->is_fuel_low());
}

void game_actor_u::step_wipers(float dt)
{
    visual_interior_u* cabin = interior.get();
    if (!cabin)
        return;
    const float rest = cabin->wiper_rest_angle, maximum = cabin->wiper_max_angle;
    const float period = cabin->wiper_length;
    // The period covers the way up and back, hence the factor 2: from 0 to 90 degrees with a
    // period of 1.5 s the blade moves at 120 degrees per second. A period of zero or less gives
    // speed 0 instead of a division by zero.
    const float speed = period > 0.0f ? 2.0f * (maximum - rest) / period : 0.0f;
    wiper_angle += speed * wiper_direction * dt;
    if (wiper_angle > maximum) {
        wiper_direction = -wiper_direction;
        // The overshoot is reflected, so the stroke loses no time at the turn: with a maximum of
        // 90, an angle of 93 becomes 87.
        wiper_angle = 2.0f * maximum - wiper_angle;
        if (camera_mode == CAMERA_MODE_INTERIOR)
            if (sound_u* sound = wiper_sound_left_to_right.get())
                sound->play();
    } else if (wiper_angle <= rest) {
        wiper_direction = -wiper_direction;
        wiper_angle = 2.0f * rest - wiper_angle;
        // With the wipers off the reflected angle is replaced by exactly the rest angle, which
        // ends the stepping in update_dashboard. The direction has already been turned upward for
        // the next start.
        if (!wipers_on)
            wiper_angle = rest;
        if (camera_mode == CAMERA_MODE_INTERIOR)
            if (sound_u* sound = wiper_sound_right_to_left.get())
                sound->play();
    }
    // The actor keeps the angle in degrees while the drops take radians. Both panes get the same
    // angle, after any turn has been applied.
    for (game_actor_glass_u* drops : {cabin->left_drops.get(), cabin->right_drops.get()})
        if (drops)
            drops->sweep(wiper_angle * DEGREES);
}

void game_actor_u::update_interior_view(r_context_t* context)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (camera_mode != CAMERA_MODE_INTERIOR || !t)
        return;
    if (context)
        context->clear(false, true, true);
    const driveable_vehicle_data_u* data = t->definition.get();
    const unit_base_t* unit = data ? data->interior_camera.get() : nullptr;
    const actor_interior_camera_u* camera =
        unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &actor_interior_camera_u::unit_descriptor)
            ? static_cast<const actor_interior_camera_u*>(unit)
            : nullptr;
    const quat_t truck_orientation = t->get_placement().orientation;
    // The camera stays at the origin and the cab is lowered by the uplift instead: an uplift of
    // 0.1 puts the cab at y -0.1. The truck's world position is left out, and only its orientation
    // enters.
    const placement_t cab(vec3(0.0f, camera ? -camera->uplift : 0.0f, 0.0f), truck_orientation);
    const placement_t head(vec3(0.0f, 0.0f, 0.0f),
                           camera ? truck_orientation * camera->view_attitude.get_quaternion() : truck_orientation);
    visual_interior_u* cabin = interior.get();
    if (cabin)
        cabin->render(head, cab, t->light_packet.get());
    if (model_object_u* hood = t->hood_model.get()) {
        hood->get_placement_node()->set_relative(cab);
        hood->draw();
    }
    if (cabin)
        for (game_actor_glass_u* drops : {cabin->left_drops.get(), cabin->right_drops.get()})
            if (drops)
                drops->render(head, cab);
}

}  // namespace morva
