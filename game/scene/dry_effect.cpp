// dry effect: its pass's bindings, its per-draw transform, fog and planes, its render state, and the texture projection packet
#include "game/scene/dry_effect.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/scene/effect_packets.h"
#include "game/scene/kivq_effect.h"
#include "game/scene/pass_packets.h"
#include "game/scene/shaderlib.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// Sets up and draws an unlit effect whose features are chosen by flag bits. At init the pass binds
// the streams, uniforms and sampler the flags ask for; a uniform's source is either a slot and
// byte offset in the proto's packet array or a field of one shared draw_values record. For each
// proto, pre_parametrize has to fill that record before the render, vertex and fragment state
// methods use it. As the dry passes share the record, its values hold only until the next proto is
// prepared.
MV_UNIT_DEFINE(drypp_texprojection_u, MV_ATTR(gen_matrix, UA_MATRIX, nullptr))
MV_UNIT_DEFINE(dry_u)
MV_UNIT_DEFINE(dry_pass_u)

namespace {

dry_draw_values_t draw_values;
const mat4 identity(1.0f);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const uintptr_t gen_matrix_offset = offsetof(drypp_texprojection_u, gen_matrix);
#pragma GCC diagnostic pop

// The black-fog density factor of fog modes 0x20, 0x40 and 0x60; 0 for mode 0.
float fog_factor(uint32_t flags)
{
    switch (flags & DRY_FOG_MASK) {
    case 0x20: return 1.0f;
    case 0x40: return 0.5f;
    case 0x60: return 0.125f;
    default: return 0.0f;
    }
}

}  // namespace

drypp_texprojection_u::drypp_texprojection_u(unit_system_t* system) : parameter_packet_u(system), gen_matrix(1.0f) {}

dry_draw_values_t& dry_draw_values()
{
    return draw_values;
}

effect_pass_u* dry_u::pass_for_class(const string& name)
{
    return std::strcmp(name.c_str(), "default") == 0 ? create_pass_unit(dry_pass_u::unit_descriptor) : nullptr;
}

uint32_t dry_pass_u::flags() const
{
    effect_u* effect = get_effect();
    return effect ? effect->get_flags() : 0;
}

bool dry_pass_u::init(r_context_t* context)
{
    const uint32_t f = flags();
    const gfx_path_t path = r_effect_get_path();
    if (effect_u* effect = get_effect())
        shaderlib_assign_queue(effect, dry_select_queue(f));

    vertex_attribute(context, string("v.position"), FIBRE_POSITION);
    if (f & DRY_COLOR)
        vertex_attribute(context, string("v.color"), FIBRE_COLOR);
    // Planes and projection generate the coordinates, so the vertex set is bound only without
    // them. Flags 0x1002 skip it here, yet still get the sampler further down.
    if ((f & DRY_TEXTURED) && !(f & (DRY_PLANES | DRY_PROJECTION)))
        vertex_attribute(context, string("v.tex_coord_0"), FIBRE_TEX_COORD_0);

    // pre_parametrize tests this later: the combined matrix is computed only where init has bound
    // it.
    program_transform = !shd_uses_fixed_vertex_processing(path);
    const uintptr_t modelview = draw_value(&draw_values.modelview);
    if (program_transform) {
        vertex_uniform(context, string("transform.mvp_matrix"),
                       effect_param_data_t{UNIFORM_MATRIX, -1, draw_value(&draw_values.mvp)});
        if (f & (DRY_FOGGED | DRY_PROJECTION))
            vertex_uniform(context, string("transform.mv_matrix"), effect_param_data_t{UNIFORM_MATRIX, -1, modelview});
    } else {
        vertex_uniform(context, string("transform.p_matrix"),
                       effect_param_data_t{UNIFORM_MATRIX, PP_SLOT_CAMERA, pp_offsets_t::camera_projection});
        vertex_uniform(context, string("transform.mv_matrix"), effect_param_data_t{UNIFORM_MATRIX, -1, modelview});
    }

    fixed_fog = shd_uses_fixed_fog_processing(path);
    if ((f & DRY_FOGGED) && !fixed_fog) {
        // Mode 0 shows the scene's fog as the packet has it. The other modes read black_fog, whose
        // density pre_parametrize scales for the same flags, so both places must test the same
        // mask.
        const effect_param_data_t source = (f & DRY_FOG_MASK) == 0
                                               ? effect_param_data_t{UNIFORM_FLOAT4, PP_SLOT_FOG, pp_offsets_t::fog_data}
                                               : effect_param_data_t{UNIFORM_FLOAT4, -1, draw_value(&draw_values.black_fog)};
        fragment_uniform(context, string("fog_color"), source);
    }
    if (f & DRY_PLANES) {
        vertex_uniform(context, string("texgen_0.gen_x"), effect_param_data_t{UNIFORM_FLOAT4, -1, draw_value(&draw_values.gen_x)});
        vertex_uniform(context, string("texgen_0.gen_y"), effect_param_data_t{UNIFORM_FLOAT4, -1, draw_value(&draw_values.gen_y)});
    }
    if (f & DRY_PROJECTION)
        vertex_uniform(context, string("texgen_0.gen_matrix"),
                       effect_param_data_t{UNIFORM_MATRIX, PP_SLOT_PROJECTION, gen_matrix_offset});
    if (f & DRY_TEXTURED)
        texture_sampler(context, string("texture"));
    return true;
}

void dry_pass_u::pre_parametrize(r_context_t*, r_proto_t* proto)
{
    const uint32_t f = flags();
    pp_camera_u* camera = pass_packet<pp_camera_u>(proto, PP_SLOT_CAMERA);
    pp_model_u* model = pass_packet<pp_model_u>(proto, PP_SLOT_MODEL);
    // Missing packets count as identity, so a proto without a model is drawn in world axes. This
    // product goes first because mvp is built from it.
    fptr_mult_matrix_matrix_no(&draw_values.modelview, model ? model->get_matrix() : &identity,
                               camera ? &camera->matrix : &identity);
    if (program_transform)
        fptr_mult_matrix_matrix_no(&draw_values.mvp, &draw_values.modelview, camera ? &camera->projection : &identity);

    if (f & DRY_FOG_MASK) {
        const pp_fog_u* fog = pass_packet<pp_fog_u>(proto, PP_SLOT_FOG);
        // A scene density of 0.008 in mode 0x60 becomes 0.008 x 0.125 = 0.001. Without a fog
        // packet the density is 0, which also clears the value left by the last proto.
        draw_values.black_fog.w = fog ? fog->fog_data.w * fog_factor(f) : 0.0f;
    }

    if (f & DRY_PLANES) {
        const material_t* material = pass_material(proto);
        if (!material)
            return;
        vec3 eye(0.0f, 0.0f, 0.0f);
        if (camera)
            mult_zero_matrix(&eye, camera->matrix_inv);
        const vec4& a = material->constants[2];
        // The offset takes off the whole repeats up to the eye, which keeps coordinates small far
        // from the origin and the pattern in place. With eye.x 1003 and a.x 10, fmod gives 3 and
        // the offset is -100, so x 1005 maps to 100.5 - 100 = 0.5. Neither a.x nor a.y may be 0.
        draw_values.gen_x = vec4(1.0f / a.x, 0.0f, 0.0f, -(eye.x - std::fmod(eye.x, a.x)) / a.x);
        draw_values.gen_y = vec4(0.0f, 0.0f, 1.0f / a.y, -(eye.z - std::fmod(eye.z, a.y)) / a.y);
    }
}

void dry_pass_u::render_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    effect_pass_u::render_state_parametrize(context, proto);
    const uint32_t f = flags();
    bool constant_blend = false;
    if (f & DRY_TINT_BLEND) {
        const material_t* material = pass_material(proto);
        if (material && context->get_attribute(3, &constant_blend) && constant_blend)
            context->blend_color(material->constants[0]);
    }
    // Without fixed fog the colour and density reach the fragment program through the uniform
    // bound in init, so the context's fog is left alone.
    if (!fixed_fog)
        return;
    if (!(f & DRY_FOGGED)) {
        // Switched off explicitly, or the fog of an earlier draw could carry over.
        context->fog(nullptr);
        return;
    }
    vec4 values = draw_values.black_fog;
    if ((f & DRY_FOG_MASK) == 0) {
        const pp_fog_u* fog = pass_packet<pp_fog_u>(proto, PP_SLOT_FOG);
        if (!fog) {
            context->fog(nullptr);
            return;
        }
        values = fog->fog_data;
    }
    const r_fog_t record = kivq_exp2_fog(values);
    context->fog(&record);
}

void dry_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    bind_streams(context, proto);
    pass_set_uniforms(context, proto, get_vertex_shader(), get_vertex_uniforms());
}

void dry_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    pass_set_uniforms(context, proto, get_fragment_shader(), get_fragment_uniforms());
}

}  // namespace morva
