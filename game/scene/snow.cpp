// snow: flakes drifting in ten groups through a box that follows the camera, drawn as spinning camera-facing squares
#include "game/scene/snow.h"

#include <cmath>
#include <numbers>

#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/scene/weather_common.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

constexpr const char* SNOW_MATERIAL = "/material/environment/snow.mat";
// Serves both as the smallest change of intensity that is taken over and as the level at or below
// which the snow is off.
constexpr float INTENSITY_STEP = 0.001f;
// The chance per frame that one group moves on to its next drift.
constexpr float GROUP_CHANGE = 0.1f;

// The colour callback hands out this address, so the value needs static storage and cannot be a
// local.
const uint32_t WHITE = 0xFFFFFFFFu;

snow_u* snow_of(r_packet_t* packet)
{
    // The cast is unchecked: producer[0] must hold the snow_u itself, because the position,
    // texcoord and count callbacks all read through it.
    return reinterpret_cast<snow_u*>(packet->producer[0]);
}

uintptr_t* snow_positions(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(snow_of(packet)->positions);
    return scratch;
}
uintptr_t* snow_texcoords(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(snow_of(packet)->texcoords);
    return scratch;
}
uintptr_t* snow_colour(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(&WHITE);
    return scratch;
}
uint32_t snow_vertex_count(r_packet_t* packet)
{
    return snow_of(packet)->vertex_count;
}

r_packet_layout_t make_snow_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, snow_positions};
    layout.fibres[2] = {&packet_float3_const, packet_up_normal};
    layout.fibres[3] = {&packet_ubyte4_const, snow_colour};
    layout.fibres[8] = {&packet_float2, snow_texcoords};
    layout.count = snow_vertex_count;
    return layout;
}

const r_packet_layout_t snow_layout = make_snow_layout();

vec3 transform_point(const mat4& m, const vec3& p)
{
    // Rows of four with the translation in elements 3, 7 and 11; update() reads the camera's
    // inverse by the same layout.
    return vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

}  // namespace

MV_UNIT_DEFINE(snow_u)

snow_u::snow_u(unit_system_t* system) : unit_t(system), camera_inverse(1.0f)
{
    // Worked out once here, so a later change of fall_attitude does not turn the fall until the
    // direction is computed again.
    fall_direction = fall_attitude.get_direction();
    // One block holds the flakes, then the positions, then the texcoords, so release() has a
    // single pointer to free. 2000 flakes need 12000 vertices.
    const size_t flake_bytes = sizeof(snow_flake_t) * flake_count;
    const size_t vertex_bytes = (sizeof(vec3) + sizeof(vec2)) * SNOW_FLAKE_VERTICES * flake_count;
    m_block = mem_sys_alloc ? mem_sys_alloc(flake_bytes + vertex_bytes) : nullptr;
    if (!m_block) {
        error("[weather] No memory for the snow's %u flakes: it does not snow.", flake_count);
        // With a count of 0 the loop below does not run and set_intensity() can only give 0 active
        // flakes, so the null arrays are not touched.
        flake_count = 0;
    } else {
        uint8_t* at = static_cast<uint8_t*>(m_block);
        flakes = reinterpret_cast<snow_flake_t*>(at);
        positions = reinterpret_cast<vec3*>(at + flake_bytes);
        texcoords = reinterpret_cast<vec2*>(at + flake_bytes + sizeof(vec3) * SNOW_FLAKE_VERTICES * flake_count);
    }
    for (uint32_t i = 0; i < flake_count; ++i) {
        snow_flake_t& f = flakes[i];
        // Drawn in separate declarators because the order in which call arguments are evaluated is
        // not fixed; this way the seeded generator gives the same flakes each time. A draw of 0.75
        // puts x at 0.5 * 7.5 = 3.75.
        const float x = randomizer.rand(), y = randomizer.rand(), z = randomizer.rand();
        f.position = vec3((2.0f * x - 1.0f) * half_extents.x, (2.0f * y - 1.0f) * half_extents.y,
                          (2.0f * z - 1.0f) * half_extents.z);
        f.angle = randomizer.rand() * 360.0f;
        // Draws from 0 to 1 give 0.6 to 1.1 times flake_size, so 0.024 to 0.044. This is half the
        // edge of the square, as draw() goes this far to both sides of the centre.
        f.size = (randomizer.rand() * 0.5f + 0.6f) * flake_size;
        f.hidden = 0;
    }
    // Ten drifts that add up to zero: the steps between nine random points, from the
    // origin out and back.
    vec3 previous(0.0f, 0.0f, 0.0f);
    for (unsigned k = 0; k + 1 < SNOW_GROUPS; ++k) {
        const float x = randomizer.rand(), y = randomizer.rand(), z = randomizer.rand();
        const vec3 q(x * drift_scale, y * drift_scale, z * drift_scale);
        drift[k] = q - previous;
        previous = q;
    }
    // The last step leads back to the origin. In one axis, points 0.2 and 0.5 would give steps
    // 0.2, 0.3 and -0.5, which cancel, so the groups together add no wind to the fall.
    drift[SNOW_GROUPS - 1] = previous * -1.0f;
    for (unsigned k = 0; k < SNOW_GROUPS; ++k) {
        spin[k] = randomizer.rand() * spin_scale;
        groups[k] = k;
    }
    material = get_material(string(SNOW_MATERIAL));
    if (!material)
        error("[weather] The snow material '%s' cannot be had: the snow is not drawn.", SNOW_MATERIAL);
    proto = weather_make_proto(&snow_layout, material, scene_sprite_set(), this);
}

snow_u::~snow_u()
{
    release();
}

void snow_u::destroy()
{
    release();
    unit_t::destroy();
}

void snow_u::release()
{
    // Both destroy() and the destructor come here; the flag keeps the second call from freeing the
    // proto and the block again.
    if (m_released)
        return;
    m_released = true;
    // The proto goes first, since it was made with this snow and its material, and its callbacks
    // read the arrays freed below.
    weather_release_proto(proto);
    material = resource_tie_t<material_u>();
    if (m_block && mem_sys_free)
        mem_sys_free(m_block);
    m_block = nullptr;
    flakes = nullptr;
    positions = nullptr;
    texcoords = nullptr;
    flake_count = 0;
    active_count = 0;
    vertex_count = 0;
}

void snow_u::set_intensity(float x)
{
    // Compared with the last value taken over, not the last one passed in, so slow changes add up:
    // from 0, 0.0004 and 0.0008 are ignored and 0.0012 is accepted.
    if (std::fabs(x - intensity) < INTENSITY_STEP)
        return;
    const float flakes_wanted = float(flake_count) * (x < 0.0f ? 0.0f : x);
    // Capped while still a float, so a huge intensity cannot overflow the conversion. 0.25 gives
    // 500 of 2000 flakes, 1.5 gives 2000.
    active_count = flakes_wanted > float(flake_count) ? flake_count : uint32_t(flakes_wanted);
    intensity = x;
    if (x <= INTENSITY_STEP) {
        active = false;
        intensity = 0.0f;
    } else if (!active) {
        active = true;
        // Makes the next update take the box's present place as its previous one, so the restart
        // begins with no offset.
        first_frame = true;
    }
}

void snow_u::update(float dt, const environment_u& environment)
{
    if (!has_camera)
        return;
    view_origin = vec3(camera_inverse[3], camera_inverse[7], camera_inverse[11]);
    vec3 forward(-camera_inverse[2], -camera_inverse[6], -camera_inverse[10]);
    forward.normalize();
    // Pushes the centre ahead by one unit more than the half extent: looking along x it lies 8.5
    // away and the box reaches from 1 to 16, which keeps flakes off the lens.
    view_origin = view_origin + vec3(forward.x * (1.0f + half_extents.x), forward.y * (1.0f + half_extents.y),
                                     forward.z * (1.0f + half_extents.z));
    if (first_frame) {
        previous_origin = view_origin;
        first_frame = false;
    }
    // Flake positions are relative to the box, so they get the opposite of its movement: a box
    // that moves by 2 in x shifts them by -2. previous_origin may change only after this.
    step(dt, weather_clamp_offset(previous_origin - view_origin, half_extents), environment);
    previous_origin = view_origin;
}

void snow_u::step(float dt, const vec3& offset, const environment_u& environment)
{
    if (!active || active_count == 0)
        return;
    if (randomizer.rand() < GROUP_CHANGE) {
        // Groups advance in turn, so after the first change groups 0 and 1 share drift 1. The ten
        // drifts are all in use again once the cursor has gone round.
        groups[group_cursor] = (groups[group_cursor] + 1) % SNOW_GROUPS;
        group_cursor = (group_cursor + 1) % SNOW_GROUPS;
    }
    vec3 move[SNOW_GROUPS];
    float turn[SNOW_GROUPS];
    const vec3 fall = fall_direction * (fall_speed * dt);
    for (unsigned g = 0; g < SNOW_GROUPS; ++g) {
        // The offset is already a distance for this frame and is not scaled by dt, unlike drift
        // and fall. At a dt of 0.02 the fall is 1.9 * 0.02 = 0.038.
        move[g] = drift[groups[g]] * dt + fall + offset;
        turn[g] = spin[groups[g]] * dt;
    }
    const bool has_area = environment.get_no_weather_item() != nullptr;
    for (uint32_t i = 0; i < active_count; ++i) {
        snow_flake_t& f = flakes[i];
        const unsigned g = i % SNOW_GROUPS;
        f.position = f.position + move[g];
        f.angle += turn[g];
        weather_wrap(&f.position, 1, half_extents, f.hidden != 0);
        const bool inside_area = has_area && environment.no_weather_contains(view_origin + f.position);
        // Acts only when the state changes, so the depth is applied once on entering the area and
        // taken back once on leaving; applied at each step it would pile up.
        if (inside_area != (f.hidden != 0)) {
            f.position.y += inside_area ? -WEATHER_HIDE_DEPTH : WEATHER_HIDE_DEPTH;
            f.hidden = inside_area ? 1 : 0;
        }
    }
}

void snow_u::draw(bool mirrored, bool reflection)
{
    // Cleared before the early returns, so that the proto does not draw squares left over from an
    // earlier view.
    vertex_count = 0;
    if (!active || flake_count == 0 || active_count == 0)
        return;
    const mat4* view = gfx_camera_matrix();
    if (!view)
        return;
    constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
    static const vec2 corners[SNOW_FLAKE_VERTICES] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
                                                      {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (uint32_t i = 0; i < active_count; ++i) {
        const snow_flake_t& f = flakes[i];
        // The centre is brought into view space first, so a square spread in x and y alone faces
        // the camera.
        const vec3 c = transform_point(*view, view_origin + f.position);
        const float a = f.angle * degrees;
        vec3 u(f.size * std::cos(a), f.size * std::sin(a), 0.0f);
        const vec3 v(-f.size * std::sin(a), f.size * std::cos(a), 0.0f);
        // Negating one axis reverses the winding of both triangles, making up for the mirrored
        // view, which reverses it as well.
        if (mirrored)
            u = u * -1.0f;
        vec3* p = &positions[i * SNOW_FLAKE_VERTICES];
        // The six corners follow the order of the corners table, two triangles sharing the
        // diagonal from p[0] to p[2]; change both together.
        p[0] = c - u + v;
        p[1] = c + u + v;
        p[2] = c + u - v;
        p[3] = c - u + v;
        p[4] = c + u - v;
        p[5] = c - u - v;
        vec2* uv = &texcoords[i * SNOW_FLAKE_VERTICES];
        for (unsigned k = 0; k < SNOW_FLAKE_VERTICES; ++k)
            uv[k] = corners[k];
    }
    vertex_count = active_count * SNOW_FLAKE_VERTICES;
    if (proto && material && proto->params)
        gfx_queue_proto(proto);
    // Mirror and reflection views must not store their camera, or the next update would move the
    // box to a place the player is not looking from.
    if (!mirrored && !reflection) {
        if (const mat4* inverse = gfx_camera_inverse()) {
            camera_inverse = *inverse;
            has_camera = true;
        }
    }
}

}  // namespace morva
