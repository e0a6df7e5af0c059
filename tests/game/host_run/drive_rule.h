// test plug-in of the game's host runs: a drive's way over the ground and the rule a player follows along it with the keyboard's steering, throttle and brake
#pragma once

namespace game_script {

// A point of the ground: x and z in metres (y is up).
struct ground_t {
    float x = 0.0f, z = 0.0f;
};

// A way of points in driving order, with the distance along it (on the ground) at each.
// Beyond its ends it runs on straight along its first and last legs.
class drive_path_t {
public:
    static constexpr unsigned POINTS_MAX = 40;

    // Adds a point at the end; one within 0.1 m of the last is left out. False when full.
    bool add(ground_t p);
    unsigned count() const { return m_count; }
    ground_t point(unsigned i) const { return m_points[i]; }
    // The distance along the way to point i.
    float along(unsigned i) const { return m_along[i]; }
    float length() const { return m_count ? m_along[m_count - 1] : 0.0f; }
    // The point at distance s along the way.
    ground_t at(float s) const;
    // The distance along the way of its point nearest to p, looked for from `from` - back to
    // `from` + reach (so that a way that passes near itself is not confused); off takes
    // the distance from p to that point.
    float nearest(ground_t p, float from, float back, float reach, float* off) const;
    // How sharply the way turns at s: the change of heading (radians) between the BEND_SPAN
    // metres before s and those after it, per metre.
    float bend(float s) const;

    static constexpr float BEND_SPAN = 4.0f;

private:
    ground_t m_points[POINTS_MAX];
    float m_along[POINTS_MAX] = {};
    unsigned m_count = 0;
};

// What the driver knows of the truck in a frame.
struct truck_view_t {
    // The truck's place (its placement's origin) and the middle of its rear axles.
    ground_t place, rear;
    // The way it faces, a unit vector on the ground.
    ground_t forward{0.0f, -1.0f};
    // Metres a second along that way, negative backwards.
    float speed = 0.0f;
};

// The keys the driver holds in a frame: steer 1 left, -1 right, 0 neither; the pedals as
// the way of travel needs them (driving backwards the automatic gearbox takes the backward
// key as the throttle and the forward key as the brake).
struct drive_keys_t {
    int steer = 0;
    bool throttle = false;
    bool brake = false;
};

// The sample truck's geometry and the keyboard's steering, as a player comes to know them.
namespace truck_geometry {
// From the front axle to the middle of the rear axles, in metres.
constexpr float WHEELBASE = 4.5f;
// The front wheels' angle at a full steering input, in radians (50 degrees).
constexpr float FULL_LOCK = 0.8726646f;
}  // namespace truck_geometry

// The keyboard's steering as the game applies it in a frame of dt seconds: a held key turns
// the wheel towards its side at one full lock a second (five times that from the other side
// back to the middle), and a wheel let go returns to the middle at three times that.
// s is -1 (right) to 1 (left).
float keyboard_steering_after(float s, int key, float dt);
// The key (1 left, -1 right, 0 none) that brings the steering nearest to `wanted` in a frame.
int steering_key(float s, float wanted, float dt);
// The steering a truck's turning shows: its heading turning left at yaw_rate (radians a
// second, negative to the right) at the speed (m/s) asks for the wheels at this share of
// full lock. A keyboard's steering is known only by what its keys did, and a key event read
// a frame late leaves that reckoning off for good (pressing three frames in four holds any
// steering): the reckoning is drawn towards what the truck shows while it moves fast enough
// to show it. Returns the reckoning so corrected.
float steering_from_turning(float reckoned, float yaw_rate, float speed);

// A player's way of driving along a path at a cruising speed: the steering of pure pursuit
// (the wheels turned so that the rear axles' middle runs on a circle through the point of
// the way a look-ahead distance on, longer with the speed), slower for the bends ahead so
// that the sideways pull stays small, and, when asked, braking to a stop at the end. Backing
// (the truck alone) the rear axles lead: the same circle through them serves, followed the
// other way.
struct drive_rule_t {
    float cruise = 10.0f;  // m/s
    bool stop = false;
    bool backwards = false;

    // The speed wanted (along the way of travel) with the truck's place at s along the way.
    float wanted_speed(const drive_path_t& path, float s) const;
    // The steering (-1 right to 1 left) that takes the rear axles towards the way, with
    // their middle at s_rear along it.
    float wanted_steering(const drive_path_t& path, const truck_view_t& truck, float s_rear) const;
    // The throttle and brake for the speed wanted, both along the way of travel; braking_before
    // tells whether the brake was held the frame before (the automatic gearbox takes a brake
    // pressed anew at a standstill as the wish to change direction, so a stop holds it on and
    // a crawl never presses it).
    static void pedals(float speed, float wanted, bool braking_before, drive_keys_t* keys);
};

}  // namespace game_script
