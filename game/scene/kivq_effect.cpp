// game shader effects: the abstract effect and pass, the flat-lighting cvar, the init and pre-parametrize steps and the one render-state step
#include "game/scene/kivq_effect.h"

#include <cmath>
#include <cstdlib>

#include "game/scene/effect_packets.h"
#include "game/scene/pass_packets.h"
#include "game/scene/shaderlib.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// Supplies the steps from which lit shader passes are put together. At init a pass binds its
// vertex attributes and uniforms, many of which refer to one block of draw values shared by the
// whole file. For a draw, the step methods refill that block from the proto's packets and the
// material, and the parametrize methods then send it on, as program uniforms or, on paths with
// fixed processing, as light, surface and fog state. Because the passes share the block, the steps
// must run before the parametrize calls of the same draw, with no other pass's steps in between.
// The init methods also record members such as fixed_lighting, which the later methods follow.
MV_UNIT_DEFINE_ABSTRACT(kivq_effect_u)
MV_UNIT_DEFINE_ABSTRACT(kivq_effect_pass_u)

namespace {

// Bindings made at init refer to fields of this one object, so steps overwrite its values in
// place.
kivq_draw_values_t draw_values;
float flat_factor = 0.4f;

// Any text is accepted; one that does not begin with a number makes the factor 0.
bool set_flat_factor(cvar_t*, const char* text)
{
    // Null text counts as empty and gives 0. No range is enforced: "2" gives 2, and "1.5x" gives
    // 1.5.
    flat_factor = float(strtod(text ? text : "", nullptr));
    return true;
}

// The default text repeats the initial value of flat_factor, which holds until the setter runs;
// change both together.
cvar_t fx_flat_factor = {"fx_flat_factor", "0.4", CVAR_FLOAT, set_flat_factor, 0, 0};

// Neutral operands for missing packets and materials: multiplying by either one changes nothing.
const mat4 identity(1.0f);
const vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

vec4 times(const vec4& a, const vec4& b)
{
    return vec4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// The three colours of a light packet; none when the packet is missing.
struct light_colours_t {
    const vec4* ambient;
    const vec4* diffuse;
    const vec4* specular;
};

// Sun or truck colours: the packet's colours weighted by the material's, the material's
// shininess in the fourth specular component, then tinted by the paint and flattened
// as the lighting mode asks. A missing packet lights nothing.
void light_colours(const light_colours_t& light, const material_t* material, const kivqpp_paint_u* paint,
                   uint32_t flags, vec4* ambient, vec4* diffuse, vec4* specular)
{
    // The ambient pointer alone stands for the whole packet, since callers fill all three pointers
    // or none. This exit also leaves the shininess at 0.
    if (!light.ambient) {
        *ambient = *diffuse = *specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    *ambient = times(*light.ambient, material ? material->ambient : white);
    *diffuse = times(*light.diffuse, material ? material->diffuse : white);
    *specular = times(*light.specular, material ? material->specular : white);
    // This replaces the product in the fourth component, so it must follow the multiplication.
    // render_state_parametrize reads the sun's value back as the surface shininess.
    specular->w = material ? material->shininess : 0.0f;
    // Paint tints ambient and diffuse but not specular, so highlights keep the colour of light and
    // material.
    if ((flags & KIVQ_PAINT) && paint && paint->use_color) {
        *ambient = times(*ambient, paint->color);
        *diffuse = times(*diffuse, paint->color);
    }
    // Runs after the paint so that the diffuse share folded into ambient is already tinted. With
    // ambient 0.2, diffuse 0.5 and a factor of 0.4, ambient becomes 0.2 + 0.5 * 0.4 = 0.4.
    // Clearing specular clears the shininess as well.
    if (flags & KIVQ_FLAT) {
        *ambient += *diffuse * flat_factor;
        *diffuse = *specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// The black-fog density factor of fog modes 0, 4, 8 and 12.
float fog_factor(uint32_t flags)
{
    // Modes 0 and 4 keep the full density. A packet density of 0.02 becomes 0.01 in mode 8 and
    // 0.0025 in mode 12.
    switch (flags & KIVQ_FOG_MASK) {
    case 8: return 0.5f;
    case 12: return 0.125f;
    default: return 1.0f;
    }
}

void copy4(float* out, const vec4& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

}  // namespace

// Expects the colour in x, y and z and the density in w, the layout that both the fog packet's
// fog_data and the black fog value use.
r_fog_t kivq_exp2_fog(const vec4& values)
{
    r_fog_t fog{};
    fog.mode = 2;
    fog.density = values.w;
    fog.color[0] = values.x;
    fog.color[1] = values.y;
    fog.color[2] = values.z;
    fog.color[3] = 0.0f;
    return fog;
}

kivq_draw_values_t& kivq_draw_values()
{
    return draw_values;
}

float kivq_flat_factor()
{
    return flat_factor;
}

cvar_t& kivq_flat_factor_cvar()
{
    return fx_flat_factor;
}

unit_base_t* kivq_effect_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class kivq_effect_u.");
    return nullptr;
}

unit_base_t* kivq_effect_pass_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class kivq_effect_pass_u.");
    return nullptr;
}

uint32_t kivq_effect_pass_u::flags() const
{
    // A pass without an effect reads as having no flags, so every optional feature tested through
    // this method is off.
    effect_u* effect = get_effect();
    return effect ? effect->get_flags() : 0;
}

gfx_path_t kivq_effect_pass_u::path() const
{
    return r_effect_get_path();
}

void kivq_effect_pass_u::init_queue()
{
    // The queue is chosen from the effect's flags, so a pass without an effect has nothing to
    // assign.
    if (effect_u* effect = get_effect())
        shaderlib_assign_queue(effect, shaderlib_select_queue(effect->get_flags()));
}

void kivq_effect_pass_u::bind_attribute(r_context_t* context, const char* name, unsigned fibre)
{
    vertex_attribute(context, string(name), fibre);
}

void kivq_effect_pass_u::init_lit_attributes(r_context_t* context, bool keep_normal)
{
    bind_attribute(context, "v.position", FIBRE_POSITION);
    // Flat lighting has no diffuse or specular part left, so the normal is bound only when the
    // caller asks to keep it.
    if (keep_normal || !(flags() & KIVQ_FLAT))
        bind_attribute(context, "v.normal", FIBRE_NORMAL);
    bind_attribute(context, "v.color", FIBRE_COLOR);
}

void kivq_effect_pass_u::init_lighting(r_context_t* context)
{
    init_transform(context);
    init_sun(context);
    init_truck(context);
    init_fog(context);
}

void kivq_effect_pass_u::init_single_textured(r_context_t* context)
{
    init_queue();
    init_lit_attributes(context, false);
    // With planes the coordinates are generated from the gen_x and gen_y uniforms that init_planes
    // binds, so no coordinate stream is needed.
    if (!(flags() & KIVQ_PLANES_0))
        bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    init_lighting(context);
    init_planes(context, 0);
}

void kivq_effect_pass_u::init_double_textured(r_context_t* context)
{
    const uint32_t f = flags();
    init_queue();
    init_lit_attributes(context, false);
    if (!(f & KIVQ_PLANES_0))
        bind_attribute(context, "v.tex_coord_0", FIBRE_TEX_COORD_0);
    // PATH_GL1X gets no second coordinate stream, in step with bind_double_samplers, which binds
    // only the base texture there.
    if (!(f & (KIVQ_PLANES_0 << 1)) && path() != PATH_GL1X)
        bind_attribute(context, "v.tex_coord_1", FIBRE_TEX_COORD_1);
    init_lighting(context);
    init_planes(context, 0);
    init_planes(context, 1);
    init_texture_matrices(context);
}

void kivq_effect_pass_u::bind_double_samplers(r_context_t* context)
{
    bind_sampler(context, "texture_base");
    if (path() != PATH_GL1X)
        bind_sampler(context, "texture_over");
}

void kivq_effect_pass_u::bind_triple_samplers(r_context_t* context, int32_t variant, const char* second,
                                              const char* third)
{
    if (path() == PATH_GL1X) {
        bind_sampler(context, "texture_base");
        return;
    }
    // Variant 1 binds the base alone, variant 2 only the second and third, and other values bind
    // all three. On PATH_GL1X the variant is ignored and the base is used.
    if (variant != 2)
        bind_sampler(context, "texture_base");
    if (variant != 1) {
        bind_sampler(context, second);
        bind_sampler(context, third);
    }
}

void kivq_effect_pass_u::bind_vertex(r_context_t* context, const char* name, uint32_t kind, int32_t slot,
                                     uintptr_t offset)
{
    vertex_uniform(context, string(name), effect_param_data_t{kind, slot, offset});
}

void kivq_effect_pass_u::bind_fragment(r_context_t* context, const char* name, uint32_t kind, int32_t slot,
                                       uintptr_t offset)
{
    fragment_uniform(context, string(name), effect_param_data_t{kind, slot, offset});
}

void kivq_effect_pass_u::bind_sampler(r_context_t* context, const char* name)
{
    texture_sampler(context, string(name));
}

void kivq_effect_pass_u::init_transform(r_context_t* context)
{
    // Recorded for step_lit, which computes the combined matrix only when a program consumes it.
    // Fixed vertex paths get the projection straight from the camera packet instead.
    program_transform = !shd_uses_fixed_vertex_processing(path());
    if (program_transform)
        bind_vertex(context, "transform.mvp_matrix", UNIFORM_MATRIX, -1, draw_value(&draw_values.mvp));
    else
        bind_vertex(context, "transform.p_matrix", UNIFORM_MATRIX, PP_SLOT_CAMERA, pp_offsets_t::camera_projection);
    bind_vertex(context, "transform.mv_matrix", UNIFORM_MATRIX, -1, draw_value(&draw_values.modelview));
}

void kivq_effect_pass_u::init_sun(r_context_t* context)
{
    const gfx_path_t p = path();
    fixed_lighting = shd_uses_fixed_vertex_processing(p);
    // On fixed vertex paths the sun travels as light state, so no uniforms are bound; the members
    // recorded here tell render_state_parametrize what to set. Dimmed specular needs both the
    // effect flag and one of the two listed paths.
    if (fixed_lighting) {
        color_material = separate_specular = p != PATH_GL1X;
        dim_specular = (p == PATH_GL1X || p == PATH_ARB) && (flags() & KIVQ_DIM_SPECULAR);
        return;
    }
    // The direction comes straight from the packet, while the colours come from the draw values
    // because step_lit first weights them by material and paint.
    bind_vertex(context, "sun.es_direction", UNIFORM_FLOAT3, PP_SLOT_SCENE_LIGHT, pp_offsets_t::scene_es_direction);
    bind_vertex(context, "sun.ambient", UNIFORM_FLOAT4, -1, draw_value(&draw_values.sun_ambient));
    bind_vertex(context, "sun.diffuse", UNIFORM_FLOAT4, -1, draw_value(&draw_values.sun_diffuse));
    bind_vertex(context, "sun.specular", UNIFORM_FLOAT4, -1, draw_value(&draw_values.sun_specular));
}

void kivq_effect_pass_u::init_truck(r_context_t* context)
{
    if (shd_uses_fixed_vertex_processing(path()))
        return;
    bind_vertex(context, "truck.es_position", UNIFORM_FLOAT3, PP_SLOT_TRUCK_LIGHT, pp_offsets_t::truck_position);
    bind_vertex(context, "truck.es_direction", UNIFORM_FLOAT3, PP_SLOT_TRUCK_LIGHT, pp_offsets_t::truck_spot_direction);
    bind_vertex(context, "truck.spot_exponent", UNIFORM_FLOAT1, PP_SLOT_TRUCK_LIGHT, pp_offsets_t::truck_spot_exponent);
    bind_vertex(context, "truck.attenuation", UNIFORM_FLOAT3, PP_SLOT_TRUCK_LIGHT, pp_offsets_t::truck_attenuation);
    bind_vertex(context, "truck.ambient", UNIFORM_FLOAT4, -1, draw_value(&draw_values.truck_ambient));
    bind_vertex(context, "truck.diffuse", UNIFORM_FLOAT4, -1, draw_value(&draw_values.truck_diffuse));
    bind_vertex(context, "truck.specular", UNIFORM_FLOAT4, -1, draw_value(&draw_values.truck_specular));
}

void kivq_effect_pass_u::init_fog(r_context_t* context)
{
    fixed_fog = shd_uses_fixed_fog_processing(path());
    if (fixed_fog)
        return;
    // Fog mode 0 without black_fog reads the packet's own colour and density. Otherwise the
    // uniform refers to the black fog, whose density step_lit rewrites. black_fog must have its
    // final value before this runs, as render_state_parametrize makes the same choice from it.
    if ((flags() & KIVQ_FOG_MASK) == 0 && !black_fog)
        bind_fragment(context, "fog_color", UNIFORM_FLOAT4, PP_SLOT_FOG, pp_offsets_t::fog_data);
    else
        bind_fragment(context, "fog_color", UNIFORM_FLOAT4, -1, draw_value(&draw_values.black_fog));
}

void kivq_effect_pass_u::init_planes(r_context_t* context, unsigned set)
{
    static const char* const names[3][2] = {
        {"texgen_0.gen_x", "texgen_0.gen_y"}, {"texgen_1.gen_x", "texgen_1.gen_y"}, {"texgen_2.gen_x", "texgen_2.gen_y"}};
    // The range test comes first, so a set above 2 reaches neither the shift nor the name table.
    // Set 1 tests the bit one above KIVQ_PLANES_0.
    if (set > 2 || !(flags() & (KIVQ_PLANES_0 << set)))
        return;
    bind_vertex(context, names[set][0], UNIFORM_FLOAT4, -1, draw_value(&draw_values.gen_x[set]));
    bind_vertex(context, names[set][1], UNIFORM_FLOAT4, -1, draw_value(&draw_values.gen_y[set]));
}

void kivq_effect_pass_u::init_environment(r_context_t* context, unsigned set)
{
    // Set 0 has no environment matrix name, so only sets 1 and 2 are accepted, as in
    // step_environment.
    if (set < 1 || set > 2)
        return;
    bind_vertex(context, set == 1 ? "texgen_1.env_matrix" : "texgen_2.env_matrix", UNIFORM_MATRIX, -1,
                draw_value(&draw_values.env_matrix[set]));
    bind_fragment(context, "environment", UNIFORM_FLOAT4, -1, draw_value(&draw_values.env_color[set]));
    if (shd_uses_fixed_vertex_processing(path()))
        env_texgen = path() != PATH_GL1X;
}

void kivq_effect_pass_u::init_texture_matrices(r_context_t* context)
{
    static const char* const names[3] = {"texmatrix_0", "texmatrix_1", "texmatrix_2"};
    // These matrices are read directly from the texcoord packet, so no step method has to prepare
    // them.
    for (unsigned set = 0; set < 3; ++set)
        if (flags() & (KIVQ_TEXMATRIX_0 << set))
            bind_vertex(context, names[set], UNIFORM_MATRIX, PP_SLOT_TEXCOORD, pp_offsets_t::texcoord_matrix[set]);
}

void kivq_effect_pass_u::step_lit(r_proto_t* proto, const material_t* material)
{
    kivq_draw_values_t& v = draw_values;
    const uint32_t effect_flags = flags();

    // Transform: the model matrix, then the camera's view.
    pp_camera_u* camera = pass_packet<pp_camera_u>(proto, PP_SLOT_CAMERA);
    pp_model_u* model = pass_packet<pp_model_u>(proto, PP_SLOT_MODEL);
    // A missing model or camera counts as identity. The combined matrix below is built from this
    // result, so the order of the two products matters.
    fptr_mult_matrix_matrix_no(&v.modelview, model ? model->get_matrix() : &identity, camera ? &camera->matrix : &identity);
    if (program_transform)
        fptr_mult_matrix_matrix_no(&v.mvp, &v.modelview, camera ? &camera->projection : &identity);

    // Sun and truck light.
    const kivqpp_paint_u* paint =
        (effect_flags & KIVQ_PAINT) ? pass_packet<kivqpp_paint_u>(proto, PP_SLOT_PAINT) : nullptr;
    const kivqpp_scene_light_u* sun = pass_packet<kivqpp_scene_light_u>(proto, PP_SLOT_SCENE_LIGHT);
    // Without a sun packet the three pointers are null and light_colours writes zeros, so colours
    // of an earlier draw do not linger. The truck light works the same way.
    light_colours(sun ? light_colours_t{&sun->ambient, &sun->diffuse, &sun->specular} : light_colours_t{}, material,
                  paint, effect_flags, &v.sun_ambient, &v.sun_diffuse, &v.sun_specular);
    const kivqpp_truck_light_u* truck = pass_packet<kivqpp_truck_light_u>(proto, PP_SLOT_TRUCK_LIGHT);
    light_colours(truck ? light_colours_t{&truck->ambient, &truck->diffuse, &truck->specular} : light_colours_t{},
                  material, paint, effect_flags, &v.truck_ambient, &v.truck_diffuse, &v.truck_specular);

    // Fog: the black fog's density.
    const pp_fog_u* fog = pass_packet<pp_fog_u>(proto, PP_SLOT_FOG);
    // Only the density is written and the colour components keep their values. A missing fog
    // packet gives density 0, which means no fog.
    v.black_fog.w = fog ? fog->fog_data.w * fog_factor(effect_flags) : 0.0f;
}

void kivq_effect_pass_u::step_planes(r_proto_t* proto, const material_t* material, unsigned set)
{
    if (set > 2 || !(flags() & (KIVQ_PLANES_0 << set)) || !material)
        return;
    // The texture repeats every a.x along x and every a.y along z; its origin follows the
    // camera in whole periods so that the coordinates stay small.
    vec3 eye(0.0f, 0.0f, 0.0f);
    // Transforming the origin by the inverse view matrix gives the camera position. Without a
    // camera the eye stays at the origin and both plane offsets are 0.
    if (pp_camera_u* camera = pass_packet<pp_camera_u>(proto, PP_SLOT_CAMERA))
        mult_zero_matrix(&eye, camera->matrix_inv);
    // Sets 0, 1 and 2 take their periods from constants 2, 3 and 4. Both periods are divisors, so
    // they must not be 0.
    const vec4& a = material->constants[set + 2];
    // With a period of 4 and the eye at x = 10, fmod gives 2 and the offset is -(10 - 2) / 4 = -2.
    // A point at x = 11 then gets 2.75 - 2 = 0.75. As the offset is always a whole number of
    // repeats, the texture does not slide when the camera moves.
    draw_values.gen_x[set] = vec4(1.0f / a.x, 0.0f, 0.0f, -(eye.x - std::fmod(eye.x, a.x)) / a.x);
    draw_values.gen_y[set] = vec4(0.0f, 0.0f, 1.0f / a.y, -(eye.z - std::fmod(eye.z, a.y)) / a.y);
}

void kivq_effect_pass_u::step_environment(r_proto_t* proto, const material_t* material, unsigned set)
{
    if (set < 1 || set > 2)
        return;
    const pp_camera_u* camera = pass_packet<pp_camera_u>(proto, PP_SLOT_CAMERA);
    mat4& matrix = draw_values.env_matrix[set];
    // The matrix is copied into the draw values, so clearing elements below leaves the camera
    // packet unchanged.
    matrix = camera ? camera->matrix_inv : identity;
    matrix.m[3] = matrix.m[7] = matrix.m[11] = 0.0f;
    const kivqpp_scene_light_u* sun = pass_packet<kivqpp_scene_light_u>(proto, PP_SLOT_SCENE_LIGHT);
    // A missing sun or material counts as white here, whereas in light_colours a missing light
    // gives black.
    draw_values.env_color[set] =
        times(sun ? sun->environment : white, material ? material->specular : white);
}

void kivq_effect_pass_u::step_double_textured(r_proto_t* proto)
{
    const material_t* material = pass_material(proto);
    // Lighting is computed for every draw, while step_planes returns at once for a set whose plane
    // flag is off.
    step_lit(proto, material);
    step_planes(proto, material, 0);
    step_planes(proto, material, 1);
}

void kivq_effect_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    bind_streams(context, proto);
    // Uniforms bound to the draw values are read as they stand now, so the steps must already have
    // run for this proto.
    pass_set_uniforms(context, proto, get_vertex_shader(), get_vertex_uniforms());
}

void kivq_effect_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    pass_set_uniforms(context, proto, get_fragment_shader(), get_fragment_uniforms());
}

void kivq_effect_pass_u::render_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    // The base class sets its state first, so the settings below are applied on top of it.
    effect_pass_u::render_state_parametrize(context, proto);
    const kivq_draw_values_t& v = draw_values;
    const uint32_t effect_flags = flags();
    const material_t* material = pass_material(proto);

    bool constant_blend = false;
    // The material's first constant becomes the blend colour only if the attribute query succeeds
    // and reports true; a failed query leaves the tint unset.
    if ((effect_flags & KIVQ_TINT_BLEND) && material && context->get_attribute(3, &constant_blend) && constant_blend)
        context->blend_color(material->constants[0]);

    if (fixed_fog) {
        const pp_fog_u* fog = nullptr;
        // Must stay the same test as in init_fog, so that fixed and programmed paths show the same
        // fog for the same flags.
        if ((effect_flags & KIVQ_FOG_MASK) != 0 || black_fog) {
            const r_fog_t record = kivq_exp2_fog(v.black_fog);
            context->fog(&record);
        } else if ((fog = pass_packet<pp_fog_u>(proto, PP_SLOT_FOG))) {
            const r_fog_t record = kivq_exp2_fog(fog->fog_data);
            context->fog(&record);
        } else {
            context->fog(nullptr);
        }
    }

    // Other paths received their lights as uniforms, so everything below concerns fixed vertex
    // processing only.
    if (!fixed_lighting)
        return;
    const kivqpp_scene_light_u* sun = pass_packet<kivqpp_scene_light_u>(proto, PP_SLOT_SCENE_LIGHT);
    if (sun) {
        r_light_t light;
        copy4(light.ambient, v.sun_ambient);
        copy4(light.diffuse, v.sun_diffuse);
        copy4(light.specular, v.sun_specular);
        // The packet holds the direction in which the light travels, while a fixed-function light
        // wants the vector towards its source, hence the sign.
        copy4(light.position, -sun->es_direction);
        light.constant_attenuation = 1.0f;
        light.linear_attenuation = light.quadratic_attenuation = 0.0f;
        context->set_light(0, &light);
    } else {
        context->set_light(0, nullptr);
    }
    const kivqpp_truck_light_u* truck = pass_packet<kivqpp_truck_light_u>(proto, PP_SLOT_TRUCK_LIGHT);
    if (truck) {
        r_light_t light;
        copy4(light.ambient, v.truck_ambient);
        copy4(light.diffuse, v.truck_diffuse);
        copy4(light.specular, v.truck_specular);
        copy4(light.position, truck->position);
        light.spot_direction[0] = truck->spot_direction.x;
        light.spot_direction[1] = truck->spot_direction.y;
        light.spot_direction[2] = truck->spot_direction.z;
        light.spot_exponent = truck->spot_exponent;
        light.spot_cutoff = truck->spot_cutoff;
        // The packet's x, y and z are the constant, linear and quadratic terms. In the usual
        // formula, (1, 0.1, 0.01) at distance 10 gives 1 / (1 + 1 + 1), a third of the light.
        light.constant_attenuation = truck->attenuation.x;
        light.linear_attenuation = truck->attenuation.y;
        light.quadratic_attenuation = truck->attenuation.z;
        context->set_light(1, &light);
    } else {
        context->set_light(1, nullptr);
    }
    // no_specular takes precedence over dim_specular. Ambient and diffuse stay white because
    // light_colours has already multiplied the material into the light colours; using it here
    // again would apply it twice. The shininess comes from the sun's value for both lights, so it
    // is 0 when the sun packet is missing or the lighting is flat.
    const float e = no_specular ? 0.0f : dim_specular ? 0.2f : 1.0f;
    r_material_t surface{{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {e, e, e, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
                         v.sun_specular.w};
    context->set_material(&surface);
    if (color_material)
        context->color_material(1);
    if (separate_specular)
        context->separate_specular(true);
    // Set by init_environment, so a pass that never calls it at init leaves texture generation
    // alone here.
    if (env_texgen)
        for (uint32_t coord = 0; coord < 3; ++coord)
            context->texgen_mode(1, coord, 4);
}

}  // namespace morva
