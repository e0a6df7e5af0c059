// wheel force application: rolling resistance, the lateral and longitudinal tyre forces on the wheels, the friction ellipse and holding still
#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/math/geometry_points.h"

namespace morva {

namespace {

// The add-on that keeps the rear's grip while braking.
constexpr uint32_t ANTI_LOCK_ADDON = 2;
// Steering angle of a front wheel in degrees per unit of wheel angle.
constexpr float STEER_DEGREES = 50.0f;
// A limit below this (kN) counts as this in the friction ellipse.
constexpr float SMALLEST_LIMIT = 0.001f;

// Returning a new vector lets callers write the result back over the vector they passed in, as the
// force functions do with *out.
vec3 turn_heading(const vec3& v, float degrees)
{
    vec3 out;
    normal_rotate(&out, v, ypr_t(degrees, 0.0f, 0.0f));
    return out;
}

}  // namespace

// Forces are in N and limits in kN, hence the 0.001. With lateral->x 3000 at limit 3 and
// longitudinal->z 4000 at limit 4, a and b are both 1, sum is 2, and both are scaled by 0.707 to
// about 2121 and 2828. Their ratio is kept; the other components are not touched.
void apply_friction_ellipse(vec3* lateral, vec3* longitudinal, float lateral_limit, float longitudinal_limit)
{
    const float a = lateral->x / (lateral_limit > SMALLEST_LIMIT ? lateral_limit : SMALLEST_LIMIT) * 0.001f;
    const float b =
        longitudinal->z / (longitudinal_limit > SMALLEST_LIMIT ? longitudinal_limit : SMALLEST_LIMIT) * 0.001f;
    const float sum = a * a + b * b;
    if (sum > 1.0f) {
        const float s = 1.0f / std::sqrt(sum);
        lateral->x *= s;
        longitudinal->z *= s;
    }
}

// Uses up the contact flags and the contact count gathered before the call and clears them at the
// end, so contacts must be reported again before the next call.
void physics_vehicle_u::apply_wheel_forces()
{
    if (!body)
        return;
    if (const chasis_data_u* data = chassis())
        body->add_force(-velocity_dir * (data->ccr * speed));
    const quat_t q = body->get_orientation();
    vehicle_u* owned = vehicle.get();
    const bool anti_lock = owned && owned->has_addon(ANTI_LOCK_ADDON);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_actor_dynamic_t* wheel = wheel_actors[i];
        if (!wheel)
            continue;
        const float steer = i < 2 ? STEER_DEGREES * wheel_angle[i] : 0.0f;
        wheel->set_orientation(q);
        if (wheel->is_sleeping())
            wheel->set_sleeping(false);
        wheel->body_set_angular_velocity(vec3(0.0f, 0.0f, 0.0f));
        vec3 lateral(0.0f, 0.0f, 0.0f);
        // A wheel without contact gets no lateral force, while its longitudinal force is computed
        // regardless of this flag.
        if (wheel_contact[i])
            compute_lateral_force(&lateral, i, steer);
        vec3 longitudinal(0.0f, 0.0f, 0.0f);
        compute_wheel_forces(&longitudinal, i, steer);
        longitudinal *= surface_grip;
        if (i >= 2) {
            // Applied before the ellipse, so a braked rear wheel enters it with 450 instead of
            // 1000 and leaves more room for the longitudinal force.
            if (!anti_lock && brake > 0.1f)
                lateral.x *= 0.45f;
            lateral.x *= surface_rear_grip;
        }
        apply_friction_ellipse(&lateral, &longitudinal, lateral_limit[i], longitudinal_limit[i]);
        wheel->add_relative_force(longitudinal + lateral);
    }
    for (bool& contact : wheel_contact)
        contact = false;
    // Must be read before the count is reset on the next line.
    all_wheels_on_ground = contact_count == 4;
    contact_count = 0;
    if (brake > 0.5f && speed < 1.0f)
        stop();
}

// Takes the wheel's velocity into the body's frame, then by -steer into the wheel's own frame; the
// force found there is turned back by +steer.
void physics_vehicle_u::compute_lateral_force(vec3* out, unsigned i, float steer)
{
    if (i >= VEHICLE_WHEELS || !wheel_actors[i] || !body)
        return;
    quat_t inverse = body->get_orientation();
    inverse.invert();
    vec3 v = inverse.rotate(wheel_actors[i]->body_get_linear_velocity() * (scene ? scene->get_scale() : 1.0f));
    if (steer != 0.0f)
        v = turn_heading(v, -steer);
    const float v2 = v.length_squared();
    // This branch also keeps the division below away from a zero length.
    if (v2 < 1.0f) {
        // Removes the wheel's share of sideways and vertical motion within one step.
        *out = vec3(v.x, v.y, 0.0f) * (-0.25f * mass / step_time());
    } else {
        const vec3 dir = v * (1.0f / std::sqrt(v2));
        // The factor dir.x gives alpha its sign and makes it 0 for motion straight ahead or
        // straight back.
        const float alpha = vec3_angle(dir, vec3(0.0f, 0.0f, -1.0f)) * dir.x * 57.29578f;
        if (alpha != 0.0f && std::fabs(alpha) < 0.05f) {
            // The callee turns its result by steer itself, so returning here keeps the force from
            // being turned twice.
            compute_low_speed_lateral_force(out, i, steer);
            return;
        }
        const float load = get_wheel_load(i);
        float B, C, D, E;
        *out = vec3(0.0f, 0.0f, 0.0f);
        if (tyre_coefficients(true, i, load * 0.001f, &B, &C, &D, &E)) {
            const float mu = pacejka_magic_formula(alpha, B, C, D, E);
            out->x = -mu * load * surface_grip;
            if (i >= 2)
                out->x *= 2.0f;
        }
    }
    if (steer != 0.0f)
        *out = turn_heading(*out, steer);
}

void physics_vehicle_u::compute_low_speed_lateral_force(vec3* out, unsigned i, float steer)
{
    vec3 v = wheel_local_velocity(i);
    if (steer != 0.0f)
        v = turn_heading(v, -steer);
    // Limits the correction of one step: at mass 1200 and 60 steps a second, a vx of 2 counts as
    // 0.8 and gives 14400 before grip.
    const float vx = v.x < -0.8f ? -0.8f : (v.x > 0.8f ? 0.8f : v.x);
    *out = vec3(-vx * mass * 0.25f * steps_per_second(), 0.0f, 0.0f) * surface_grip;
    if (steer != 0.0f)
        *out = turn_heading(*out, steer);
}

void physics_vehicle_u::hold_still()
{
    if (!body)
        return;
    const bool clear_forces = throttle < 0.1f;
    auto hold = [clear_forces](physics_actor_dynamic_t* actor) {
        if (!actor)
            return;
        if (actor->is_sleeping())
            actor->set_sleeping(false);
        actor->set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
        actor->body_set_angular_velocity(vec3(0.0f, 0.0f, 0.0f));
        // With throttle at 0.1 or more the forces already added stay in place.
        if (clear_forces)
            actor->set_force(vec3(0.0f, 0.0f, 0.0f));
    };
    hold(body);
    for (physics_actor_dynamic_t* wheel : wheel_actors)
        hold(wheel);
}

// The vehicle owns the joint and holds at most one; repeated calls with the same value change
// nothing.
void physics_vehicle_u::set_held(bool held)
{
    if (!held) {
        delete hold_joint;
        hold_joint = nullptr;
        return;
    }
    if (hold_joint || !body || !scene)
        return;
    hold_joint = scene->create_joint();
    // A joint that could not be set up is deleted and the pointer cleared, so a later call can try
    // again.
    if (hold_joint && !hold_joint->make_level_hold(body)) {
        delete hold_joint;
        hold_joint = nullptr;
    }
}

// Clears linear velocities and wheel spin, but neither angular velocities nor forces already
// added.
void physics_vehicle_u::stop()
{
    if (!body)
        return;
    body->set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
    for (physics_actor_dynamic_t* wheel : wheel_actors)
        if (wheel)
            wheel->set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
    for (float& spin : wheel_spin)
        spin = 0.0f;
    speed = 0.0f;
    acceleration = 0.0f;
}

}  // namespace morva
