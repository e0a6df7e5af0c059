// drivetrain and wheel spin: gears and ratios, the engine torque curve, the engine speed and each wheel's spin and longitudinal force
#include <cmath>
#include <limits>

#include "game/physics/physics_actor.h"
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/math/geometry_points.h"

namespace morva {

namespace {

// Wear at or above this breaks an engine or a transmission.
constexpr float BROKEN_WEAR = 0.97f;
// Revolutions per minute to radians per second, and back.
constexpr float RPM_TO_RAD = 0.1047198f;
constexpr float RAD_TO_RPM = 9.549296f;
// The engine never turns slower than this once running.
constexpr float IDLE_RPM = 300.0f;
constexpr float FULL_TORQUE_RPM = 2500.0f;
constexpr float WHEEL_SPIN_LIMIT = 150.0f;
// The add-on that strengthens the service brakes.
constexpr uint32_t BRAKE_ASSIST_ADDON = 1;

float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// v turned about the up axis by the heading in degrees.
vec3 turn_heading(const vec3& v, float degrees)
{
    vec3 out;
    normal_rotate(&out, v, ypr_t(degrees, 0.0f, 0.0f));
    return out;
}

}  // namespace

bool physics_vehicle_u::is_engine_broken() const
{
    return engine && engine->wear >= BROKEN_WEAR;
}

bool physics_vehicle_u::is_transmission_broken() const
{
    return transmission && transmission->wear >= BROKEN_WEAR;
}

float physics_vehicle_u::get_total_ratio(int32_t g) const
{
    if (g == 0 || !transmission)
        return 0.0f;
    const array_dyn_t<float>& ratios = transmission->ratios;
    const unsigned index = g < 0 ? 0u : unsigned(g);
    // A gear without an entry has no ratio.
    return index < ratios.count() ? ratios[index] : 0.0f;
}

float physics_vehicle_u::get_rpm_for_gear(int32_t g) const
{
    const float current = get_total_ratio(gear);
    // Neutral (and a present gear without a ratio) has no engine speed to carry over.
    if (gear == 0 || current == 0.0f)
        return 0.0f;
    return get_total_ratio(g) * (rpm / current);
}

void physics_vehicle_u::set_gear(int32_t g)
{
    if (!transmission || is_transmission_broken())
        return;
    if (g < -1 || int64_t(g) >= int64_t(transmission->ratios.count()))
        return;
    rpm = get_rpm_for_gear(g);
    gear = g;
}

float physics_vehicle_u::get_engine_torque(float r, float t) const
{
    if (!engine)
        return 0.0f;
    const float full = engine->torque;
    const float k = 1.0f - engine->wear;
    const float low = 0.33f * full;
    if (r <= IDLE_RPM)
        return k * low * t;
    if (r <= FULL_TORQUE_RPM)
        return k * (low + (1.0f - (FULL_TORQUE_RPM - r) * 0.00045454546f) * (full - low)) * t;
    return k * full * t;
}

void physics_vehicle_u::approach_rpm(float target, float rate)
{
    if (target < IDLE_RPM) {
        rpm = IDLE_RPM;
        return;
    }
    const float step = rate * step_time();
    if (rpm < target)
        rpm = rpm + step > target ? target : rpm + step;
    else if (rpm > target)
        rpm = rpm - step < target ? target : rpm - step;
}

void physics_vehicle_u::compute_wheel_forces(vec3* out, unsigned i, float steer)
{
    if (i >= VEHICLE_WHEELS || !definition)
        return;
    const float dt = step_time();
    const float r = definition->wheel_radius;

    // 1-5: the wheel's spin and how it rolls on the road.
    float w = clamp(wheel_spin[i], -WHEEL_SPIN_LIMIT, WHEEL_SPIN_LIMIT);
    wheel_spin[i] = w;
    vec3 v = wheel_local_velocity(i);
    if (steer != 0.0f)
        v = turn_heading(v, -steer);
    float w_free = -v.z / r;
    float s0 = std::fabs(w_free) > 0.0001f ? clamp((w - w_free) / std::fabs(w_free), -1.0f, 1.0f) : 0.0f;
    if (std::fabs(w) < 10.0f) {
        s0 = 0.0f;
        w = w_free;
    }

    // 6-7: the tyre's longitudinal coefficients and its reaction torque.
    const float load = get_wheel_load(i);
    float B, C, D, E;
    const bool grips = tyre_coefficients(false, i, load * 0.001f, &B, &C, &D, &E);
    const float tyre_torque =
        wheel_contact[i] && grips ? -pacejka_magic_formula(s0 * 100.0f, B, C, D, E) * load * r : 0.0f;

    // 8: how fast the engine lets the wheel turn; unlimited in neutral.
    const float rpm_limit = transmission ? transmission->rpm_limit : std::numeric_limits<float>::infinity();
    float allowed = gear >= 2 ? rpm + 100.0f : (gear == 1 ? rpm_limit : 3000.0f);
    if (allowed >= rpm_limit)
        allowed = rpm_limit;
    const float ratio = get_total_ratio(gear);
    const float differential = transmission ? transmission->differential_ratio : 0.0f;
    const float w_max = ratio * differential == 0.0f ? std::numeric_limits<float>::infinity()
                                                     : allowed * RPM_TO_RAD / ratio / differential;

    // 9: a wheel that is not driven rolls freely, without drive or brake.
    if (!wheel_driven[i]) {
        wheel_spin[i] = w_free;
        wheel_slip[i] = 0.0f;
        return;
    }
    if (std::fabs(w) > std::fabs(w_max))
        w = w_max;

    // 11: the engine follows the driven wheels.
    if (gear != 0)
        approach_rpm(ratio * w * differential * RAD_TO_RPM, 600.0f);

    // 12-18: drive and brake torques.
    const float drive_torque =
        throttle > 0.0f ? get_engine_torque(rpm, throttle) * ratio * (1.0f - clutch) * differential * drive_factor
                        : 0.0f;
    const float brake_torque_full = brakes ? brakes->torque : 0.0f;
    const float balance = brakes ? brakes->balance : 0.0f;
    const float b = is_engine_broken() ? 1.0f : brake;
    float brake_torque = 0.0f;
    if (b > 0.1f && has_brake_air()) {
        vehicle_u* owned = vehicle.get();
        const float assist = owned && owned->has_addon(BRAKE_ASSIST_ADDON) ? 1.3f : 1.0f;
        brake_torque = assist * brake_torque_full * b;
    }
    if (is_spring_brake_applied())
        brake_torque += brake_torque_full;
    brake_torque *= i < 2 ? balance : 1.0f - balance;
    brake_torque = engine_brake * brake_torque_full + brake_torque + parking_brake * brake_torque_full;
    if (speed < 0.5f)
        brake_torque = 0.0f;
    // Engine braking: a brake torque like the others, so it takes the size of the ratio
    // alone; the reverse ratio's sign would turn it into a drive backwards.
    if (throttle < 0.05f && gear != 0 && speed * 3.6f > 20.0f)
        brake_torque += get_engine_torque(rpm, 1.0f) * std::fabs(ratio * differential) * 0.015f;

    // 19-21: the wheel's inertia, then drive and tyre, then brakes towards 0.
    const float k = 1.0f / (r * r * 40.0f);
    w = w + dt * (drive_torque + tyre_torque) * k;
    if (std::fabs(w) > std::fabs(w_max))
        w = w_max;
    if (w > 0.0f) {
        w -= dt * k * brake_torque;
        if (w < 0.0f)
            w = 0.0f;
    } else {
        w += dt * k * brake_torque;
        if (w > 0.0f)
            w = 0.0f;
    }
    wheel_spin[i] = w;

    // 22-25: slip and the longitudinal force.
    if (std::fabs(w_free) < 0.0001f && throttle > 0.0f)
        w_free = 0.0001f;
    wheel_slip[i] = w_free == 0.0f ? 0.0f : clamp((w - w_free) / std::fabs(w_free), -1.0f, 1.0f);
    if (grips) {
        const float limit = 1000.0f * longitudinal_limit[i];
        const float force = clamp(pacejka_magic_formula(wheel_slip[i] * 100.0f, B, C, D, E) * load, -limit, limit);
        *out = vec3(0.0f, 0.0f, -force);
        if (steer != 0.0f)
            *out = turn_heading(*out, steer);
    }

    // 26: in neutral the engine revs freely with the throttle.
    if (gear == 0)
        approach_rpm(throttle * 5000.0f, 6000.0f);
}

}  // namespace morva
