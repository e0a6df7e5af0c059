// rain: falling drops in a box that follows the camera, their sounds inside and outside the cabin, thunder and lightning
#pragma once
#include <cstdint>

#include "game/scene/scene.h"
#include "mvcore/math/rotations.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class environment_u;
class material_u;
class r_proto_t;
class sound_u;

// Drops of the shared drop buffer and the vertices each draws.
constexpr int32_t RAIN_DROP_COUNT = 1000;
constexpr unsigned RAIN_DROP_VERTICES = 3;
constexpr unsigned RAIN_THUNDER_COUNT = 2;

// The buffer every rain unit draws from: three positions and three texture coordinates
// per drop (a thin triangle), then one hidden byte per drop, and how many of its vertices
// are drawn. One exists while any rain unit does.
struct rain_drop_buffer_t {
    vec3 positions[RAIN_DROP_COUNT * RAIN_DROP_VERTICES];
    vec2 texcoords[RAIN_DROP_COUNT * RAIN_DROP_VERTICES];
    uint8_t hidden[RAIN_DROP_COUNT];
    uint32_t drawn_vertices = 0;
};

// The rain of an environment: drops relative to a box in front of the camera that moves
// with it (drops stay where they are in the world and wrap around the box), hidden inside
// the environment's no-weather area, with a rain sound for inside and one for outside
// the cabin and, in heavy rain, thunder with a lightning flash.
class rain_u : public unit_t {
    MV_UNIT_CLASS_CORE(rain_u, unit_t)
public:
    // The drops (from the rain's own generator), the render proto, the sounds; then
    // intensity 0.
    explicit rain_u(unit_system_t* system);
    ~rain_u() override;
    void destroy() override;

    // Changes of at least 0.01 only: thunder from 0.9; below 0.01 the rain stops with its
    // sounds; else it starts (the sound of the place at 0.2, a new fall direction) and
    // both sounds take 0.2 + 0.8 x; the drawn vertex count follows x.
    void set_intensity(float x);
    float get_intensity() const { return intensity; }
    // Thunder: while enabled the timer runs; at 0 a thunder plays with a flash of 0.2 s
    // on the environment, and the next comes 10 to 50 s later.
    void update(float dt, environment_u& environment);
    // The view enters or leaves the cabin: the sound of the new place plays.
    void set_inside(bool inside);
    // The view enters or leaves the no-weather area: the sound of the place stops or
    // plays.
    void set_covered(bool covered);
    // One of the thunder sounds (from the rain's generator) at the volume, held to 0..1.
    void play_thunder(float volume);
    // The main view (both flags false) moves the box with the camera, applies the area's
    // cover, moves, wraps and hides the drops; every view places the drops at the box and
    // queues them. Nothing while the rain is off or draws no vertex.
    void draw(bool mirrored, bool reflection, environment_u& environment);

    // Vertices drawn of the shared buffer (0 while no rain unit exists).
    static uint32_t drawn_vertex_count();
    // The shared buffer, or null while no rain unit exists.
    static rain_drop_buffer_t* drop_buffer();
    r_proto_t* get_proto() const { return proto; }
    sound_u* get_inside_sound() const;
    sound_u* get_outside_sound() const;
    sound_u* get_thunder_sound(unsigned i) const;

    int32_t drop_count = RAIN_DROP_COUNT;
    vec3 half_extents{10.0f, 10.0f, 20.0f};
    vec3 inverse_extents{0.1f, 0.1f, 0.05f};
    float fall_speed = 120.0f;
    float intensity = 0.0f;
    resource_tie_t<material_u> material;
    uint8_t* hidden = nullptr;
    ypr_t fall_attitude{0.0f, -111.0f, 0.0f};
    vec3 fall_direction{0.0f, -1.0f, 0.0f};
    float drop_half_width_x = 0.01f;
    float drop_half_width_y = 0.01f;
    float drop_length = 2.0f;
    vec3 previous_origin{0.0f, 0.0f, 0.0f};
    vec3 view_origin{0.0f, 0.0f, -1.0f};
    bool active = false;
    bool first_frame = true;
    bool covered = false;
    r_proto_t* proto = nullptr;
    scene_pp_array_t params;
    // The model packet in the array's model slot: the box's place.
    owner_ptr_t<kivqpp_model_u> model_packet;
    bool inside = false;
    owner_ptr_t<sound_u> inside_sound;
    owner_ptr_t<sound_u> outside_sound;
    uint32_t thunder_count = RAIN_THUNDER_COUNT;
    owner_ptr_t<sound_u> thunder_sounds[RAIN_THUNDER_COUNT];
    bool thunder_enabled = false;
    float thunder_timer = 10.0f;
    float flash_timer = 0.0f;
    randomizer_t randomizer{42};

private:
    void release();
    void build_drops();
    // The sound of the current place and the other one.
    sound_u* place_sound() const;
    sound_u* other_sound() const;
    // Moves every drop by the movement (odd drops by v, even ones by v x s), wraps it into
    // the box and hides or shows it against the no-weather area.
    void move_drops(const vec3& v, float s, const environment_u& environment);

    bool m_released = false;
    bool m_holds_buffer = false;
};

}  // namespace morva
