// weather particles: what rain and snow share, the box in front of the camera, wrapping, hiding, sounds and their render protos
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class material_u;
class pp_array_t;
class r_proto_t;
struct r_packet_layout_t;
class sound_u;

// How far below its place a particle inside the no-weather area is kept.
constexpr float WEATHER_HIDE_DEPTH = 10000.0f;

// The game frame time (0 without the game process).
float weather_frame_time();
// The centre of the particle box: the camera's position (from the current inverse camera
// matrix) plus its unit forward direction times (1 + the half extents), axis by axis.
vec3 weather_box_origin(const vec3& half_extents);
// The box's movement since the last frame, held to two half extents on each axis.
vec3 weather_clamp_offset(const vec3& offset, const vec3& half_extents);
// Brings a particle's vertices back into the box: on each axis the first vertex's
// coordinate (its y 10000 m higher for a hidden particle) divided by the half extent,
// cut to a whole number n, moves every vertex by -2 n half extents.
void weather_wrap(vec3* vertices, unsigned count, const vec3& half_extents, bool hidden);
// A host sound (tag 10) at the volume with its attributes to be sent; null without the
// host's sound front end or when it makes none.
sound_u* weather_create_sound(const char* path, uint32_t flags, float volume);
void weather_set_volume(sound_u* sound, float volume);
// A render proto of triangles over a vertex packet of the layout (its producer word the
// owner), with the material and the packet array; null (reported) when the host has no
// proto or packet left.
r_proto_t* weather_make_proto(const r_packet_layout_t* layout, const resource_tie_t<material_u>& material,
                              pp_array_t* params, void* owner);
// Lets a proto made by weather_make_proto go (its packet array first let go) and clears
// the pointer; nothing for null.
void weather_release_proto(r_proto_t*& proto);

}  // namespace morva
