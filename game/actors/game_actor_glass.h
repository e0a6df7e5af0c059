// glass drops actor: rain and snow drops on one windshield pane, their growth, sliding and fading, the wiper's sweep and their drawing
#pragma once
#include <cstdint>

#include "game/scene/scene.h"
#include "mvcore/math/placement.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class material_u;
class r_packet_t;
class r_proto_t;

constexpr unsigned GLASS_DROP_COUNT = 1500;
constexpr unsigned GLASS_DROP_VERTICES = 4 * GLASS_DROP_COUNT;
constexpr unsigned GLASS_DROP_INDICES = 6 * GLASS_DROP_COUNT;

// One drop on the pane, in pane coordinates.
struct glass_drop_t {
    float x;
    float y;
    float timer;  // seconds until an inactive drop may spawn again
    float age;    // seconds since it spawned
    uint8_t active;
    uint8_t cell;   // sprite cell 0..3 inside its stage's quadrant
    uint8_t stage;  // 0..3
    float travel;   // how much faster than the flow it moves once old
    float stretch;  // how much its leading edge stretches while it slides
};

// Flags of the actor.
enum : uint32_t {
    GLASS_SWEEP_FORWARD = 0x1,  // the last sweep went to a larger angle
    GLASS_ACTIVE = 0x2,         // drops are simulated and drawn
    GLASS_WIPER_MOVED = 0x4,    // the wiper swept in this frame
};

// The drops of one windshield pane: a flat rectangle in the pane's own plane around the
// wiper pivot, up to 1500 sprites that spawn at random, grow through four stages, slide
// with the air flow, fade and are wiped away by the blade. The visual interior makes two
// (left and right pane); the player's truck actor feeds them every frame.
class game_actor_glass_u : public unit_t {
    MV_UNIT_CLASS_CORE(game_actor_glass_u, unit_t)
public:
    explicit game_actor_glass_u(unit_system_t* system);
    ~game_actor_glass_u() override;
    // The block goes back to the host, materials, proto and packets are let go.
    void destroy() override;

    // The pane at the position, tilted by the angle (degrees) about x, w wide and h high;
    // drops spawn from x -w m to w and y h c to h. Every drop placed (inactive) with a
    // respawn timer, the render set-up made. False (reported) when the host gives no
    // memory for the drops.
    bool init(const vec3& position, float angle, float w, float h, float margin, float cut);
    // Rain above 0, snow below, none at 0; the proto takes the snow material at 0 or
    // below, else the rain material.
    void set_intensity(float value);
    // The flow moves toward the target by dt × 0.5 (held to 0..0.55); the lateral factor
    // becomes lateral × -0.4.
    void set_flow(float target, float lateral, float dt);
    // One frame of the drops (after set_flow).
    void update(float dt);
    // The blade at the angle (radians): drops between the last and this blade line within
    // 0.7 of the pivot are wiped away.
    void sweep(float angle);
    // The drops queued at the pane of the truck, seen by the camera; nothing while the
    // actor is not active.
    void render(const placement_t& camera, const placement_t& truck);

    // The drop records and their geometry (null before init).
    glass_drop_t* get_drops() const { return m_drops; }
    const vec3* get_positions() const { return m_positions; }
    const vec2* get_texcoords() const { return m_texcoords; }
    const uint32_t* get_colours() const { return m_colours; }
    const uint16_t* get_indices() const { return m_indices; }
    r_proto_t* get_proto() const { return m_proto; }
    const material_u* get_rain_material() const { return m_rain.get(); }
    const material_u* get_snow_material() const { return m_snow.get(); }
    pp_camera_u* get_camera_packet() const { return m_camera.get(); }

    placement_t pane{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    float width = 0.0f;
    float height = 0.0f;
    vec2 spawn_origin{0.0f, 0.0f};
    vec2 spawn_extent{0.0f, 0.0f};
    vec2 blade_scale{0.0f, 0.0f};
    vec2 blade{0.0f, 0.0f};
    vec2 previous_blade{0.0f, 0.0f};
    float last_sweep_angle = 0.0f;
    uint8_t sheltered = 0;
    float intensity = 0.0f;
    float flow = 0.0f;
    float lateral = 0.0f;
    uint32_t flags = 0;
    random_mt_t random{4357};

private:
    void release();
    float next() { return random.rand_f(); }
    // The drop at a random place of the spawn area with its radius, white and opaque.
    void place(unsigned i);
    // The drop dies: inactive, its sprite cleared (its timer stays).
    void kill(unsigned i);
    // The drop's sprite from the stage's quadrant (its own cell).
    void set_texture(unsigned i, unsigned stage);
    void clear_texture(unsigned i);
    // The drop's quad at the radius around its centre.
    void resize(unsigned i, float radius);
    void move(unsigned i, float dx, float dy);
    // An old drop catches up with stage 3 at once.
    void catch_up(unsigned i);
    // Whether (x, y) lies between the two blade lines near the pivot.
    bool swept(float x, float y) const;
    // The proto's material follows the intensity.
    void choose_material();

    void* m_block = nullptr;
    glass_drop_t* m_drops = nullptr;
    vec3* m_positions = nullptr;
    vec2* m_texcoords = nullptr;
    uint32_t* m_colours = nullptr;
    uint16_t* m_indices = nullptr;
    resource_tie_t<material_u> m_rain;
    resource_tie_t<material_u> m_snow;
    r_proto_t* m_proto = nullptr;
    scene_pp_array_t m_params;
    owner_ptr_t<pp_camera_u> m_camera;
    owner_ptr_t<kivqpp_model_u> m_model;
};

// The projection of the cabin's own cameras: the game's view rectangle seen through a
// frustum of 60 degrees across from 0.1 to 10 m, its height by the rectangle's width over height.
void cabin_camera_projection(mat4* out);

}  // namespace morva
