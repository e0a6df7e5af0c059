// weather particles: what rain and snow share, the box in front of the camera, wrapping, hiding, sounds and their render protos
#include "game/scene/weather_common.h"

#include <cmath>

#include "game/game_proc.h"
#include "game/scene/pp_array.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// The tag of the game's world sounds.
constexpr int32_t WORLD_SOUND_TAG = 10;

}  // namespace

float weather_frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

vec3 weather_box_origin(const vec3& half_extents)
{
    const mat4* inverse = gfx_camera_inverse();
    // Without a camera matrix the box is centred on the world origin.
    if (!inverse)
        return vec3(0.0f, 0.0f, 0.0f);
    const mat4& m = *inverse;
    // The position is the fourth column of the matrix and forward is the negated third, as the
    // camera looks along its negative z.
    const vec3 position(m[3], m[7], m[11]);
    vec3 forward(-m[2], -m[6], -m[10]);
    forward.normalize();
    return position + vec3(forward.x * (1.0f + half_extents.x), forward.y * (1.0f + half_extents.y),
                           forward.z * (1.0f + half_extents.z));
}

vec3 weather_clamp_offset(const vec3& offset, const vec3& half_extents)
{
    vec3 out = offset;
    for (unsigned k = 0; k < 3; ++k) {
        // With a half extent of 10, an offset of 35 is cut to 20.
        const float limit = 2.0f * half_extents[k];
        out[k] = out[k] < -limit ? -limit : (out[k] > limit ? limit : out[k]);
    }
    return out;
}

void weather_wrap(vec3* vertices, unsigned count, const vec3& half_extents, bool hidden)
{
    for (unsigned k = 0; k < 3; ++k) {
        float c = vertices[0][k];
        // Added only for the test: the stored y lies this far below the particle's place, and the
        // vertices themselves stay lowered.
        if (k == 1 && hidden)
            c += WEATHER_HIDE_DEPTH;
        // A coordinate of 12 with half extent 10 gives n = 1 and a shift of 20, leaving -8. Half
        // extents must not be 0.
        const float n = std::trunc(c / half_extents[k]);
        if (n == 0.0f)
            continue;
        const float shift = n * 2.0f * half_extents[k];
        // All vertices take the first one's shift; testing each alone would tear a particle that
        // straddles the border.
        for (unsigned i = 0; i < count; ++i)
            vertices[i][k] -= shift;
    }
}

sound_u* weather_create_sound(const char* path, uint32_t flags, float volume)
{
    sound_u* sound = _snd_create ? _snd_create(string(path), flags, WORLD_SOUND_TAG) : nullptr;
    // Needs no check of its own, since weather_set_volume ignores a null sound.
    weather_set_volume(sound, volume);
    return sound;
}

void weather_set_volume(sound_u* sound, float volume)
{
    if (!sound)
        return;
    sound->attributes.volume = volume;
    // The volume is only stored in the attributes; this flag marks them to be sent.
    sound->flags |= SOUND_SEND_ATTRIBUTES;
}

r_proto_t* weather_make_proto(const r_packet_layout_t* layout, const resource_tie_t<material_u>& material,
                              pp_array_t* params, void* owner)
{
    r_packet_t* packet = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    // The proto is requested only once a packet exists, so a failure leaves at most the packet to
    // give back.
    r_proto_t* proto = packet && gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    if (!proto) {
        if (packet)
            packet->release();
        // Reported only when the host has a packet allocator; running without one gives null
        // silently.
        if (gfx_alloc_packet)
            error("[weather] Out of render protos or packets: the weather is not drawn.");
        return nullptr;
    }
    packet->vertex_layout = layout;
    packet->producer[0] = reinterpret_cast<uintptr_t>(owner);
    proto->set_vpacket(0, packet);
    // Ends this function's own hold on the packet, after the proto has been given it.
    packet->release();
    if (material)
        proto->set_material(material.get());
    proto->params = params;
    proto->flags = 0;
    proto->primitive = R_PRIM_TRIANGLES;
    return proto;
}

void weather_release_proto(r_proto_t*& proto)
{
    if (!proto)
        return;
    // The array came from the caller, so it is detached before the proto is released.
    proto->params = nullptr;
    proto->release();
    proto = nullptr;
}

}  // namespace morva
