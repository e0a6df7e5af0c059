// snow: flakes drifting in ten groups through a box that follows the camera, drawn as spinning camera-facing squares
#pragma once
#include <cstdint>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class environment_u;
class material_u;
class r_proto_t;

constexpr uint32_t SNOW_FLAKE_COUNT = 2000;
constexpr unsigned SNOW_GROUPS = 10;
constexpr unsigned SNOW_FLAKE_VERTICES = 6;

// One flake: its place in the box, its turn in degrees, its size and whether it hides in
// the no-weather area.
struct snow_flake_t {
    vec3 position;
    float angle;
    float size;
    uint8_t hidden;
};

// The snow of an environment. Flake i drifts with group i mod 10; every group follows
// one of ten drift vectors that add up to zero and spin rates, and now and then a group
// moves on to the next drift. The box follows the camera of the last main view drawn;
// flakes stay where they are in the world and wrap around the box.
class snow_u : public unit_t {
    MV_UNIT_CLASS_CORE(snow_u, unit_t)
public:
    // The flakes, the drift table and the render proto (from the snow's own generator).
    explicit snow_u(unit_system_t* system);
    ~snow_u() override;
    void destroy() override;

    // Changes of at least 0.001 only: the active flakes follow x; at 0.001 or less the
    // snow stops.
    void set_intensity(float x);
    float get_intensity() const { return intensity; }
    // The box follows the camera kept by the last main view; then the particle step.
    void update(float dt, const environment_u& environment);
    // Moves, spins, wraps and hides the active flakes; offset is the box's movement.
    void step(float dt, const vec3& offset, const environment_u& environment);
    // Builds the active flakes' squares in view space and queues them; the main view
    // keeps its camera for the next update. Nothing while the snow is off.
    void draw(bool mirrored, bool reflection);

    r_proto_t* get_proto() const { return proto; }
    uint32_t get_vertex_count() const { return vertex_count; }
    const snow_flake_t* get_flakes() const { return flakes; }

    snow_flake_t* flakes = nullptr;
    vec3* positions = nullptr;  // six per flake, in view space
    vec2* texcoords = nullptr;
    bool has_camera = false;
    mat4 camera_inverse;
    uint32_t active_count = 0;
    float intensity = 0.0f;
    randomizer_t randomizer{42};
    uint32_t flake_count = SNOW_FLAKE_COUNT;
    vec3 half_extents{7.5f, 4.0f, 7.5f};
    ypr_t fall_attitude{0.0f, -90.0f, 0.0f};
    vec3 fall_direction{0.0f, -1.0f, 0.0f};
    float flake_size = 0.04f;
    float fall_speed = 1.9f;
    float drift_scale = 0.5f;
    float spin_scale = 180.0f;
    resource_tie_t<material_u> material;
    vec3 drift[SNOW_GROUPS];
    float spin[SNOW_GROUPS];
    uint32_t groups[SNOW_GROUPS];
    uint32_t group_cursor = 0;
    bool active = false;
    bool first_frame = true;
    vec3 previous_origin{0.0f, 0.0f, 0.0f};
    vec3 view_origin{0.0f, 0.0f, -1.0f};
    // Vertices the proto draws (six per active flake built by the last draw).
    uint32_t vertex_count = 0;
    r_proto_t* proto = nullptr;

private:
    void release();

    void* m_block = nullptr;
    bool m_released = false;
};

}  // namespace morva
