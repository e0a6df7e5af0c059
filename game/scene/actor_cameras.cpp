// actor cameras: the five views of the player's truck (behind, bumper, interior, top, roadside TV) whose parameters come from the camera storage
#include "game/scene/actor_cameras.h"

#include <cmath>
#include <numbers>

#include "game/actors/game_actor.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_binder.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// Places five views of the vehicle that target() returns, each in its own compute.
// actor_camera_u::update runs compute(dt) and, with validation on, may run compute(0) again to try
// a larger distance_factor; the heading, speed, glance and shift steps scale with dt and so rest
// in that second pass. Without a live target the last placement stays. Only the behind and top
// views read distance_factor to pull in.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float DEGREES = PI / 180.0f;
// The look keys turn the head at this many radians per second.
constexpr float LOOK_RATE = PI / 2.0f;
// A look heading this far from the default shows the glance rather than the mouse look.
constexpr float LOOK_SHOWN = 0.1f;
// Full speed distance at 40 km/h.
constexpr float SPEED_FACTOR_PER_KMH = 0.025f;
// The TV camera: height ln(d^2 / 30) above the station, never more than 0.9 m below it.
constexpr float TV_HEIGHT_SCALE = 30.0f;
constexpr float TV_LOWEST = -0.9f;
// Beside a road the TV camera stands a third of the way along on the left or two thirds
// along on the right.
constexpr float TV_LEFT_AT = 0.33f;
constexpr float TV_RIGHT_AT = 0.66f;

float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// Without a host input function every impulse reads 0, as if no key were held.
float impulse(int32_t code)
{
    return inp_impulse_value ? inp_impulse_value(code) : 0.0f;
}

// Moves value towards target by at most step.
float approach(float value, float target, float step)
{
    // The step is cut at the target, so the value cannot swing around it: from 0.9 towards 1 with
    // a step of 0.3 gives 1. A value already there stays.
    if (value < target)
        return value + step < target ? value + step : target;
    return value - step > target ? value - step : target;
}

}  // namespace

MV_UNIT_DEFINE(actor_behind_rotation_camera_u,
               MV_ATTR(laziness_speed, UA_REAL, nullptr),
               MV_ATTR(rear_z_dist, UA_REAL, nullptr),
               MV_ATTR(rear_trailer_z_dist, UA_REAL, nullptr),
               MV_ATTR(front_z_dist, UA_REAL, nullptr),
               MV_ATTR(side_dist, UA_REAL, nullptr),
               MV_ATTR(behind_rel_speed, UA_REAL, nullptr),
               MV_ATTR(minimum_behind_dist, UA_REAL, nullptr),
               MV_ATTR(behind_dist_coef, UA_REAL, nullptr),
               MV_ATTR(pitch_rot, UA_REAL, nullptr),
               MV_ATTR(y_uplift, UA_REAL, nullptr))

MV_UNIT_DEFINE(actor_bumper_camera_u, MV_ATTR(camera_offset, UA_VEC3, nullptr))

MV_UNIT_DEFINE(actor_interior_camera_u,
               MV_ATTR(uplift, UA_REAL, nullptr),
               MV_ATTR(camera_offset, UA_VEC3, nullptr),
               MV_ATTR(mouse_left_limit, UA_REAL, nullptr),
               MV_ATTR(mouse_right_limit, UA_REAL, nullptr),
               MV_ATTR(mouse_left_right_default, UA_REAL, nullptr),
               MV_ATTR(mouse_up_limit, UA_REAL, nullptr),
               MV_ATTR(mouse_down_limit, UA_REAL, nullptr),
               MV_ATTR(mouse_up_down_default, UA_REAL, nullptr))

MV_UNIT_DEFINE(actor_top_camera_u,
               MV_ATTR(minimum_height, UA_REAL, nullptr),
               MV_ATTR(maximum_height, UA_REAL, nullptr),
               MV_ATTR(speed, UA_REAL, nullptr),
               MV_ATTR(x_offset, UA_REAL, nullptr))

MV_UNIT_DEFINE(actor_tv_camera_u,
               MV_ATTR(max_distance, UA_REAL, nullptr),
               MV_ATTR(prefab_uplift, UA_VEC3, nullptr),
               MV_ATTR(road_uplift, UA_VEC3, nullptr))

void actor_behind_rotation_camera_u::compute(float dt)
{
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const placement_t at = vehicle->get_placement();
    // Only the flat heading is followed, so the truck's pitch and roll on rough ground do not
    // shake the view.
    follow_attitude = camera_smooth_heading(camera_flat_attitude(at), follow_attitude, dt, laziness_speed);

    const float orbit = attitude.yaw;
    // The rear half is an orbit within 90 degrees of straight behind. The test expects a yaw in
    // [0, 2 pi); a negative one counts as rear whatever its size.
    const bool rear = orbit < PI / 2.0f || orbit > 3.0f * PI / 2.0f;
    // With a trailer hitched to the player's truck the camera stays further back.
    base_ctrl_u* world = base_ctrl_current();
    const game_actor_u* player = world ? world->get_player_actor() : nullptr;
    const bool towing = player && static_cast<const physics_vehicle_u*>(player->live_truck()) == vehicle && player->is_trailer_attached();
    const float reach = rear ? (towing ? rear_trailer_z_dist : rear_z_dist) : front_z_dist;
    const float c = std::fabs(std::cos(orbit));
    // The distance shrinks with the cosine towards the side but not below side_dist: with a reach
    // of 10 and a side_dist of 6 it is 10 straight behind, and at 60 degrees 6 rather than 5.
    const float dist = c * reach > side_dist ? c * reach : side_dist;
    // Both branches give 0.5 at the side, so the height does not jump between the halves; it is 0
    // straight behind and 1.5 straight in front.
    const float lift = rear ? (1.0f - c) * 0.5f : c + 0.5f;

    // Reversing gives a negative product, which the clamp turns to 0; 20 km/h gives 0.5.
    const float wanted = clamp(vehicle->get_speed_kmh() * SPEED_FACTOR_PER_KMH, 0.0f, 1.0f);
    speed_factor = approach(speed_factor, wanted, dt * behind_rel_speed);
    // Speed adds up to 3 to the distance, and distance_factor scales only the part beyond the
    // minimum, so factor 0 ends at minimum_behind_dist. With dist 10, minimum 4, coefficient 1,
    // full speed and factor 0.5 it is (13 - 4) x 0.5 + 4 = 8.5.
    const float z = ((speed_factor * 3.0f + dist) - minimum_behind_dist) * behind_dist_coef * distance_factor +
                    minimum_behind_dist;

    quat_t around, pitch;
    around.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), orbit);
    pitch.set(ypr_t(0.0f, pitch_rot, 0.0f));
    // The offset is turned by the finished orientation, so the truck's point stays 2.5 below and z
    // ahead in the camera's own axes, whatever the orbit.
    placement_orientation = follow_attitude.get_quaternion() * around * pitch;
    placement_position = at.position + placement_orientation.rotate(vec3(0.0f, 2.5f, z));
    // Taken off along the world's vertical after the turn; a positive y_uplift lowers the camera.
    placement_position.y -= lift + y_uplift;
}

void actor_behind_rotation_camera_u::reset()
{
    attitude.reset();
    // Takes the heading over at once; the update below has dt 0 and would not turn it.
    if (const physics_vehicle_u* vehicle = target())
        follow_attitude = camera_flat_attitude(vehicle->get_placement());
    update(0.0f);
}

void actor_bumper_camera_u::compute(float)
{
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const placement_t at = vehicle->get_placement();
    placement_orientation = at.orientation;
    // The offset turns with the full orientation, so the camera pitches and rolls with the truck.
    placement_position = at.position + at.orientation.rotate(camera_offset);
}

void actor_interior_camera_u::update_look_keys(float dt)
{
    const float step = LOOK_RATE * dt;
    look_attitude.yaw = approach(look_attitude.yaw, mouse_left_right_default * DEGREES, step);
    // A held key adds two steps after the return above took one, a net single step away from the
    // default. At dt 0.1 a step is 0.157 rad: the first frame from rest gains 0.314, later ones
    // 0.157. At the limit the return is made good each frame, so the glance holds still.
    if (impulse(IMPULSE_LOOK_LEFT) != 0.0f) {
        const float raised = look_attitude.yaw + 2.0f * step;
        look_attitude.yaw = raised < mouse_left_limit * DEGREES ? raised : mouse_left_limit * DEGREES;
    }
    if (impulse(IMPULSE_LOOK_RIGHT) != 0.0f) {
        const float lowered = look_attitude.yaw - 2.0f * step;
        look_attitude.yaw = lowered > mouse_right_limit * DEGREES ? lowered : mouse_right_limit * DEGREES;
    }
}

void actor_interior_camera_u::update_mouse()
{
    // An impulse of 1 turns the head by one degree, whatever the frame time. Left and up are
    // positive, so the right and down limits are the lower bounds.
    mouse_attitude.yaw = clamp(mouse_attitude.yaw + (impulse(IMPULSE_MOUSE_LEFT) - impulse(IMPULSE_MOUSE_RIGHT)) * DEGREES,
                               mouse_right_limit * DEGREES, mouse_left_limit * DEGREES);
    mouse_attitude.pitch = clamp(mouse_attitude.pitch + (impulse(IMPULSE_MOUSE_UP) - impulse(IMPULSE_MOUSE_DOWN)) * DEGREES,
                                 mouse_down_limit * DEGREES, mouse_up_limit * DEGREES);
}

void actor_interior_camera_u::compute(float dt)
{
    // Input is taken before the target check, so both attitudes keep moving while no vehicle is
    // alive.
    update_look_keys(dt);
    update_mouse();
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const placement_t at = vehicle->get_placement();
    placement_position = at.position + at.orientation.rotate(camera_offset);
    if (std::fabs(look_attitude.yaw - mouse_left_right_default * DEGREES) > LOOK_SHOWN) {
        placement_orientation = at.orientation * look_attitude.get_quaternion();
        view_attitude = look_attitude;
        // The mouse look goes to rest during a glance, so when the glance falls within 0.1 rad of
        // the default, the view passes to a nearby direction and not to an old mouse position.
        mouse_attitude = attitude_t(mouse_left_right_default * DEGREES, mouse_up_down_default * DEGREES, 0.0f);
    } else {
        placement_orientation = at.orientation * mouse_attitude.get_quaternion();
        view_attitude = mouse_attitude;
    }
}

void actor_interior_camera_u::reset()
{
    attitude.reset();
    // Both attitudes start at the same rest, so the update below finds no glance to show.
    const attitude_t rest(mouse_left_right_default * DEGREES, mouse_up_down_default * DEGREES, 0.0f);
    mouse_attitude = rest;
    look_attitude = rest;
    update(0.0f);
}

void actor_top_camera_u::compute(float dt)
{
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const placement_t at = vehicle->get_placement();
    placement_position = at.position;
    // With heights 10 and 50, a factor of 0.5 gives 30 above the truck.
    placement_position.y += minimum_height + (maximum_height - minimum_height) * distance_factor;
    placement_orientation = camera_flat_attitude(at).get_quaternion();
    // Only gear -1 counts as reversing; neutral shifts the view ahead like the forward gears.
    const float toward = vehicle->get_gear() == -1 ? 1.0f : -1.0f;
    // The shift slides over time instead of jumping at a gear change: at speed 0.5 the whole way
    // from 1 to -1 takes 4 seconds.
    shift_factor = clamp(shift_factor + toward * dt * speed, -1.0f, 1.0f);
    // Forward is -z, so a negative factor with a positive x_offset moves the camera ahead. This
    // must come before the tilt below, after which the local z axis points up.
    placement_position = placement_position + placement_orientation.rotate(vec3(0.0f, 0.0f, x_offset * shift_factor));
    quat_t down;
    down.set_axis_angle(vec3(-1.0f, 0.0f, 0.0f), PI / 2.0f);
    placement_orientation = placement_orientation * down;
}

void actor_top_camera_u::reset()
{
    shift_factor = 0.0f;
    update(0.0f);
}

void actor_tv_camera_u::choose_station(const vec3& vehicle_position)
{
    const physics_vehicle_u* vehicle = target();
    const kdop_item_u* item = vehicle ? vehicle->get_current_item() : nullptr;
    // Without a live item the old station stays, even beyond max_distance.
    if (!item || !item->is_alive())
        return;
    if (const road_item_u* road = as_road(item)) {
        // Beside a road: the nearer of the roadside placements a third of the way along on
        // the left and two thirds along on the right (the right one on a tie), raised.
        const vec3 left = road->get_roadside_placement(TV_LEFT_AT, true).position;
        const vec3 right = road->get_roadside_placement(TV_RIGHT_AT, false).position;
        const bool left_nearer =
            (left - vehicle_position).length_squared() < (right - vehicle_position).length_squared();
        // The uplift is added after the choice and has no part in which side is nearer.
        station = (left_nearer ? left : right) + road_uplift;
        return;
    }
    const node_item_u* node = item->get_node_count() ? item->get_node(0) : nullptr;
    if (node)
        station = node->position + prefab_uplift;
}

void actor_tv_camera_u::compute(float)
{
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const vec3 v = vehicle->get_placement().position;
    if ((v - station).length_squared() > max_distance * max_distance)
        choose_station(v);
    // Measured again, since the station may just have moved.
    const float squared = (v - station).length_squared();
    // ln of 0 is minus infinity: a truck standing on the station keeps the lowest height.
    const float h = squared > 0.0f ? std::log(squared / TV_HEIGHT_SCALE) : TV_LOWEST;
    // At 60 m the height is ln(3600 / 30), about 4.8 m; it is 0 near 5.5 m and reaches the lowest
    // value near 3.5 m.
    placement_position = station + vec3(0.0f, h > TV_LOWEST ? h : TV_LOWEST, 0.0f);
    const vec3 look = v - placement_position;
    // A zero vector has no direction, so the last orientation stays.
    if (look.length_squared() > 0.0f)
        placement_orientation.set_cartes(look);
}

bool register_camera_units(bindery_t& bindery)
{
    // A further camera class has to be added to this table to be registered by this function.
    static const unit_descriptor_t* const classes[] = {
        &actor_behind_rotation_camera_u::unit_descriptor, &actor_bumper_camera_u::unit_descriptor,
        &actor_interior_camera_u::unit_descriptor,        &actor_top_camera_u::unit_descriptor,
        &actor_tv_camera_u::unit_descriptor,
    };
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    return true;
}

}  // namespace morva
