// test plug-in of the game's host runs: a drive's way over the ground and the rule a player follows along it with the keyboard's steering, throttle and brake
#include "tests/game/host_run/drive_rule.h"

#include <cmath>
#include <initializer_list>

namespace game_script {

namespace {

constexpr float PI = 3.14159265f;
// Points closer than this to the last one are left out.
constexpr float POINT_SPACING_MIN = 0.1f;
// The keyboard turns the wheel at this many full locks a second.
constexpr float KEY_STEERING_RATE = 1.0f;
// The steering the turning shows is trusted above this speed (m/s), and draws the reckoning
// this share of the way towards it in a frame.
constexpr float TURNING_SHOWN_SPEED = 0.7f;
constexpr float TURNING_TRUST = 0.25f;
// The look-ahead of the steering: LOOK_BASE metres and LOOK_PER_SPEED seconds of the speed,
// at least LOOK_MIN and at most LOOK_MAX. A truck with a trailer takes a junction's corner
// wide enough on it, and keeps the straight road without weaving.
constexpr float LOOK_BASE = 4.0f;
constexpr float LOOK_PER_SPEED = 0.7f;
constexpr float LOOK_MIN = 7.0f;
constexpr float LOOK_MAX = 22.0f;
// Backing, the truck's body swings round the rear axles it steers by: a shorter look-ahead
// takes it onto its line within the few metres before a trailer.
constexpr float LOOK_BACKWARDS = 5.0f;
// Bends are looked for this far ahead, in steps of this many metres.
constexpr float BEND_LOOK = 90.0f;
constexpr float BEND_STEP = 2.0f;
// The sideways pull (m/s^2) allowed in a bend, and the slowest speed a bend asks for.
constexpr float BEND_PULL = 0.8f;
constexpr float BEND_SPEED_MIN = 2.0f;
// The slowing (m/s^2) planned before a bend, and before a stop.
constexpr float PLANNED_SLOWING = 0.8f;
constexpr float STOP_SLOWING = 0.8f;
// The slowest speed the rule keeps on the way, and the speed it stops from, near the end.
constexpr float CREEP = 1.5f;
constexpr float STOP_WITHIN = 0.4f;
// The pedals: throttle below the speed wanted less this, brake above it plus a share of it,
// at least BRAKE_ABOVE_MIN (m/s).
constexpr float THROTTLE_BELOW = 0.3f;
constexpr float BRAKE_ABOVE_SHARE = 0.1f;
constexpr float BRAKE_ABOVE_MIN = 0.4f;
// Below this speed (m/s) a brake not held already stays off: the gearbox takes a new press
// at a standstill as the wish to reverse.
constexpr float BRAKE_PRESS_MIN = 0.45f;

float distance(ground_t a, ground_t b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// Moves s by step towards the limit, not past it.
float approach(float s, float step, float limit)
{
    return step > 0.0f ? std::fmin(s + step, limit) : std::fmax(s + step, limit);
}

}  // namespace

bool drive_path_t::add(ground_t p)
{
    if (m_count > 0 && distance(m_points[m_count - 1], p) < POINT_SPACING_MIN)
        return true;
    if (m_count == POINTS_MAX)
        return false;
    m_along[m_count] = m_count ? m_along[m_count - 1] + distance(m_points[m_count - 1], p) : 0.0f;
    m_points[m_count++] = p;
    return true;
}

ground_t drive_path_t::at(float s) const
{
    if (m_count == 0)
        return ground_t{};
    if (m_count == 1)
        return m_points[0];
    // The leg that holds s: the first or last one beyond the ends.
    unsigned i = 0;
    while (i + 2 < m_count && m_along[i + 1] < s)
        ++i;
    const float span = m_along[i + 1] - m_along[i];
    const float u = span > 0.0f ? (s - m_along[i]) / span : 0.0f;
    return ground_t{m_points[i].x + (m_points[i + 1].x - m_points[i].x) * u,
                    m_points[i].z + (m_points[i + 1].z - m_points[i].z) * u};
}

float drive_path_t::nearest(ground_t p, float from, float back, float reach, float* off) const
{
    float best = 1e30f, found = from;
    for (unsigned i = 0; i + 1 < m_count; ++i) {
        if (m_along[i + 1] < from - back)
            continue;
        if (m_along[i] > from + reach)
            break;
        const ground_t a = m_points[i], b = m_points[i + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float l2 = dx * dx + dz * dz;
        // The last leg runs on past its end.
        const float high = i + 2 == m_count ? 1e30f : 1.0f;
        const float u = l2 > 0.0f ? clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / l2, 0.0f, high) : 0.0f;
        const float d = std::hypot(a.x + u * dx - p.x, a.z + u * dz - p.z);
        if (d < best) {
            best = d;
            found = m_along[i] + u * (m_along[i + 1] - m_along[i]);
        }
    }
    if (off)
        *off = m_count > 1 ? best : distance(p, at(0.0f));
    return found;
}

float drive_path_t::bend(float s) const
{
    const ground_t a = at(s - BEND_SPAN), b = at(s), c = at(s + BEND_SPAN);
    if (distance(a, b) < 0.5f * BEND_SPAN || distance(b, c) < 0.5f * BEND_SPAN)
        return 0.0f;
    float turn = std::fabs(std::atan2(c.z - b.z, c.x - b.x) - std::atan2(b.z - a.z, b.x - a.x));
    if (turn > PI)
        turn = 2.0f * PI - turn;
    return turn / BEND_SPAN;
}

float keyboard_steering_after(float s, int key, float dt)
{
    const float r = KEY_STEERING_RATE;
    if (key > 0) {
        s = approach(s, r * dt, 1.0f);
        if (s < 0.0f)
            s = std::fmin(approach(s, 4.0f * r * dt, 1.0f), 0.0f);
    } else if (key < 0) {
        s = approach(s, -r * dt, -1.0f);
        if (s > 0.0f)
            s = std::fmax(approach(s, -4.0f * r * dt, -1.0f), 0.0f);
    } else if (s > 0.0f) {
        s = std::fmax(s - 3.0f * r * dt, 0.0f);
    } else if (s < 0.0f) {
        s = std::fmin(s + 3.0f * r * dt, 0.0f);
    }
    return s;
}

int steering_key(float s, float wanted, float dt)
{
    int best = 0;
    float best_miss = std::fabs(keyboard_steering_after(s, 0, dt) - wanted);
    for (int key : {1, -1}) {
        const float miss = std::fabs(keyboard_steering_after(s, key, dt) - wanted);
        if (miss < best_miss) {
            best = key;
            best_miss = miss;
        }
    }
    return best;
}

float steering_from_turning(float reckoned, float yaw_rate, float speed)
{
    if (!(std::fabs(speed) > TURNING_SHOWN_SPEED) || !std::isfinite(yaw_rate))
        return reckoned;
    const float shown = std::atan(truck_geometry::WHEELBASE * yaw_rate / speed) / truck_geometry::FULL_LOCK;
    return reckoned + TURNING_TRUST * (clamp(shown, -1.0f, 1.0f) - reckoned);
}

float drive_rule_t::wanted_speed(const drive_path_t& path, float s) const
{
    float wanted = cruise;
    for (float ahead = 0.0f; ahead <= BEND_LOOK; ahead += BEND_STEP) {
        const float bend = path.bend(s + ahead);
        if (bend <= 0.0f)
            continue;
        const float in_bend = std::fmax(std::sqrt(BEND_PULL / bend), BEND_SPEED_MIN);
        wanted = std::fmin(wanted, std::sqrt(in_bend * in_bend + 2.0f * PLANNED_SLOWING * ahead));
    }
    if (!stop)
        return std::fmax(wanted, std::fmin(CREEP, cruise));
    const float to_go = path.length() - s;
    if (to_go < STOP_WITHIN)
        return 0.0f;
    wanted = std::fmin(wanted, std::sqrt(2.0f * STOP_SLOWING * (to_go - STOP_WITHIN)));
    return std::fmax(wanted, std::fmin(CREEP, std::fmin(cruise, 0.5f + to_go)));
}

float drive_rule_t::wanted_steering(const drive_path_t& path, const truck_view_t& truck, float s_rear) const
{
    // The circle through the rear axles tangent to the truck's heading asks the same wheel
    // angle whichever way the truck runs on it.
    const float look = clamp(LOOK_BASE + LOOK_PER_SPEED * std::fabs(truck.speed), backwards ? LOOK_BACKWARDS : LOOK_MIN,
                             LOOK_MAX);
    const ground_t target = path.at(s_rear + look);
    const float dx = target.x - truck.rear.x, dz = target.z - truck.rear.z;
    // The truck's right is its heading turned a quarter clockwise seen from above.
    const float left = -(dx * -truck.forward.z + dz * truck.forward.x);
    const float d2 = dx * dx + dz * dz;
    if (d2 <= 0.0f)
        return 0.0f;
    const float curvature = 2.0f * left / d2;
    return clamp(std::atan(truck_geometry::WHEELBASE * curvature) / truck_geometry::FULL_LOCK, -1.0f, 1.0f);
}

void drive_rule_t::pedals(float speed, float wanted, bool braking_before, drive_keys_t* keys)
{
    keys->throttle = false;
    keys->brake = false;
    if (wanted <= 0.0f) {
        // The stop: braked down, and held on once still.
        keys->brake = speed > BRAKE_PRESS_MIN || braking_before;
        return;
    }
    if (speed < wanted - THROTTLE_BELOW) {
        keys->throttle = true;
        return;
    }
    const float above = std::fmax(BRAKE_ABOVE_SHARE * wanted, BRAKE_ABOVE_MIN);
    if (speed > wanted + above && (speed > BRAKE_PRESS_MIN || braking_before))
        keys->brake = true;
}

}  // namespace game_script
