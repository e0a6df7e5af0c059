// effect parameter packets: the model matrix, sun light, truck head-light, paint colour and texture matrices a drawn piece carries
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/render/parameter_packet.h"

namespace morva {

// Slots of the packet array every piece drawn with the game's effects carries.
enum : unsigned {
    PP_SLOT_CAMERA = 0,       // pp_camera_u
    PP_SLOT_MODEL = 1,        // a pp_model_u, usually kivqpp_model_u
    PP_SLOT_FOG = 2,          // pp_fog_u
    PP_SLOT_SCENE_LIGHT = 3,  // kivqpp_scene_light_u
    PP_SLOT_TRUCK_LIGHT = 4,  // kivqpp_truck_light_u
    PP_SLOT_PAINT = 5,        // kivqpp_paint_u
    PP_SLOT_TEXCOORD = 6,     // kivqpp_texcoordinate_u
    PP_SLOT_PROJECTION = 3,   // drypp_texprojection_u, in the arrays of the dry effect
};

// The model matrix of a drawn object (identity until a placement is given).
class kivqpp_model_u : public pp_model_u {
    MV_UNIT_CLASS(kivqpp_model_u, pp_model_u)
public:
    explicit kivqpp_model_u(unit_system_t* system);
    // The matrix of the placement.
    void set_placement(const placement_t& placement) override;
    const mat4* get_matrix() const override { return &matrix; }

    mat4 matrix;
};

// The sun: its colours, its direction in eye space (the effects negate it for the
// fixed-function light position) and the scale of the environment-map colour.
class kivqpp_scene_light_u : public parameter_packet_u {
    MV_UNIT_CLASS(kivqpp_scene_light_u, parameter_packet_u)
public:
    explicit kivqpp_scene_light_u(unit_system_t* system);

    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 es_direction;
    vec4 environment;
};

// The head-lights of the player's truck: a spot light in eye space whose values lie in
// the order of a render light record.
class kivqpp_truck_light_u : public parameter_packet_u {
    MV_UNIT_CLASS(kivqpp_truck_light_u, parameter_packet_u)
public:
    explicit kivqpp_truck_light_u(unit_system_t* system);

    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 position;
    vec3 spot_direction;
    float spot_exponent;
    float spot_cutoff = 90.0f;  // degrees; no attribute
    vec3 attenuation;           // constant, linear, quadratic
};

// A paint colour that tints lit surfaces only while use_color is set.
class kivqpp_paint_u : public parameter_packet_u {
    MV_UNIT_CLASS(kivqpp_paint_u, parameter_packet_u)
public:
    explicit kivqpp_paint_u(unit_system_t* system);

    vec4 color;
    bool use_color = false;
};

// Texture matrices of coordinate sets 0 to 2 and a generation matrix.
class kivqpp_texcoordinate_u : public parameter_packet_u {
    MV_UNIT_CLASS(kivqpp_texcoordinate_u, parameter_packet_u)
public:
    explicit kivqpp_texcoordinate_u(unit_system_t* system);

    mat4 matrix_0;
    mat4 matrix_1;
    mat4 matrix_2;
    mat4 gen_matrix;
};

// Byte offsets of the packet values that effect passes bind as uniform sources.
struct pp_offsets_t {
    static const uintptr_t camera_projection;
    static const uintptr_t fog_data;
    static const uintptr_t scene_es_direction;
    static const uintptr_t truck_position;
    static const uintptr_t truck_spot_direction;
    static const uintptr_t truck_spot_exponent;
    static const uintptr_t truck_attenuation;
    static const uintptr_t paint_color;
    static const uintptr_t texcoord_matrix[3];
};

}  // namespace morva
