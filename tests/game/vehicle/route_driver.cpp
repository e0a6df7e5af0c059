// test support: a route along the map's roads and the simple driving rule that follows it with a truck's steering, throttle and brake
#include "tests/game/vehicle/route_driver.h"

#include <cmath>

#include "game/management/item/road_item.h"

using namespace morva;

namespace morva_test {

namespace {

constexpr float PI = 3.14159265f;
// Road legs are sampled about this often, quarter turns in this many pieces.
constexpr float ROAD_SAMPLE = 2.0f;
constexpr unsigned TURN_PIECES = 24;
// The look-ahead of the steering: this much at least, growing with the speed.
constexpr float LOOK_AHEAD_MIN = 7.0f;
constexpr float LOOK_AHEAD_PER_SPEED = 0.9f;
constexpr float LOOK_AHEAD_BASE = 3.0f;
// Bends are looked for this far ahead of the truck.
constexpr float BEND_LOOK = 40.0f;
// The slowest wanted speed until the last half metre.
constexpr float CREEP = 2.0f;

float flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The unit direction on the ground from a to b, (0, 0, 0) when they meet there.
vec3 flat_direction(const vec3& a, const vec3& b)
{
    const float d = flat_distance(a, b);
    return d > 0.0f ? vec3((b.x - a.x) / d, 0.0f, (b.z - a.z) / d) : vec3(0.0f, 0.0f, 0.0f);
}

// The right of a flat heading: forward is -z with +x on the right, so heading h has
// (-h.z, 0, h.x) on its right.
vec3 right_of(const vec3& h)
{
    return vec3(-h.z, 0.0f, h.x);
}

float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

void route_t::add(const vec3& p)
{
    m_turned = false;
    push(p);
}

void route_t::push(const vec3& p)
{
    if (!m_points.empty() && flat_distance(m_points.back(), p) < 0.05f)
        return;
    m_along.push_back(m_points.empty() ? 0.0f : m_along.back() + flat_distance(m_points.back(), p));
    m_points.push_back(p);
}

void route_t::add_road(const road_item_u& road, float t0, float t1, float offset0, float offset1)
{
    const unsigned n = unsigned(std::ceil(road.length * std::fabs(t1 - t0) / ROAD_SAMPLE)) + 1;
    const float travel = t1 >= t0 ? 1.0f : -1.0f;
    for (unsigned i = 0; i <= n; ++i) {
        const float f = float(i) / float(n);
        vec3 p, d;
        road.curve_point(t0 + (t1 - t0) * f, &p, &d);
        const vec3 heading = flat_direction(vec3(0.0f, 0.0f, 0.0f), d * travel);
        add(p + right_of(heading) * (offset0 + (offset1 - offset0) * f));
    }
}

vec3 route_t::heading() const
{
    if (m_turned)
        return m_heading;
    return m_points.size() < 2 ? vec3(0.0f, 0.0f, 0.0f) : flat_direction(m_points[m_points.size() - 2], m_points.back());
}

void route_t::add_quarter_turn(float radius, bool right)
{
    add_turn(radius, 90.0f, right);
}

void route_t::add_turn(float radius, float degrees, bool right)
{
    if (m_points.size() < 2)
        return;
    const vec3 start = m_points.back();
    const vec3 ahead = heading();
    const vec3 side = right_of(ahead) * (right ? 1.0f : -1.0f);
    const vec3 centre = start + side * radius;
    const unsigned pieces = unsigned(std::ceil(float(TURN_PIECES) * degrees / 90.0f));
    const float angle = degrees * PI / 180.0f;
    for (unsigned i = 1; i <= pieces; ++i) {
        const float a = angle * float(i) / float(pieces);
        // From the centre: out to the start (-side) turning towards the heading.
        push(centre + side * (-radius * std::cos(a)) + ahead * (radius * std::sin(a)));
    }
    m_heading = ahead * std::cos(angle) + side * std::sin(angle);
    m_turned = true;
}

void route_t::add_straight(float distance)
{
    if (m_points.size() < 2)
        return;
    const vec3 start = m_points.back();
    const vec3 ahead = heading();
    const unsigned pieces = unsigned(std::ceil(distance / ROAD_SAMPLE));
    for (unsigned i = 1; i <= pieces; ++i)
        push(start + ahead * (distance * float(i) / float(pieces)));
    m_heading = ahead;
    m_turned = true;
}

vec3 route_t::at(float s) const
{
    if (m_points.empty())
        return vec3(0.0f, 0.0f, 0.0f);
    if (s <= 0.0f)
        return m_points.front();
    for (unsigned i = 0; i + 1 < m_points.size(); ++i)
        if (m_along[i + 1] >= s) {
            const float u = (s - m_along[i]) / (m_along[i + 1] - m_along[i]);
            return m_points[i] + (m_points[i + 1] - m_points[i]) * u;
        }
    return m_points.back();
}

float route_t::curvature(float s, float ahead) const
{
    float most = 0.0f;
    for (float d = s; d < s + ahead; d += ROAD_SAMPLE) {
        const vec3 a = at(d), b = at(d + 4.0f), c = at(d + 8.0f);
        float turn = std::fabs(std::atan2(c.z - b.z, c.x - b.x) - std::atan2(b.z - a.z, b.x - a.x));
        if (turn > PI)
            turn = 2.0f * PI - turn;
        most = std::fmax(most, turn / 4.0f);
    }
    return most;
}

float route_t::nearest(const vec3& p, float from, float reach, float* off) const
{
    float best = 1e30f, found = from;
    for (unsigned i = 0; i + 1 < m_points.size(); ++i) {
        if (m_along[i + 1] < from)
            continue;
        if (m_along[i] > from + reach)
            break;
        const vec3 a = m_points[i], b = m_points[i + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float l2 = dx * dx + dz * dz;
        const float u = l2 > 0.0f ? clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / l2, 0.0f, 1.0f) : 0.0f;
        const float d = std::hypot(a.x + u * dx - p.x, a.z + u * dz - p.z);
        if (d < best) {
            best = d;
            found = m_along[i] + u * (m_along[i + 1] - m_along[i]);
        }
    }
    if (off)
        *off = best;
    return found;
}

float route_cursor_t::progress(const vec3& p)
{
    m_progress = m_route.nearest(p, m_progress, 60.0f, &off_line);
    return m_progress;
}

float driving_rule_t::steering(const route_t& route, const placement_t& rear_axle, float s, float speed) const
{
    const float ahead = std::fmax(LOOK_AHEAD_MIN, LOOK_AHEAD_PER_SPEED * speed + LOOK_AHEAD_BASE);
    quat_t back = rear_axle.orientation;
    back.invert();
    // In the truck's own frame forward is -z and right is +x.
    const vec3 local = back.rotate(route.at(s + ahead) - rear_axle.position);
    const float d2 = local.x * local.x + local.z * local.z;
    const float curvature = d2 > 0.0f ? -2.0f * local.x / d2 : 0.0f;
    const float degrees = std::atan(wheelbase * curvature) * 180.0f / PI;
    return clamp(degrees / full_lock_degrees, -1.0f, 1.0f);
}

float driving_rule_t::wanted_speed(const route_t& route, float s, float to_go) const
{
    float wanted = top_speed;
    const float bend = route.curvature(s, BEND_LOOK);
    if (bend > 0.0f)
        wanted = std::fmin(wanted, std::sqrt(bend_acceleration / bend));
    wanted = std::fmin(wanted, std::sqrt(2.0f * braking * std::fmax(to_go, 0.0f)));
    return to_go > 0.5f ? std::fmax(wanted, CREEP) : 0.0f;
}

float driving_rule_t::pedal(float speed, float wanted)
{
    const float e = wanted - speed;
    if (e > 0.0f)
        return -std::fmin(0.35f + 0.25f * e, 1.0f);
    if (wanted <= 0.0f)
        return 1.0f;
    return e < -1.0f ? std::fmin(-0.15f * e, 1.0f) : 0.0f;
}

}  // namespace morva_test
