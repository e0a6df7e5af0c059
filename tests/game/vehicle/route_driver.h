// test support: a route along the map's roads and the simple driving rule that follows it with a truck's steering, throttle and brake
#pragma once
#include <vector>

#include "mvcore/math/placement.h"
#include "mvcore/math/vec_names.h"

namespace morva {
class road_item_u;
}

namespace morva_test {

// A path of points on the ground in driving order, with the distance along it (measured on
// the ground plane) at each point.
class route_t {
public:
    void add(const morva::vec3& p);
    // The road's centre line from curve parameter t0 to t1 (either way) in steps of about
    // 2 m, moved sideways by an offset that goes from offset0 to offset1 along the leg
    // (metres to the right of the way the route runs, negative to its left).
    void add_road(const morva::road_item_u& road, float t0, float t1, float offset0 = 0.0f, float offset1 = 0.0f);
    // A quarter circle of the radius from the last point, turning right (or left) from the
    // way the last two points run.
    void add_quarter_turn(float radius, bool right);
    // An arc of the radius through the angle (degrees) from the last point, turning right (or
    // left) from the way the last two points run.
    void add_turn(float radius, float degrees, bool right);
    // Straight on from the last point, the way the last two points run, for the distance.
    void add_straight(float distance);

    float length() const { return m_along.empty() ? 0.0f : m_along.back(); }
    // The point at distance s along the route (its ends beyond them).
    morva::vec3 at(float s) const;
    // The largest change of heading per metre between s and s + ahead, in radians.
    float curvature(float s, float ahead) const;

    // The distance along the route of its point nearest to p, looked for from `from` on
    // over the next reach metres; off takes the distance from p to that point.
    float nearest(const morva::vec3& p, float from, float reach, float* off) const;

private:
    void push(const morva::vec3& p);
    // The way the route runs at its last point: exact after a turn or a straight, else that
    // of its last two points.
    morva::vec3 heading() const;

    std::vector<morva::vec3> m_points;
    std::vector<float> m_along;
    bool m_turned = false;
    morva::vec3 m_heading{0.0f, 0.0f, 0.0f};
};

// Where something that moves along a route has got to: each answer searches on from the
// last one, so that a route that passes near itself is not confused.
class route_cursor_t {
public:
    explicit route_cursor_t(const route_t& route) : m_route(route) {}
    // The distance along the route of the point nearest to p; off_line takes the distance
    // from the route.
    float progress(const morva::vec3& p);
    float off_line = 0.0f;

private:
    const route_t& m_route;
    float m_progress = 0.0f;
};

// A truck's driving rule: the steering of pure pursuit (the wheels turned so that the rear
// axle's middle runs on a circle through the route's point a look-ahead distance on) and a
// pedal that holds a wanted speed. Steering is the actor's steering input (-1 right to 1
// left), the pedal its combined axis (negative throttle, positive brake).
struct driving_rule_t {
    // The wheels' angle at full lock, the distance from the front axle to the middle of
    // the rear axles.
    float full_lock_degrees = 50.0f;
    float wheelbase = 4.5f;
    // The top speed (m/s), the sideways acceleration allowed in bends and the braking
    // towards the end (m/s²).
    float top_speed = 16.0f;
    float bend_acceleration = 1.5f;
    float braking = 1.0f;

    // The steering that takes the rear axle's middle (with the truck's placement) towards
    // the route point at s + the look-ahead distance for the speed.
    float steering(const route_t& route, const morva::placement_t& rear_axle, float s, float speed) const;
    // The speed wanted at s along the route with to_go metres left to the stop.
    float wanted_speed(const route_t& route, float s, float to_go) const;
    // The pedal that moves the speed towards the wanted one.
    static float pedal(float speed, float wanted);
};

}  // namespace morva_test
