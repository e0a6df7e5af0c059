// actor cameras: the five views of the player's truck (behind, bumper, interior, top, roadside TV) whose parameters come from the camera storage
#pragma once
#include <cstdint>

#include "game/scene/camera.h"

namespace morva {

class bindery_t;

// Input impulses of the interior camera's look keys and mouse look.
enum camera_impulse_t : int32_t {
    IMPULSE_MOUSE_LEFT = 110,
    IMPULSE_MOUSE_RIGHT = 111,
    IMPULSE_MOUSE_UP = 112,
    IMPULSE_MOUSE_DOWN = 113,
    IMPULSE_LOOK_LEFT = 167,
    IMPULSE_LOOK_RIGHT = 168,
};

// Behind the truck, orbiting it by the attitude's heading (0 behind, pi in front): it
// follows the truck's heading lazily, backs off with speed (full at 40 km/h), pulls in
// with the distance factor and sits lower at the side and in front.
class actor_behind_rotation_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(actor_behind_rotation_camera_u, actor_camera_u)
public:
    explicit actor_behind_rotation_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    // The orbit back to 0, the follow heading at once along the truck; then update(0).
    void reset() override;

    float laziness_speed = 0.0f;
    float rear_z_dist = 0.0f;
    float rear_trailer_z_dist = 0.0f;
    float front_z_dist = 0.0f;
    float side_dist = 0.0f;
    float behind_rel_speed = 0.0f;
    float minimum_behind_dist = 0.0f;
    float behind_dist_coef = 0.0f;
    float pitch_rot = 0.0f;  // degrees
    float y_uplift = 0.0f;
    attitude_t follow_attitude{0.0f, 0.0f, 0.0f};
    float speed_factor = 0.0f;
};

// On the front bumper: the truck's placement moved by the offset in its axes.
class actor_bumper_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(actor_bumper_camera_u, actor_camera_u)
public:
    explicit actor_bumper_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    void reset() override { update(0.0f); }

    vec3 camera_offset{0.0f, 0.0f, 0.0f};
};

// The driver's eyes: the truck's placement moved by the offset, turned by the look keys
// (a glance to either side that returns when let go) or else by the mouse within its
// limits (all limits in degrees).
class actor_interior_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(actor_interior_camera_u, actor_camera_u)
public:
    explicit actor_interior_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    // Mouse and look attitudes to the defaults; then update(0).
    void reset() override;
    // The look keys of a frame: towards the default at pi/2 per second, held keys turn
    // twice that fast towards their limit.
    void update_look_keys(float dt);
    // The mouse's movement of a frame, within the limits.
    void update_mouse();

    float uplift = 0.0f;
    vec3 camera_offset{0.0f, 0.0f, 0.0f};
    float mouse_left_limit = 0.0f;
    float mouse_right_limit = 0.0f;
    float mouse_left_right_default = 0.0f;
    float mouse_up_limit = 0.0f;
    float mouse_down_limit = 0.0f;
    float mouse_up_down_default = 0.0f;
    attitude_t view_attitude{0.0f, 0.0f, 0.0f};
    attitude_t mouse_attitude{0.0f, 0.0f, 0.0f};
    attitude_t look_attitude{0.0f, 0.0f, 0.0f};
};

// Above the truck looking straight down, higher with the distance factor, shifted ahead
// of the truck when it drives forward and behind it when it reverses.
class actor_top_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(actor_top_camera_u, actor_camera_u)
public:
    explicit actor_top_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    void reset() override;

    float minimum_height = 0.0f;
    float maximum_height = 0.0f;
    float speed = 0.0f;
    float x_offset = 0.0f;
    float shift_factor = 0.0f;
};

// A roadside station watching the truck pass: a new station is chosen beside the road
// when the truck is farther than max_distance; the camera rises with the distance.
class actor_tv_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(actor_tv_camera_u, actor_camera_u)
public:
    explicit actor_tv_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    void reset() override { update(0.0f); }
    // The station near the map item under the truck: beside a road the nearer of its two
    // roadside places raised by road_uplift, else the item's first node raised by
    // prefab_uplift; kept without an item.
    void choose_station(const vec3& vehicle_position);

    float max_distance = 0.0f;
    vec3 prefab_uplift{0.0f, 0.0f, 0.0f};
    vec3 road_uplift{0.0f, 0.0f, 0.0f};
    vec3 station{0.0f, 0.0f, 0.0f};
};

// Registers (or unregisters) the five actor camera classes, in the order behind, bumper,
// interior, top, TV. Always true.
bool register_camera_units(bindery_t& bindery);

}  // namespace morva
