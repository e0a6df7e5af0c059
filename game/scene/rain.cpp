// rain: falling drops in a box that follows the camera, their sounds inside and outside the cabin, thunder and lightning
#include "game/scene/rain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/game_proc.h"
#include "game/scene/environment.h"
#include "game/scene/weather_common.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// Simulates and draws rain as thin triangles in one vertex buffer that all rain units share by a
// use count. Setting the intensity switches the rain on or off and fixes how many vertices are
// drawn; the update runs only thunder and the lightning flash. The drops move while the main view
// is drawn, and mirrored or reflected views reuse the positions and box origin it left. The inside
// and covered flags together decide which rain sound plays. Everything is given back once, by
// whichever of destroy or the destructor comes first.
constexpr const char* RAIN_MATERIAL = "/material/environment/rain.mat";
constexpr const char* RAIN_INSIDE_SOUND = "/sound/environment/rain_inside.ogg";
constexpr const char* RAIN_OUTSIDE_SOUND = "/sound/environment/rain.ogg";
constexpr const char* THUNDER_SOUND = "/sound/environment/thunder%u.ogg";
// Rain sounds keep their request while they cannot be heard; thunder does not.
constexpr uint32_t RAIN_SOUND_FLAGS = SOUND_PERSISTENT;
constexpr uint32_t THUNDER_SOUND_FLAGS = 0;
// Serves both as the smallest change of intensity that is accepted and as the level below which
// the rain is off.
constexpr float INTENSITY_STEP = 0.01f;
constexpr float THUNDER_INTENSITY = 0.9f;
constexpr float FLASH_TIME = 0.2f;
constexpr float FIRST_THUNDER = 10.0f;

// The one drop buffer and how many rain units hold it.
rain_drop_buffer_t* shared_buffer = nullptr;
unsigned shared_users = 0;

// The user count rises only on success, so each non-null answer must be matched by one release.
rain_drop_buffer_t* acquire_buffer()
{
    if (!shared_buffer) {
        shared_buffer = new (std::nothrow) rain_drop_buffer_t();
        if (!shared_buffer) {
            error("[weather] No memory for the rain's drops.");
            return nullptr;
        }
    }
    ++shared_users;
    return shared_buffer;
}

void release_buffer()
{
    // Testing the count first keeps the unsigned value from wrapping below 0; the last user
    // deletes the buffer, and the null pointer lets the next unit make a new one.
    if (shared_users && --shared_users == 0) {
        delete shared_buffer;
        shared_buffer = nullptr;
    }
}

// The vertex packet reads the shared buffer: positions, texture coordinates, one white
// colour and one upward normal for every drop, and the drawn vertex count.
const uint32_t WHITE = 0xFFFFFFFFu;

// The address is looked up at each call, so the constant layout follows the buffer when it is
// deleted and made again. The caller's scratch word carries the address out.
uintptr_t* rain_positions(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(shared_buffer ? shared_buffer->positions : nullptr);
    return scratch;
}
uintptr_t* rain_texcoords(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(shared_buffer ? shared_buffer->texcoords : nullptr);
    return scratch;
}
uintptr_t* rain_colour(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(&WHITE);
    return scratch;
}
uint32_t rain_vertex_count(r_packet_t*)
{
    return shared_buffer ? shared_buffer->drawn_vertices : 0;
}

r_packet_layout_t make_rain_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, rain_positions};
    layout.fibres[2] = {&packet_float3_const, packet_up_normal};
    layout.fibres[3] = {&packet_ubyte4_const, rain_colour};
    layout.fibres[8] = {&packet_float2, rain_texcoords};
    layout.count = rain_vertex_count;
    return layout;
}

const r_packet_layout_t rain_layout = make_rain_layout();

}  // namespace

MV_UNIT_DEFINE(rain_u)

rain_u::rain_u(unit_system_t* system) : unit_t(system)
{
    inverse_extents = vec3(1.0f / half_extents.x, 1.0f / half_extents.y, 1.0f / half_extents.z);
    fall_direction = fall_attitude.get_direction();
    // Without a buffer the unit still exists: it builds no drops, and its draw ends early as long
    // as no other unit has made one.
    if (rain_drop_buffer_t* buffer = acquire_buffer()) {
        m_holds_buffer = true;
        hidden = buffer->hidden;
        build_drops();
    }
    material = get_material(string(RAIN_MATERIAL));
    if (!material)
        error("[weather] The rain material '%s' cannot be had: the rain is not drawn.", RAIN_MATERIAL);
    // The packet goes into the model slot of params, and the proto is then built with the address
    // of params, so params must outlive the proto.
    model_packet.set(pp_array_attach_model_packet(&params));
    proto = weather_make_proto(&rain_layout, material, &params, this);

    inside_sound.set(weather_create_sound(RAIN_INSIDE_SOUND, RAIN_SOUND_FLAGS, 0.0f));
    outside_sound.set(weather_create_sound(RAIN_OUTSIDE_SOUND, RAIN_SOUND_FLAGS, 0.0f));
    for (unsigned i = 0; i < RAIN_THUNDER_COUNT; ++i) {
        char name[64];
        snprintf(name, sizeof name, THUNDER_SOUND, i + 1);
        thunder_sounds[i].set(weather_create_sound(name, THUNDER_SOUND_FLAGS, 1.0f));
        // A failed sound leaves its entry empty while thunder_count stays the same; when that
        // entry is picked, the flash still comes but without a sound.
        if (!thunder_sounds[i])
            error("[weather] The thunder sound '%s' cannot be made; it is left out.", name);
    }
    set_intensity(0.0f);
}

rain_u::~rain_u()
{
    release();
}

void rain_u::destroy()
{
    release();
    unit_t::destroy();
}

void rain_u::release()
{
    // Both destroy and the destructor come here, and a second pass would give up the shared buffer
    // twice.
    if (m_released)
        return;
    m_released = true;
    weather_release_proto(proto);
    for (owner_ptr_t<sound_u>& sound : thunder_sounds)
        sound.clear();
    inside_sound.clear();
    outside_sound.clear();
    params.set(PP_SLOT_MODEL, nullptr);
    model_packet.clear();
    material = resource_tie_t<material_u>();
    // This pointer leads into the shared buffer, which may be deleted just below.
    hidden = nullptr;
    if (m_holds_buffer) {
        m_holds_buffer = false;
        release_buffer();
    }
}

// Each drop is a triangle with its tip at p and two base corners drop_length away, turned to the
// fall attitude. With half widths of 0.01 the base is about 0.028 wide for a length of 2. The
// buffer has fixed room for RAIN_DROP_COUNT drops, so drop_count must not exceed that.
void rain_u::build_drops()
{
    rain_drop_buffer_t* buffer = shared_buffer;
    quat_t turn;
    turn.set(fall_attitude);
    const float w = drop_half_width_x, h = drop_half_width_y, length = drop_length;
    for (int32_t i = 0; i < drop_count; ++i) {
        const float r1 = randomizer.rand();
        const float shape = randomizer.rand();
        const float r3 = randomizer.rand();
        const float r4 = randomizer.rand();
        // For random values from 0 to 1 this spans x -10 to 10, y -6 to 14 and z -20 to 20,
        // relative to the box.
        const vec3 p((2.0f * r1 - 1.0f) * 10.0f, (2.0f * r3 - 0.6f) * 10.0f, (2.0f * r4 - 1.0f) * 20.0f);
        vec3 a, b;
        // The first and last shapes are the same triangle with its base corners exchanged, so they
        // face opposite ways; the middle one lies on the other diagonal.
        if (shape > 0.65f) {
            a = vec3(-w, h, -length);
            b = vec3(w, -h, -length);
        } else if (shape > 0.35f) {
            a = vec3(w, h, -length);
            b = vec3(-w, -h, -length);
        } else {
            a = vec3(w, -h, -length);
            b = vec3(-w, h, -length);
        }
        vec3* v = &buffer->positions[unsigned(i) * RAIN_DROP_VERTICES];
        vec2* uv = &buffer->texcoords[unsigned(i) * RAIN_DROP_VERTICES];
        v[0] = p;
        v[1] = p + turn.rotate(a);
        v[2] = p + turn.rotate(b);
        uv[0] = vec2(0.5f, 0.0f);
        uv[1] = vec2(0.0f, 1.0f);
        uv[2] = vec2(1.0f, 1.0f);
        buffer->hidden[i] = 0;
    }
}

sound_u* rain_u::get_inside_sound() const
{
    return inside_sound.get();
}

sound_u* rain_u::get_outside_sound() const
{
    return outside_sound.get();
}

sound_u* rain_u::get_thunder_sound(unsigned i) const
{
    return i < RAIN_THUNDER_COUNT ? thunder_sounds[i].get() : nullptr;
}

sound_u* rain_u::place_sound() const
{
    return inside ? inside_sound.get() : outside_sound.get();
}

sound_u* rain_u::other_sound() const
{
    return inside ? outside_sound.get() : inside_sound.get();
}

uint32_t rain_u::drawn_vertex_count()
{
    return shared_buffer ? shared_buffer->drawn_vertices : 0;
}

rain_drop_buffer_t* rain_u::drop_buffer()
{
    return shared_buffer;
}

void rain_u::set_intensity(float x)
{
    // The comparison is with the last accepted value, so a slow fade still gets through: from 0.5,
    // a call with 0.504 is ignored and a later 0.511 is taken.
    if (std::fabs(x - intensity) < INTENSITY_STEP)
        return;
    thunder_enabled = x >= THUNDER_INTENSITY;
    intensity = x;
    if (x < INTENSITY_STEP) {
        active = false;
        if (sound_u* s = inside_sound.get())
            s->stop();
        if (sound_u* s = outside_sound.get())
            s->stop();
    } else if (!active) {
        active = true;
        // Makes the next main draw take the current origin as the previous one, so the camera's
        // travel while the rain was off does not move the drops.
        first_frame = true;
        if (sound_u* s = place_sound()) {
            weather_set_volume(s, 0.2f);
            s->play();
        }
        const float rx = randomizer.rand() * 0.2f - 0.1f;
        const float rz = randomizer.rand() * 0.2f - 0.1f;
        // Only the movement takes this new direction; the triangles keep the tilt they were built
        // with.
        fall_direction = vec3(rx, -1.0f, rz);
        fall_direction.normalize();
    }
    for (sound_u* s : {inside_sound.get(), outside_sound.get()})
        weather_set_volume(s, x * 0.8f + 0.2f);
    // At most the vertices of every drop: a larger intensity draws all drops once.
    const int64_t drops = int64_t(float(drop_count) * x);
    const int64_t limit = int64_t(drop_count) * RAIN_DROP_VERTICES;
    int64_t vertices = drops * RAIN_DROP_VERTICES;
    // With 1000 drops, intensity 0.5 gives 1500 vertices, while 1.2 gives 3600 and is cut to 3000.
    // Staying in multiples of three keeps every drawn drop whole.
    vertices = vertices < 0 ? 0 : (vertices > limit ? limit : vertices);
    if (shared_buffer)
        shared_buffer->drawn_vertices = uint32_t(vertices);
    // Applies the cover again, because the start above plays the sound without looking at it.
    if (active)
        set_covered(covered);
}

void rain_u::update(float dt, environment_u& environment)
{
    if (thunder_enabled) {
        thunder_timer -= dt;
        if (thunder_timer <= 0.0f) {
            // The timer is set anew and not added to, so one long dt brings a single strike.
            thunder_timer = v_rand() * 40.0f + 10.0f;
            environment.lightning_flash = true;
            flash_timer = FLASH_TIME;
            play_thunder(v_rand() + 0.5f);
        }
    }
    // Stands outside the thunder test so that a flash already begun still ends after the intensity
    // falls below 0.9. The strike's own dt counts too: at dt 0.15 the flash has 0.05 left and ends
    // in the next call, and at 0.25 it ends in the same call.
    if (flash_timer > 0.0f) {
        flash_timer -= dt;
        if (flash_timer <= 0.0f) {
            flash_timer = 0.0f;
            environment.lightning_flash = false;
        }
    }
}

void rain_u::play_thunder(float volume)
{
    if (thunder_count == 0)
        return;
    unsigned index = unsigned(randomizer.rand() * float(thunder_count));
    // Guards against a random value of 1, which would give an index one past the end; the early
    // return for a count of 0 keeps this subtraction from wrapping.
    if (index > thunder_count - 1)
        index = thunder_count - 1;
    sound_u* sound = get_thunder_sound(index);
    if (!sound)
        return;
    weather_set_volume(sound, volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume));
    sound->play();
}

void rain_u::set_inside(bool now_inside)
{
    // The flag is stored even when the rain is off or covered, so that a later start or uncovering
    // picks the right sound.
    inside = now_inside;
    if (!active || covered)
        return;
    if (sound_u* s = place_sound(); s && !s->is_playing())
        s->play();
    if (sound_u* s = other_sound())
        s->stop();
}

void rain_u::set_covered(bool now_covered)
{
    covered = now_covered;
    sound_u* s = place_sound();
    if (!s)
        return;
    // Only the sound of the current place is touched, and one that is already playing is not
    // started again.
    if (covered)
        s->stop();
    else if (!s->is_playing())
        s->play();
}

// Moves all drop_count drops, not just the drawn ones, so a rise in intensity shows drops that are
// already under way. The shared buffer must exist; draw checks this before calling.
void rain_u::move_drops(const vec3& v, float s, const environment_u& environment)
{
    rain_drop_buffer_t* buffer = shared_buffer;
    const bool has_area = environment.get_no_weather_item() != nullptr;
    for (int32_t i = 0; i < drop_count; ++i) {
        vec3* p = &buffer->positions[unsigned(i) * RAIN_DROP_VERTICES];
        const vec3 step = (i % 2 == 0) ? v * s : v;
        for (unsigned k = 0; k < RAIN_DROP_VERTICES; ++k)
            p[k] = p[k] + step;
        const bool was_hidden = buffer->hidden[i] != 0;
        weather_wrap(p, RAIN_DROP_VERTICES, half_extents, was_hidden);
        // Drops are stored relative to the box, so the origin is added to get a world point; one
        // base corner stands for the whole drop.
        const bool inside_area = has_area && environment.no_weather_contains(view_origin + p[1]);
        // The lift is applied only when the state changes, otherwise a hidden drop would sink
        // further each frame. The hidden byte therefore records that the drop is lowered now, and
        // both must change together. Without an area, drops still hidden are raised again.
        if (inside_area != was_hidden) {
            const float lift = inside_area ? -WEATHER_HIDE_DEPTH : WEATHER_HIDE_DEPTH;
            for (unsigned k = 0; k < RAIN_DROP_VERTICES; ++k)
                p[k].y += lift;
            buffer->hidden[i] = inside_area ? 1 : 0;
        }
    }
}

void rain_u::draw(bool mirrored, bool reflection, environment_u& environment)
{
    if (!active || drawn_vertex_count() == 0 || !shared_buffer)
        return;
    // Limiting the movement to the main view keeps extra views from speeding up the rain.
    if (!mirrored && !reflection) {
        view_origin = weather_box_origin(half_extents);
        if (first_frame) {
            previous_origin = view_origin;
            first_frame = false;
        }
        // The offset runs against the camera: an origin going from x 5 to 7 gives -2 before
        // clamping, which offsets the box's own movement.
        const vec3 offset = weather_clamp_offset(previous_origin - view_origin, half_extents);
        if (environment.get_no_weather_item()) {
            const bool now_covered = environment.no_weather_contains(view_origin);
            if (now_covered != covered)
                set_covered(now_covered);
        } else if (covered) {
            // Once the area is gone nothing else here would lift the cover, and the sound would
            // stay off.
            set_covered(false);
        }
        const float dt = weather_frame_time();
        const vec3 v = fall_direction * (fall_speed * dt) + offset;
        const float s = randomizer.rand() * 0.7f + 0.6f;
        move_drops(v, s, environment);
        // Stored after the step, as the next main draw measures the camera's movement from here.
        previous_origin = view_origin;
    }
    // The box is placed without any turn, which matches the drop test above, where the origin is
    // simply added.
    if (kivqpp_model_u* model = model_packet.get())
        model->set_placement(placement_t(view_origin, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    if (proto && material)
        gfx_queue_proto(proto);
}

}  // namespace morva
