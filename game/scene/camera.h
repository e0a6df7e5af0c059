// cameras: units that give one view placement per frame, the free debug camera, cameras that follow a vehicle with a line-of-sight check, and mirror cameras
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/math/rotations.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class bindery_t;
class physics_vehicle_u;

// The root of every camera: its inputs (a position and an attitude for cameras placed
// directly) and its output, the view placement. update(dt) advances it by a frame and
// reset brings the placement up to date at once; the base does neither. The map editor's
// cameras derive from it as well.
class base_camera : public unit_t {
    MV_UNIT_CLASS(base_camera, unit_t)
public:
    explicit base_camera(unit_system_t* system);

    virtual void update(float dt);
    virtual void reset();
    placement_t get_placement() const { return placement_t(placement_position, placement_orientation); }

    vec3 position{0.0f, 0.0f, 0.0f};
    attitude_t attitude{0.0f, 0.0f, 0.0f};
    vec3 placement_position{0.0f, 0.0f, 0.0f};
    quat_t placement_orientation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A camera that follows a vehicle. Its update computes the placement and, with
// validation on, keeps the vehicle in sight: while the line from the vehicle to the
// camera is clear the distance factor grows (as long as the line stays clear), while it
// is blocked the factor falls; the concrete cameras pull in as the factor falls.
class actor_camera_u : public base_camera {
    MV_UNIT_CLASS(actor_camera_u, base_camera)
public:
    explicit actor_camera_u(unit_system_t* system);

    // compute(dt), then the line-of-sight check when validation is on.
    void update(float dt) override;
    // The placement from the vehicle; the base computes nothing.
    virtual void compute(float dt);

    // The vehicle followed (a counted reference; null lets go).
    void set_target(physics_vehicle_u* vehicle);
    // The followed vehicle when it is alive, else null.
    physics_vehicle_u* target() const;
    // Whether nothing static of the world lies between the vehicle (0.5 m up) and the
    // camera: the items around build their collision first, then a ray of mask 21 goes
    // from the vehicle to the camera and 1 m further. Clear without a world.
    bool line_of_sight_clear() const;

    bool validation = false;
    float validation_speed_positive = 0.0f;
    float validation_speed_negative = 0.0f;
    ref_ptr_t<physics_vehicle_u> followed;
    float distance_factor = 1.0f;
};

// A free camera: its placement is its position and attitude.
class debug_camera_u : public base_camera {
    MV_UNIT_CLASS(debug_camera_u, base_camera)
public:
    explicit debug_camera_u(unit_system_t* system) : base_camera(system) {}
    void update(float dt) override;
    void reset() override { update(0.0f); }
};

// A rear-view mirror's view: at the vehicle's point offset (in the vehicle's axes),
// looking along the direction turned with the vehicle. Nothing while the vehicle is not
// alive.
class mirror_camera_u : public actor_camera_u {
    MV_UNIT_CLASS(mirror_camera_u, actor_camera_u)
public:
    explicit mirror_camera_u(unit_system_t* system) : actor_camera_u(system) {}
    void compute(float dt) override;
    void reset() override { update(0.0f); }
    // The direction is kept normalised.
    void set_view(const vec3& offset, const vec3& direction);

    vec3 offset{0.0f, 0.0f, 0.0f};
    vec3 direction{0.0f, 0.0f, -1.0f};
};

// The current attitude's heading moved towards the target's: the signed shortest
// difference (from -pi up to pi) is followed at dt x speed, faster for larger differences
// (by max(1, 0.05 x |difference|)); nothing within 0.01. The heading ends in [0, 2 pi).
attitude_t camera_smooth_heading(const attitude_t& target, const attitude_t& current, float dt, float speed);
// The attitude looking along the vehicle placement's forward direction laid flat.
attitude_t camera_flat_attitude(const placement_t& placement);

}  // namespace morva
