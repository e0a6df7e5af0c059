// cameras: units that give one view placement per frame, the free debug camera, cameras that follow a vehicle with a line-of-sight check, and mirror cameras
#include "game/scene/camera.h"

#include <cmath>
#include <numbers>

#include "game/management/base_ctrl.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/physics_vehicle.h"

namespace morva {

namespace {

// Holds what the cameras share: the update cycle, the sight check and the heading helpers.
// actor_camera_u::update calls the derived compute for a placement, then tests the line from the
// vehicle and moves distance_factor between 0 and 1, which a later compute can turn into a shorter
// or longer distance. The vehicle comes through set_target, and target() hides it once it is no
// longer alive.
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float PI = std::numbers::pi_v<float>;
// The collision mask of the camera's sight line: the static world only.
constexpr uint32_t SIGHT_RAY_MASK = 21;
// The sight line starts this high above the vehicle's point.
constexpr float SIGHT_LIFT = 0.5f;

}  // namespace

MV_UNIT_DEFINE(base_camera)

MV_UNIT_DEFINE(actor_camera_u,
               MV_ATTR(validation, UA_BOOL, nullptr),
               MV_ATTR(validation_speed_positive, UA_REAL, nullptr),
               MV_ATTR(validation_speed_negative, UA_REAL, nullptr))

MV_UNIT_DEFINE(debug_camera_u)
MV_UNIT_DEFINE(mirror_camera_u)

base_camera::base_camera(unit_system_t* system) : unit_t(system) {}

void base_camera::update(float) {}

void base_camera::reset() {}

actor_camera_u::actor_camera_u(unit_system_t* system) : base_camera(system) {}

void actor_camera_u::compute(float) {}

void actor_camera_u::set_target(physics_vehicle_u* vehicle)
{
    followed.set(vehicle);
}

physics_vehicle_u* actor_camera_u::target() const
{
    physics_vehicle_u* vehicle = followed.get();
    return vehicle && vehicle->is_alive() ? vehicle : nullptr;
}

bool actor_camera_u::line_of_sight_clear() const
{
    const physics_vehicle_u* vehicle = target();
    base_ctrl_u* world = base_ctrl_current();
    // Anything missing counts as clear, so nothing pulls the camera in.
    if (!vehicle || !world || !world->physics_scene)
        return true;
    const vec3 from = vehicle->get_placement().position + vec3(0.0f, SIGHT_LIFT, 0.0f);
    vec3 d = placement_position - from;
    const float length = d.length() + 1.0f;
    // The items near the line must have their collision in the scene before the ray is cast, or it
    // would pass through them.
    world->visit_items_near(from, vec3(length, length, length));
    // A camera exactly at the start point gives no direction to cast along.
    if (!d.normalize())
        return true;
    physics_ray_hit_t hit;
    return !world->physics_scene->ray_cast(SIGHT_RAY_MASK, from, d, length, &hit);
}

void actor_camera_u::update(float dt)
{
    compute(dt);
    if (!validation)
        return;
    if (line_of_sight_clear()) {
        // Growth is tried first and undone when the farther place is blocked; otherwise the camera
        // would swing in and out at an obstacle. With factor 0.5, dt 0.1 and a speed of 2 the
        // trial uses 0.7 and falls back to 0.5.
        const float kept_factor = distance_factor;
        const vec3 kept_position = placement_position;
        const quat_t kept_orientation = placement_orientation;
        const float raised = distance_factor + dt * validation_speed_positive;
        distance_factor = raised < 1.0f ? raised : 1.0f;
        compute(0.0f);
        if (!line_of_sight_clear()) {
            distance_factor = kept_factor;
            placement_position = kept_position;
            placement_orientation = kept_orientation;
        }
    } else {
        // The placement is not computed again here, so the smaller factor shows from the next
        // compute on.
        const float lowered = distance_factor - dt * validation_speed_negative;
        distance_factor = lowered > 0.0f ? lowered : 0.0f;
    }
}

void debug_camera_u::update(float)
{
    placement_position = position;
    placement_orientation = attitude.get_quaternion();
}

void mirror_camera_u::set_view(const vec3& at, const vec3& along)
{
    offset = at;
    direction = along;
    direction.normalize();
}

void mirror_camera_u::compute(float)
{
    const physics_vehicle_u* vehicle = target();
    if (!vehicle)
        return;
    const placement_t at = vehicle->get_placement();
    quat_t look;
    // Only the turned direction goes in, so the vehicle's roll about it does not tilt the mirror's
    // view.
    look.set_cartes(at.orientation.rotate(direction));
    placement_orientation = look;
    placement_position = at.position + at.orientation.rotate(offset);
}

attitude_t camera_smooth_heading(const attitude_t& target, const attitude_t& current, float dt, float speed)
{
    const float a = std::fmod(target.yaw, TWO_PI);
    const float b = std::fmod(current.yaw, TWO_PI);
    // The extra turn starts the difference below zero for headings in [0, 2 pi), and the loop
    // lifts it to the shortest way. Target 0.1 and current 6.2 give -12.38, then -6.10, then 0.18:
    // a small turn across zero.
    float diff = a - (b + TWO_PI);
    while (diff < -PI)
        diff += TWO_PI;
    attitude_t result = current;
    if (std::fabs(diff) > 0.01f) {
        const float boost = 0.05f * std::fabs(diff) > 1.0f ? 0.05f * std::fabs(diff) : 1.0f;
        result.yaw = current.yaw + boost * diff * dt * speed;
    }
    // fmod keeps the sign, so a turn is added first: -0.1 becomes 6.18.
    result.yaw = std::fmod(result.yaw + TWO_PI, TWO_PI);
    return result;
}

attitude_t camera_flat_attitude(const placement_t& placement)
{
    vec3 forward = placement.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    // Dropping the height removes the pitch, and roll does not change the forward axis, so only
    // the heading is left.
    forward.y = 0.0f;
    forward.normalize();
    attitude_t flat;
    flat.set(forward);
    return flat;
}

}  // namespace morva
