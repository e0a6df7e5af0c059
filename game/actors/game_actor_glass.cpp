// glass drops actor: spawning, ageing, sliding and fading the drops of a pane, the wiper's sweep, the drop geometry and its drawing
#include "game/actors/game_actor_glass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/game_proc.h"
#include "game/render/render_packets.h"
#include "host_api/host_api_binder.h"
#include "mvcore/math/frustum.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

constexpr const char* RAIN_MATERIAL = "/material/environment/blobs_rain.mat";
constexpr const char* SNOW_MATERIAL = "/material/environment/blobs_snow.mat";
constexpr float DEGREES = 0.017453292f;
constexpr float FLOW_MAX = 0.55f;
// The flow at which drops stand still: update() moves them towards smaller y below it and towards
// larger y above it.
constexpr float FLOW_STILL = 0.22f;
constexpr float CELL = 0.25f;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// The corner of each stage's quadrant of the 4 x 4 atlas.
constexpr float QUADRANT[4][2] = {{0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}};

// The packet carries the actor pointer that init() passes to make_packet_proto(), which is how the
// free functions below find their arrays.
const game_actor_glass_u* owner_of(r_packet_t* packet)
{
    return reinterpret_cast<const game_actor_glass_u*>(packet->producer[0]);
}
// Writes the address into the caller's scratch word and returns that word, so the layout gets a
// pointer to the pointer without any storage of its own.
uintptr_t* word(uintptr_t* scratch, const void* data)
{
    *scratch = reinterpret_cast<uintptr_t>(data);
    return scratch;
}
uintptr_t* positions_of(uintptr_t* s, r_packet_t* p) { return word(s, owner_of(p)->get_positions()); }
uintptr_t* colours_of(uintptr_t* s, r_packet_t* p) { return word(s, owner_of(p)->get_colours()); }
uintptr_t* texcoords_of(uintptr_t* s, r_packet_t* p) { return word(s, owner_of(p)->get_texcoords()); }
uintptr_t* indices_of(uintptr_t* s, r_packet_t* p) { return word(s, owner_of(p)->get_indices()); }
// The counts are fixed: every drop's quad is part of the packet, and an unused drop is marked by
// its texture coordinates, not left out.
uint32_t vertex_count(r_packet_t*) { return GLASS_DROP_VERTICES; }
uint32_t index_count(r_packet_t*) { return GLASS_DROP_INDICES; }

const r_packet_layout_t vertex_layout = make_plain_packet_layout(positions_of, colours_of, texcoords_of, vertex_count);
const r_index_layout_t index_layout = {&packet_ushort1, indices_of, index_count};

}  // namespace

void cabin_camera_projection(mat4* out)
{
    viewport_t view;
    if (game_proc_t* process = game_proc_t::get())
        view = process->view;
    else
        view.rect = rect_t{0.0f, 640.0f, 0.0f, 480.0f};
    const float w = std::fabs(view.rect.right - view.rect.left), h = std::fabs(view.rect.bottom - view.rect.top);
    // A view without height gets the aspect 1, which avoids a division by zero.
    r_frustum_projection_matrix(out, view.rect, 0.1f, 10.0f, 60.0f, h > 0.0f ? w / h : 1.0f);
}

MV_UNIT_DEFINE(game_actor_glass_u)

game_actor_glass_u::game_actor_glass_u(unit_system_t* system) : unit_t(system) {}

game_actor_glass_u::~game_actor_glass_u()
{
    release();
}

void game_actor_glass_u::destroy()
{
    release();
    unit_t::destroy();
}

// Gives back everything init() made and may be called repeatedly: init() calls it before building
// anew, and both destroy() and the destructor call it too.
void game_actor_glass_u::release()
{
    if (m_proto) {
        // The proto points into this object's m_params, so the link is cut before the reference is
        // given up.
        m_proto->params = nullptr;
        m_proto->release();
        m_proto = nullptr;
    }
    if (m_block && mem_sys_free)
        mem_sys_free(m_block);
    m_block = nullptr;
    // The arrays are only views into the one block and go with it. A null m_drops also makes
    // update() and sweep() leave the drops alone.
    m_drops = nullptr;
    m_positions = nullptr;
    m_texcoords = nullptr;
    m_colours = nullptr;
    m_indices = nullptr;
    m_rain = resource_tie_t<material_u>();
    m_snow = resource_tie_t<material_u>();
    // The slots are emptied before their owners are cleared, so that the parameter set does not
    // keep pointers to packets that are gone.
    m_params.set(PP_SLOT_CAMERA, nullptr);
    m_params.set(PP_SLOT_MODEL, nullptr);
    m_camera.clear();
    m_model.clear();
}

bool game_actor_glass_u::init(const vec3& position, float angle, float w, float h, float margin, float cut)
{
    release();
    const float half = angle * DEGREES * 0.5f;
    // A turn about the x axis, built from the half angle: 60 degrees gives cos 30 = 0.866 and sin
    // 30 = 0.5.
    pane = placement_t(position, quat_t(std::cos(half), std::sin(half), 0.0f, 0.0f));
    width = w;
    height = h;
    // The spawn area reaches past the pane at x = 0 by the margin and leaves out the strip nearest
    // y = 0. For w = 1, h = 0.8, margin 0.1 and cut 0.25 it starts at (-0.1, 0.2) and measures 1.1
    // by 0.6.
    spawn_origin = vec2(-w * margin, h * cut);
    spawn_extent = vec2(w * (1.0f + margin), h * (1.0f - cut));
    blade_scale = vec2(w, h);
    // The blade's tip at angle 0, as sweep() would compute it; both positions are equal, so no
    // area counts as swept yet.
    blade = previous_blade = vec2(w, 0.0f);

    // One allocation holds all five arrays. The 16-bit indices come last, so they cannot push a
    // wider array off its alignment.
    const size_t size = sizeof(glass_drop_t) * GLASS_DROP_COUNT + sizeof(vec3) * GLASS_DROP_VERTICES +
                        sizeof(vec2) * GLASS_DROP_VERTICES + sizeof(uint32_t) * GLASS_DROP_VERTICES +
                        sizeof(uint16_t) * GLASS_DROP_INDICES;
    m_block = mem_sys_alloc ? mem_sys_alloc(size) : nullptr;
    if (!m_block) {
        error("[glass] No memory for the drops of a windshield pane.");
        return false;
    }
    uint8_t* at = static_cast<uint8_t*>(m_block);
    m_drops = reinterpret_cast<glass_drop_t*>(at);
    at += sizeof(glass_drop_t) * GLASS_DROP_COUNT;
    m_positions = reinterpret_cast<vec3*>(at);
    at += sizeof(vec3) * GLASS_DROP_VERTICES;
    m_texcoords = reinterpret_cast<vec2*>(at);
    at += sizeof(vec2) * GLASS_DROP_VERTICES;
    m_colours = reinterpret_cast<uint32_t*>(at);
    at += sizeof(uint32_t) * GLASS_DROP_VERTICES;
    m_indices = reinterpret_cast<uint16_t*>(at);

    for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i) {
        m_drops[i] = glass_drop_t{};
        place(i);
        // Spreads the first appearances over several seconds, so that the pane does not fill with
        // drops all at once.
        m_drops[i].timer = next() * 5.5f;
        m_drops[i].active = 0;
        const uint16_t base = uint16_t(4 * i);
        // Two triangles, 0-1-3 and 3-1-2, share the diagonal between corners 1 and 3. The corner
        // order is the one resize() and set_texture() write, and the indices do not change after
        // this.
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 3), uint16_t(base + 3),
                                  uint16_t(base + 1), uint16_t(base + 2)};
        std::memcpy(m_indices + 6 * i, quad, sizeof quad);
        clear_texture(i);
    }

    m_rain = get_material(string(RAIN_MATERIAL));
    m_snow = get_material(string(SNOW_MATERIAL));
    m_proto = make_packet_proto(&vertex_layout, &index_layout, reinterpret_cast<uintptr_t>(this));
    if (m_proto) {
        m_proto->primitive = R_PRIM_TRIANGLES;
        m_proto->flags = 0;
        if (m_rain)
            m_proto->set_material(m_rain.get());
    } else if (gfx_alloc_packet) {
        // Reported only when the host has a packet allocator, so running without a renderer is no
        // error. In both cases init() goes on, and the drops are simulated without being drawn.
        error("[glass] Out of render protos or packets: the drops of a pane are not drawn.");
    }

    m_model.set(scene_create_model_packet(get_system()));
    m_camera.set(scene_create_camera_packet(get_system()));
    if (pp_camera_u* camera = m_camera.get()) {
        cabin_camera_projection(&camera->projection);
        m_params.set(PP_SLOT_CAMERA, camera);
    }
    if (m_model)
        m_params.set(PP_SLOT_MODEL, m_model.get());
    // The proto gets the address of the member set, so it must not outlive this object with the
    // link in place; release() sees to that.
    if (m_proto)
        m_proto->params = &m_params;
    return true;
}

void game_actor_glass_u::choose_material()
{
    if (!m_proto)
        return;
    // The sign of the intensity tells the kind of weather: above 0 is rain, and 0 or less picks
    // the snow material. If the wanted material could not be loaded, the present one stays.
    material_u* wanted = intensity <= 0.0f ? m_snow.get() : m_rain.get();
    if (wanted && m_proto->get_material().get() != wanted)
        m_proto->set_material(wanted);
}

void game_actor_glass_u::set_intensity(float value)
{
    intensity = value;
    choose_material();
}

// The target only decides the direction; flow itself changes by 0.5 per second, so a sudden change
// does not jerk the drops. From 0 to FLOW_MAX takes 1.1 s.
void game_actor_glass_u::set_flow(float target, float lateral_speed, float dt)
{
    if (target <= flow)
        flow = std::max(flow - dt * 0.5f, 0.0f);
    else
        flow = std::min(flow + dt * 0.5f, FLOW_MAX);
    // A ratio, not a speed: update() multiplies the movement along y by it. A lateral speed of 5
    // gives -2, so the drops move twice as far sideways as along y.
    lateral = lateral_speed * -0.4f;
}

void game_actor_glass_u::place(unsigned i)
{
    glass_drop_t& d = m_drops[i];
    d.x = next() * spawn_extent.x + spawn_origin.x;
    d.y = next() * spawn_extent.y + spawn_origin.y;
    const float r = (next() + 1.0f) * 0.01f;
    resize(i, r);
    // The fade at the end of a drop's last life left its corners nearly or fully transparent, so a
    // reused drop needs its colour back.
    for (unsigned k = 0; k < 4; ++k)
        m_colours[4 * i + k] = WHITE;
}

// Rebuilds the quad as a square around the drop's centre, which also undoes any stretching.
// Corners run from low x, low y over low x, high y to high x, high y and high x, low y.
void game_actor_glass_u::resize(unsigned i, float r)
{
    const glass_drop_t& d = m_drops[i];
    vec3* q = m_positions + 4 * i;
    q[0] = vec3(d.x - r, d.y - r, 0.0f);
    q[1] = vec3(d.x - r, d.y + r, 0.0f);
    q[2] = vec3(d.x + r, d.y + r, 0.0f);
    q[3] = vec3(d.x + r, d.y - r, 0.0f);
}

// Shifts the corners only; the centre in the drop record is advanced separately by update().
void game_actor_glass_u::move(unsigned i, float dx, float dy)
{
    vec3* q = m_positions + 4 * i;
    for (unsigned k = 0; k < 4; ++k) {
        q[k].x += dx;
        q[k].y += dy;
    }
}

void game_actor_glass_u::set_texture(unsigned i, unsigned stage)
{
    const unsigned c = m_drops[i].cell;
    // The stage picks the quadrant and the drop's cell, 0 to 3, picks one of the four pictures in
    // it. Stage 0 with cell 3 gives 0.5 + 0.25 = 0.75 for both u and v, the last tile of the
    // atlas.
    const float u = QUADRANT[stage][0] + CELL * float(c / 2), v = QUADRANT[stage][1] + CELL * float(c % 2);
    vec2* t = m_texcoords + 4 * i;
    t[0] = vec2(u, v);
    t[1] = vec2(u, v + CELL);
    t[2] = vec2(u + CELL, v + CELL);
    t[3] = vec2(u + CELL, v);
}

void game_actor_glass_u::clear_texture(unsigned i)
{
    // With all four corners on one texture point the quad shows no drop picture, though it stays
    // in the packet.
    for (unsigned k = 0; k < 4; ++k)
        m_texcoords[4 * i + k] = vec2(0.0f, 0.0f);
}

void game_actor_glass_u::kill(unsigned i)
{
    // The timer is left alone: it holds the wait drawn when the drop appeared, which starts to
    // count down now.
    m_drops[i].active = 0;
    clear_texture(i);
}

void game_actor_glass_u::catch_up(unsigned i)
{
    const glass_drop_t& d = m_drops[i];
    if (d.stage == 3)
        return;
    set_texture(i, 3);
    // The factors stand for the shrinking steps passed over: 0.75 * 0.666667 = 0.5 from stage 0,
    // and only the second step from stage 1.
    if (d.stage < 2)
        resize(i, (d.x - m_positions[4 * i].x) * (d.stage == 0 ? 0.5f : 0.666667f));
}

// Runs each drop through waiting, appearing, shrinking, stretching, sliding and fading, chosen by
// its age. Needs a successful init() and does nothing before that.
void game_actor_glass_u::update(float dt)
{
    if (!m_drops)
        return;
    // The active flag outlasts the rain: once the weather stops or the truck is sheltered, updates
    // go on until no drop is left, so the drops already on the glass finish their course.
    if (!sheltered && intensity != 0.0f)
        flags |= GLASS_ACTIVE;
    else if (!(flags & GLASS_ACTIVE))
        return;
    // Negative below FLOW_STILL and positive above it. At flow 0 a drop moves by -0.0132 per
    // second, at FLOW_MAX by 0.0198.
    const float fall = (flow - FLOW_STILL) * dt * 0.06f;
    const float side = fall * lateral;
    // A pane with negative height has its bounds the other way round; without the swap every drop
    // would count as outside and be removed.
    float low = spawn_origin.y, high = height;
    if (height <= 0.0f)
        std::swap(low, high);
    bool any = false;
    for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i) {
        glass_drop_t& d = m_drops[i];
        if (!d.active) {
            d.timer -= dt;
            if (d.timer > 0.0f)
                continue;
            // This draws the wait for the drop's next life, not for the one that may begin below.
            d.timer = next() * 2.3f;
            // Weaker weather adds a longer wait: intensity 0.5 scales the extra term by 0.5 * 7 =
            // 3.5 s. Snow at -0.5 gets 1.5 * 7 = 10.5 s, so its drops come more sparsely than
            // rain's.
            if (std::fabs(intensity) < 0.98f)
                d.timer += (1.0f - intensity) * next() * 7.0f;
            if (flags & GLASS_WIPER_MOVED)
                d.timer *= 2.0f;
            // The timers keep running under shelter, but no drop appears.
            if (sheltered || intensity == 0.0f)
                continue;
            place(i);
            d.active = 1;
            d.age = 0.0f;
            d.cell = uint8_t(random.rand_u(4));
            d.stage = 0;
            // Each drop draws its own factors for sliding and stretching, so neighbours do not
            // move in step.
            d.travel = next() * 6.0f + 0.5f;
            d.stretch = 2.0f * next() + 1.5f;
            set_texture(i, 0);
            continue;
        }
        any = true;
        d.age += dt;
        d.y += fall;
        d.x += side;
        // The bounds are checked along y alone.
        if (d.y < low || d.y > high) {
            kill(i);
            continue;
        }
        vec3* q = m_positions + 4 * i;
        const float radius = d.x - q[0].x;
        if (d.age >= 0.9f && d.age <= 1.0f) {
            catch_up(i);
            move(i, side, fall);
        } else if (d.age >= 0.4f && d.age < 0.9f) {
            catch_up(i);
            const float lead = fall * d.stretch;
            // The edge ahead in the direction of movement takes the longer step, so the drop grows
            // a tail. With fall = -0.001 and stretch 2, corners 0 and 3 move by -0.002 and corners
            // 1 and 2 by -0.001.
            const float first = fall <= 0.0f ? lead : fall, second = fall <= 0.0f ? fall : lead;
            q[0].y += first;
            q[3].y += first;
            q[1].y += second;
            q[2].y += second;
        } else if (d.age >= 0.3f && d.age < 0.4f) {
            if (d.stage == 2) {
                d.stage = 3;
                set_texture(i, 3);
            }
        } else if (d.age >= 0.2f && d.age < 0.3f) {
            if (d.stage == 1) {
                d.stage = 2;
                set_texture(i, 2);
                resize(i, radius * 0.666667f);
            }
        } else if (d.age >= 0.1f && d.age < 0.2f) {
            // The stages change once each, at 0.1, 0.2 and 0.3 s. Without sideways movement a
            // radius of 0.02 shrinks to 0.015 and then to 0.01, and the last change swaps only the
            // picture.
            if (d.stage == 0) {
                d.stage = 1;
                set_texture(i, 1);
                resize(i, radius * 0.75f);
            }
        } else if (d.age > 1.0f) {
            if (d.age > 3.0f) {
                if (d.age >= 5.0f) {
                    // A drop that lived out its time drops its stored wait and may draw a new one
                    // on the next update, unlike one removed by the wiper or at the edge.
                    d.timer = 0.0f;
                    kill(i);
                }
                // Faded out over the last two seconds; past 5 s the drop is gone and its
                // colours stay clear.
                const long alpha = std::clamp(std::lround((5.0f - d.age) * 127.0f), 0L, 255L);
                // The alpha sits in the top byte above unchanged white: age 4 gives 127, and ages
                // past 5 are clamped to 0.
                for (unsigned k = 0; k < 4; ++k)
                    m_colours[4 * i + k] = 0x00FFFFFFu | uint32_t(alpha) << 24;
            }
            move(i, side * d.travel, fall * d.travel);
        }
    }
    // With no drop alive the pane goes idle and render() skips it; the next update in the weather
    // sets the flag again.
    if (!any)
        flags &= ~GLASS_ACTIVE;
    // A sweep is noted for one update only, so just the waits drawn in that update are doubled.
    flags &= ~GLASS_WIPER_MOVED;
}

// Tells whether a point lies in the wedge between the blade's last and present positions and
// within its reach.
bool game_actor_glass_u::swept(float x, float y) const
{
    bool d = (flags & GLASS_SWEEP_FORWARD) != 0;
    if (blade_scale.x < 0.0f)
        d = !d;
    // Orders the two blade lines so that the first has the smaller x. As the angle grows the tip
    // moves towards x = 0, so forwards the new position comes first; a pane with negative width
    // mirrors this.
    const vec2& l1 = d ? blade : previous_blade;
    const vec2& l2 = d ? previous_blade : blade;
    // The x of the blade line at the height of the point. A blade lying flat has y = 0 and no such
    // crossing, so the division is avoided.
    const float first = l1.y > 0.0f ? l1.x / l1.y * y : 0.0f;
    const float second = l2.y > 0.0f ? l2.x / l2.y * y : first;
    // The reach is 0.7 from the pivot at the pane's origin, as 0.7 * 0.7 = 0.49. Between tips
    // (0.5, 0.5) and (0.8, 0.3) the bounds at y = 0.3 are 0.3 and 0.8, so a drop at x = 0.5 is
    // wiped: 0.25 + 0.09 = 0.34.
    return first <= x && x <= second && x * x + y * y < 0.49f;
}

void game_actor_glass_u::sweep(float angle)
{
    // The tip runs on an ellipse with the pane's width and height as half axes, so the blade fits
    // the pane's proportions.
    blade = vec2(blade_scale.x * std::cos(angle), blade_scale.y * std::sin(angle));
    if (angle > last_sweep_angle)
        flags |= GLASS_SWEEP_FORWARD;
    else
        flags &= ~GLASS_SWEEP_FORWARD;
    if (m_drops)
        for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i)
            if (swept(m_drops[i].x, m_drops[i].y))
                kill(i);
    // Stored only after the drops are tested, because swept() needs the old and the new position
    // together.
    previous_blade = blade;
    flags |= GLASS_WIPER_MOVED;
    if (std::fabs(last_sweep_angle - angle) > 0.4f)
        last_sweep_angle = angle;
}

void game_actor_glass_u::render(const placement_t& camera, const placement_t& truck)
{
    if (!(flags & GLASS_ACTIVE))
        return;
    if (pp_camera_u* packet = m_camera.get()) {
        // Both directions of the camera transform are refreshed in each call that draws, since the
        // packet made in init() is reused.
        camera.compute_inverse_matrix(&packet->matrix);
        camera.compute_matrix(&packet->matrix_inv);
    }
    // The pane's placement is relative to the truck: its offset is turned by the truck's
    // orientation before the truck's position is added, and the tilt is applied on top of that
    // orientation.
    const placement_t at(truck.position + truck.orientation.rotate(pane.position), truck.orientation * pane.orientation);
    if (kivqpp_model_u* model = m_model.get())
        model->set_placement(at);
    // Without a material the proto is not queued, so a pane whose materials failed to load is left
    // undrawn.
    if (m_proto && m_proto->get_material())
        gfx_queue_proto(m_proto);
}

}  // namespace morva
