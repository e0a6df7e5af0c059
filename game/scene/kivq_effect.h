// game shader effects: the abstract effect and pass of the game's family, their flags, per-draw values and shared steps
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/render/effect.h"

namespace morva {

class cvar_t;
class parameter_packet_u;
struct material_t;

// Bits of a game effect's flags (the "flags" number of its .rfx file).
enum : uint32_t {
    KIVQ_FLAT = 0x1,              // lighting mode bit 0: flat lighting
    KIVQ_PAINT = 0x2,             // lighting mode bit 1: paint
    KIVQ_LIGHTING_MASK = 0x3,
    KIVQ_FOG_MASK = 0xC,          // fog mode 0, 4, 8 or 12
    KIVQ_PLANES_0 = 0x20,         // world-space planar coordinates of set 0 (0x40 set 1, 0x80 set 2)
    KIVQ_TINT_BLEND = 0x400,      // constant blend colour = the material's tint
    KIVQ_PAINT_COLOR = 0x800,     // triple_textured_env: paint colour from the paint packet
    KIVQ_TEXMATRIX_0 = 0x1000,    // texture matrix of set 0 (0x2000 set 1, 0x4000 set 2)
    KIVQ_DIM_SPECULAR = 0x8000000,
};

// Vertex attribute fibres bound by name.
enum : unsigned {
    FIBRE_POSITION = 0,
    FIBRE_NORMAL = 2,
    FIBRE_COLOR = 3,
    FIBRE_TEX_COORD_0 = 8,
    FIBRE_TEX_COORD_1 = 9,
    FIBRE_TEX_COORD_2 = 10,
};

// Kinds of uniform values.
enum : uint32_t { UNIFORM_FLOAT1 = 0, UNIFORM_FLOAT3 = 2, UNIFORM_FLOAT4 = 3, UNIFORM_MATRIX = 6 };

// Shader paths the passes tell apart.
enum : int32_t { PATH_GL1X = 1, PATH_ARB = 3, PATH_NV1X = 6, PATH_R2XX = 14 };

// The values a pass computes for the proto being drawn: written by its pre-parametrize
// step, read right afterwards when the front end sets that proto's uniforms and by the
// render-state step. One set for all passes of the family; the black-fog colour is never
// written and stays black.
struct kivq_draw_values_t {
    mat4 modelview;
    mat4 mvp;
    vec4 sun_ambient, sun_diffuse, sun_specular;
    vec4 truck_ambient, truck_diffuse, truck_specular;
    vec4 black_fog;
    vec4 gen_x[3], gen_y[3];
    mat4 env_matrix[3];  // sets 1 and 2 are used
    vec4 env_color[3];
    vec4 ws_eye_position;
    vec4 water_fog_distances;
    vec4 water_color;
    vec4 horizon_color;
    vec4 paint_color;
    vec4 tint;
};

kivq_draw_values_t& kivq_draw_values();
// The factor of flat lighting, set through the cvar fx_flat_factor (0.4 at start).
float kivq_flat_factor();
cvar_t& kivq_flat_factor_cvar();

// The base of the game's effects: a concrete effect only makes its passes by name.
class kivq_effect_u : public effect_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(kivq_effect_u, effect_u)
public:
    unit_base_t* clone() const override;
};

// The base of the game's passes. It sets the uniforms with the packet array's bounds
// checked, and one render-state step serves every pass of the family; init and
// pre-parametrize belong to each class.
class kivq_effect_pass_u : public effect_pass_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(kivq_effect_pass_u, effect_pass_u)
public:
    unit_base_t* clone() const override;

    // Constant blend colour, fixed-function fog, lights and material.
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void vertex_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void fragment_state_parametrize(r_context_t* context, r_proto_t* proto) override;

    bool fixed_fog = false;
    bool fixed_lighting = false;
    bool program_transform = false;
    bool color_material = false;
    bool separate_specular = false;
    bool env_texgen = false;
    bool black_fog = false;
    bool no_specular = false;
    bool dim_specular = false;

protected:
    uint32_t flags() const;
    gfx_path_t path() const;

    // Init steps, in the order every class runs them.
    void init_queue();
    void bind_attribute(r_context_t* context, const char* name, unsigned fibre);
    // Position, the normal (unless kept, dropped by flat lighting) and the colour.
    void init_lit_attributes(r_context_t* context, bool keep_normal);
    // The transform, sun, truck and fog steps.
    void init_lighting(r_context_t* context);
    void init_transform(r_context_t* context);
    void init_sun(r_context_t* context);
    void init_truck(r_context_t* context);
    void init_fog(r_context_t* context);
    // Plane uniforms of set n when its flag is set.
    void init_planes(r_context_t* context, unsigned set);
    void init_environment(r_context_t* context, unsigned set);
    void init_texture_matrices(r_context_t* context);
    // Attributes and steps of the single-textured passes up to the planes of set 0.
    void init_single_textured(r_context_t* context);
    // Attributes and steps 2 to 9 of the double-textured passes, and their samplers.
    void init_double_textured(r_context_t* context);
    void bind_double_samplers(r_context_t* context);
    // Samplers of the triple-textured passes: on GL1X the base alone; elsewhere the base
    // unless variant 2, and the second and third unless variant 1.
    void bind_triple_samplers(r_context_t* context, int32_t variant, const char* second, const char* third);
    void bind_vertex(r_context_t* context, const char* name, uint32_t kind, int32_t slot, uintptr_t offset);
    void bind_fragment(r_context_t* context, const char* name, uint32_t kind, int32_t slot, uintptr_t offset);
    void bind_sampler(r_context_t* context, const char* name);

    // Pre-parametrize steps. The lit step runs the transform, sun, truck and fog steps.
    void step_lit(r_proto_t* proto, const material_t* material);
    void step_planes(r_proto_t* proto, const material_t* material, unsigned set);
    void step_environment(r_proto_t* proto, const material_t* material, unsigned set);
    // The lit step and the planes of sets 0 and 1, for the double-textured passes.
    void step_double_textured(r_proto_t* proto);
};

// The fixed-function exponential-squared fog of fog data: its colour in x, y and z, its
// density in w.
r_fog_t kivq_exp2_fog(const vec4& values);

// Per-draw source of a uniform: the address of a per-draw value.
inline uintptr_t draw_value(const void* value)
{
    return reinterpret_cast<uintptr_t>(value);
}

}  // namespace morva
