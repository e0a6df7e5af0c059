// game shader effects: what each pass of the family binds when it is set up and computes before each draw
#include "game/scene/effect_packets.h"
#include "game/scene/kivq_effects.h"
#include "game/scene/pass_packets.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

// Whether flags bit n is set.
bool bit(uint32_t flags, unsigned n)
{
    return (flags >> n) & 1u;
}

const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

bool kivq_untextured_pass_u::init(r_context_t* context)
{
    init_queue();
    init_lit_attributes(context, false);
    init_lighting(context);
    return true;
}

void kivq_untextured_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    step_lit(proto, pass_material(proto));
}

bool kivq_single_textured_pass_u::init(r_context_t* context)
{
    init_single_textured(context);
    init_texture_matrices(context);
    bind_sampler(context, "texture_base");
    return true;
}

void kivq_single_textured_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    step_lit(proto, material);
    step_planes(proto, material, 0);
}

bool kivq_double_textured_pass_u::init(r_context_t* context)
{
    init_double_textured(context);
    bind_double_samplers(context);
    return true;
}

void kivq_double_textured_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    step_double_textured(proto);
}

bool kivq_double_textured_blend_pass_u::init(r_context_t* context)
{
    init_double_textured(context);
    bind_fragment(context, "blend", UNIFORM_FLOAT4, PP_SLOT_PAINT, pp_offsets_t::paint_color);
    bind_double_samplers(context);
    return true;
}

void kivq_double_textured_blend_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    step_double_textured(proto);
}

bool kivq_double_textured_env_pass_u::init(r_context_t* context)
{
    init_single_textured(context);
    if (variant != 1)
        init_environment(context, 1);
    init_texture_matrices(context);
    bind_sampler(context, "texture_base");
    if (path() != PATH_GL1X && !(path() == PATH_ARB && variant == 0) && variant != 1)
        bind_sampler(context, "texture_reflection");
    return true;
}

void kivq_double_textured_env_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    step_lit(proto, material);
    step_planes(proto, material, 0);
    if (variant != 1)
        step_environment(proto, material, 1);
}

bool kivq_none_spec_add_env_pass_u::init(r_context_t* context)
{
    init_queue();
    init_lit_attributes(context, true);
    if (variant == 2)
        bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    init_lighting(context);
    if (variant == 2)
        init_environment(context, 1);
    if (variant == 1)
        bind_fragment(context, "tint", UNIFORM_FLOAT4, -1, draw_value(&kivq_draw_values().tint));
    init_texture_matrices(context);
    if (path() != PATH_GL1X) {
        if (variant == 1 && path() == PATH_ARB) {
            bind_sampler(context, "texture_base");
        } else if (variant == 2) {
            bind_sampler(context, "texture_base");
            bind_sampler(context, "texture_reflection");
        }
    }
    return true;
}

void kivq_none_spec_add_env_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    step_lit(proto, material);
    if (variant == 2)
        step_environment(proto, material, 1);
    if (variant == 1) {
        const vec4 tint = material ? material->constants[0] : white;
        kivq_draw_values().tint = vec4(tint.x, tint.y, tint.z, material ? material->constants[1].x : 1.0f);
    }
}

bool kivq_triple_textured_pass_u::init(r_context_t* context)
{
    const uint32_t f = flags();
    const bool gl1x = path() == PATH_GL1X;
    init_queue();
    init_lit_attributes(context, false);
    if (variant != 2 && !bit(f, 5))
        bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    if (variant != 1) {
        if (!bit(f, 6) && !gl1x)
            bind_attribute(context, "v.tex_coord_1", FIBRE_TEX_COORD_1);
        if (!bit(f, 7) && !gl1x)
            bind_attribute(context, "v.tex_coord_2", FIBRE_TEX_COORD_2);
    }
    init_lighting(context);
    for (unsigned set = 0; set < 3; ++set)
        init_planes(context, set);
    init_texture_matrices(context);
    bind_triple_samplers(context, variant, "texture_mask", "texture_over");
    return true;
}

void kivq_triple_textured_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    step_lit(proto, material);
    for (unsigned set = 0; set < 3; ++set)
        step_planes(proto, material, set);
}

bool kivq_triple_textured_env_pass_u::init(r_context_t* context)
{
    init_queue();
    init_lit_attributes(context, true);
    bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    init_lighting(context);
    if (variant != 1)
        init_environment(context, 2);
    init_texture_matrices(context);
    if (variant != 2)
        bind_fragment(context, "paint_color", UNIFORM_FLOAT4, -1, draw_value(&kivq_draw_values().paint_color));
    bind_triple_samplers(context, variant, "texture_spec", "texture_reflection");
    return true;
}

void kivq_triple_textured_env_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    kivq_draw_values_t& v = kivq_draw_values();
    step_lit(proto, material);
    if (variant != 1)
        step_environment(proto, material, 2);
    v.sun_specular = vec4(v.sun_specular.x * 2.0f, v.sun_specular.y * 2.0f, v.sun_specular.z * 2.0f, v.sun_specular.w);
    const kivqpp_paint_u* paint =
        (flags() & KIVQ_PAINT_COLOR) ? pass_packet<kivqpp_paint_u>(proto, PP_SLOT_PAINT) : nullptr;
    v.paint_color = paint && paint->use_color ? vec4(paint->color.x, paint->color.y, paint->color.z, 1.0f) : white;
}

bool kivq_sky_pass_u::init(r_context_t* context)
{
    const bool gl1x = path() == PATH_GL1X;
    init_queue();
    init_lit_attributes(context, true);
    bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    if (!gl1x)
        bind_attribute(context, "v.tex_coord_1", FIBRE_TEX_COORD_1);
    init_lighting(context);
    init_texture_matrices(context);
    bind_fragment(context, "blend", UNIFORM_FLOAT4, PP_SLOT_PAINT, pp_offsets_t::paint_color);
    bind_sampler(context, "texture_base");
    if (!gl1x)
        bind_sampler(context, "texture_over");
    return true;
}

void kivq_sky_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    step_lit(proto, pass_material(proto));
}

bool kivq_water_pass_u::init(r_context_t* context)
{
    const gfx_path_t p = path();
    kivq_draw_values_t& v = kivq_draw_values();
    init_queue();
    init_lit_attributes(context, true);
    init_lighting(context);
    init_planes(context, 0);
    init_texture_matrices(context);
    bind_vertex(context, "water.ws_eye_position", UNIFORM_FLOAT3, -1, draw_value(&v.ws_eye_position));
    bind_vertex(context, "water.water_fog_distances", UNIFORM_FLOAT3, -1, draw_value(&v.water_fog_distances));
    bind_vertex(context, "water.water_color", UNIFORM_FLOAT3, -1, draw_value(&v.water_color));
    bind_vertex(context, "water.horizon_color", UNIFORM_FLOAT3, -1, draw_value(&v.horizon_color));
    if (p == PATH_GL1X || p == PATH_ARB || p == PATH_NV1X) {
        bind_sampler(context, "texture_base");
    } else {
        bind_sampler(context, "texture_normal");
        bind_sampler(context, "texture_reflection");
        if (p == PATH_R2XX)
            bind_sampler(context, "normcube");
    }
    return true;
}

void kivq_water_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    kivq_draw_values_t& v = kivq_draw_values();
    step_lit(proto, material);
    step_planes(proto, material, 0);
    vec3 eye(0.0f, 0.0f, 0.0f);
    if (pp_camera_u* camera = pass_packet<pp_camera_u>(proto, PP_SLOT_CAMERA))
        mult_zero_matrix(&eye, camera->matrix_inv);
    v.ws_eye_position = vec4(eye.x, eye.y, eye.z, 1.0f);
    if (!material)
        return;
    const vec4* aux = &material->constants[2];
    v.water_fog_distances = vec4(aux[1].x, aux[1].y, 0.0f, 0.0f);
    v.water_color = vec4(aux[2].x, aux[2].y, aux[2].z, 0.0f);
    v.horizon_color = vec4(aux[3].x, aux[3].y, aux[3].z, 0.0f);
}

}  // namespace morva
