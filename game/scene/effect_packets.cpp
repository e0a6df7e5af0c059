// effect parameter packets: attribute tables, defaults and the offsets effect passes bind
#include "game/scene/effect_packets.h"

#include <cstddef>

namespace morva {

// Gives the effect packets their attribute tables, their starting values and the byte offsets by
// which passes reach single fields. A pass binds a uniform to a packet slot and one of these
// offsets, and the value is then read out of whichever packet the drawn piece carries in that
// slot. The slot and the offset must therefore belong to the same packet class; nothing here
// checks that they do.
MV_UNIT_DEFINE(kivqpp_model_u, MV_ATTR(matrix, UA_MATRIX, nullptr))
MV_UNIT_DEFINE(kivqpp_scene_light_u,
               MV_ATTR(ambient, UA_VEC4, nullptr),
               MV_ATTR(diffuse, UA_VEC4, nullptr),
               MV_ATTR(specular, UA_VEC4, nullptr),
               MV_ATTR(es_direction, UA_VEC4, nullptr),
               MV_ATTR(environment, UA_VEC4, nullptr))
MV_UNIT_DEFINE(kivqpp_truck_light_u,
               MV_ATTR(ambient, UA_VEC4, nullptr),
               MV_ATTR(diffuse, UA_VEC4, nullptr),
               MV_ATTR(specular, UA_VEC4, nullptr),
               MV_ATTR(position, UA_VEC4, nullptr),
               MV_ATTR(spot_direction, UA_VEC3, nullptr),
               MV_ATTR(spot_exponent, UA_REAL, nullptr),
               MV_ATTR(attenuation, UA_VEC3, nullptr))
MV_UNIT_DEFINE(kivqpp_paint_u, MV_ATTR(color, UA_VEC4, nullptr), MV_ATTR(use_color, UA_BOOL, nullptr))
MV_UNIT_DEFINE(kivqpp_texcoordinate_u,
               MV_ATTR(matrix_0, UA_MATRIX, nullptr),
               MV_ATTR(matrix_1, UA_MATRIX, nullptr),
               MV_ATTR(matrix_2, UA_MATRIX, nullptr),
               MV_ATTR(gen_matrix, UA_MATRIX, nullptr))

kivqpp_model_u::kivqpp_model_u(unit_system_t* system) : pp_model_u(system), matrix(1.0f) {}

void kivqpp_model_u::set_placement(const placement_t& placement)
{
    // Rewrites the matrix in place, so a pointer got from get_matrix shows the new placement at
    // once.
    placement.compute_matrix(&matrix);
}

// The w of 0 marks es_direction as a direction, here straight down, that no translation moves.
kivqpp_scene_light_u::kivqpp_scene_light_u(unit_system_t* system)
    : parameter_packet_u(system),
      ambient(0.0f, 0.0f, 0.0f, 0.0f),
      diffuse(0.8f, 0.8f, 0.8f, 0.0f),
      specular(0.3f, 0.3f, 0.3f, 0.0f),
      es_direction(0.0f, -1.0f, 0.0f, 0.0f),
      environment(1.0f, 1.0f, 1.0f, 1.0f)
{
}

// Position w 1 puts the lamp at the eye itself, shining along negative z. With the usual falloff
// of 1 / (constant + linear x d + quadratic x d x d), attenuation (1, 1, 0) leaves 1 / (1 + 4) =
// 0.2 of the light at distance 4.
kivqpp_truck_light_u::kivqpp_truck_light_u(unit_system_t* system)
    : parameter_packet_u(system),
      ambient(0.0f, 0.0f, 0.0f, 0.0f),
      diffuse(0.5f, 0.5f, 0.5f, 0.0f),
      specular(0.1f, 0.1f, 0.1f, 0.0f),
      position(0.0f, 0.0f, 0.0f, 1.0f),
      spot_direction(0.0f, 0.0f, -1.0f),
      spot_exponent(1.0f),
      attenuation(1.0f, 1.0f, 0.0f)
{
}

kivqpp_paint_u::kivqpp_paint_u(unit_system_t* system) : parameter_packet_u(system), color(0.2f, 0.9f, 0.2f, 1.0f) {}

// Identity matrices leave texture coordinates as they are until an owner sets others.
kivqpp_texcoordinate_u::kivqpp_texcoordinate_u(unit_system_t* system)
    : parameter_packet_u(system), matrix_0(1.0f), matrix_1(1.0f), matrix_2(1.0f), gen_matrix(1.0f)
{
}

// Unit classes have a virtual table; offsetof on them is supported (single inheritance,
// no virtual bases) but warned about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const uintptr_t pp_offsets_t::camera_projection = offsetof(pp_camera_u, projection);
const uintptr_t pp_offsets_t::fog_data = offsetof(pp_fog_u, fog_data);
const uintptr_t pp_offsets_t::scene_es_direction = offsetof(kivqpp_scene_light_u, es_direction);
const uintptr_t pp_offsets_t::truck_position = offsetof(kivqpp_truck_light_u, position);
const uintptr_t pp_offsets_t::truck_spot_direction = offsetof(kivqpp_truck_light_u, spot_direction);
const uintptr_t pp_offsets_t::truck_spot_exponent = offsetof(kivqpp_truck_light_u, spot_exponent);
const uintptr_t pp_offsets_t::truck_attenuation = offsetof(kivqpp_truck_light_u, attenuation);
const uintptr_t pp_offsets_t::paint_color = offsetof(kivqpp_paint_u, color);
// Indexed by coordinate set, so entry 1 leads to matrix_1; keep the order. gen_matrix has no
// entry.
const uintptr_t pp_offsets_t::texcoord_matrix[3] = {offsetof(kivqpp_texcoordinate_u, matrix_0),
                                                     offsetof(kivqpp_texcoordinate_u, matrix_1),
                                                     offsetof(kivqpp_texcoordinate_u, matrix_2)};
#pragma GCC diagnostic pop

}  // namespace morva
