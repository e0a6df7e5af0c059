// game shader effects: the unit definitions of the ten effects and their passes, and the pass each effect makes by name
#include "game/scene/kivq_effects.h"

#include <cstring>

namespace morva {

MV_UNIT_DEFINE(kivq_untextured_pass_u)
MV_UNIT_DEFINE(kivq_single_textured_pass_u)
MV_UNIT_DEFINE(kivq_double_textured_pass_u)
MV_UNIT_DEFINE(kivq_double_textured_blend_pass_u)
MV_UNIT_DEFINE(kivq_double_textured_env_pass_u)
MV_UNIT_DEFINE(kivq_none_spec_add_env_pass_u)
MV_UNIT_DEFINE(kivq_triple_textured_pass_u)
MV_UNIT_DEFINE(kivq_triple_textured_env_pass_u)
MV_UNIT_DEFINE(kivq_sky_pass_u)
MV_UNIT_DEFINE(kivq_water_pass_u)

MV_UNIT_DEFINE(kivq_untextured_u)
MV_UNIT_DEFINE(kivq_single_textured_u)
MV_UNIT_DEFINE(kivq_double_textured_u)
MV_UNIT_DEFINE(kivq_double_textured_blend_u)
MV_UNIT_DEFINE(kivq_double_textured_env_u)
MV_UNIT_DEFINE(kivq_none_spec_add_env_u)
MV_UNIT_DEFINE(kivq_triple_textured_u)
MV_UNIT_DEFINE(kivq_triple_textured_env_u)
MV_UNIT_DEFINE(kivq_sky_u)
MV_UNIT_DEFINE(kivq_water_u)

const unit_descriptor_t* const kivq_effect_classes[20] = {
    &kivq_untextured_u::unit_descriptor,           &kivq_untextured_pass_u::unit_descriptor,
    &kivq_single_textured_u::unit_descriptor,      &kivq_single_textured_pass_u::unit_descriptor,
    &kivq_double_textured_u::unit_descriptor,      &kivq_double_textured_pass_u::unit_descriptor,
    &kivq_double_textured_blend_u::unit_descriptor, &kivq_double_textured_blend_pass_u::unit_descriptor,
    &kivq_double_textured_env_u::unit_descriptor,  &kivq_double_textured_env_pass_u::unit_descriptor,
    &kivq_none_spec_add_env_u::unit_descriptor,    &kivq_none_spec_add_env_pass_u::unit_descriptor,
    &kivq_triple_textured_u::unit_descriptor,      &kivq_triple_textured_pass_u::unit_descriptor,
    &kivq_triple_textured_env_u::unit_descriptor,  &kivq_triple_textured_env_pass_u::unit_descriptor,
    &kivq_sky_u::unit_descriptor,                  &kivq_sky_pass_u::unit_descriptor,
    &kivq_water_u::unit_descriptor,                &kivq_water_pass_u::unit_descriptor,
};

namespace {

// Pass names compare exactly, case and length.
bool named(const string& name, const char* wanted)
{
    return std::strcmp(name.c_str(), wanted) == 0;
}

// A new pass of the class for the effect, with its variant and the booleans the pass
// name chooses.
template <class P>
effect_pass_u* make_pass(effect_u* effect, int32_t variant, bool no_specular, bool black_fog)
{
    P* pass = static_cast<P*>(effect->create_pass_unit(P::unit_descriptor));
    if (!pass)
        return nullptr;
    if constexpr (requires { pass->variant; })
        pass->variant = variant;
    pass->no_specular = no_specular;
    pass->black_fog = black_fog;
    return pass;
}

// The pass of an effect that knows only "default".
template <class P>
effect_pass_u* default_pass(effect_u* effect, const string& name)
{
    return named(name, "default") ? make_pass<P>(effect, 0, false, false) : nullptr;
}

}  // namespace

effect_pass_u* kivq_untextured_u::pass_for_class(const string& name)
{
    return default_pass<kivq_untextured_pass_u>(this, name);
}

effect_pass_u* kivq_single_textured_u::pass_for_class(const string& name)
{
    return default_pass<kivq_single_textured_pass_u>(this, name);
}

effect_pass_u* kivq_double_textured_u::pass_for_class(const string& name)
{
    return default_pass<kivq_double_textured_pass_u>(this, name);
}

effect_pass_u* kivq_double_textured_blend_u::pass_for_class(const string& name)
{
    return default_pass<kivq_double_textured_blend_pass_u>(this, name);
}

effect_pass_u* kivq_sky_u::pass_for_class(const string& name)
{
    return default_pass<kivq_sky_pass_u>(this, name);
}

effect_pass_u* kivq_water_u::pass_for_class(const string& name)
{
    return default_pass<kivq_water_pass_u>(this, name);
}

effect_pass_u* kivq_double_textured_env_u::pass_for_class(const string& name)
{
    using pass_t = kivq_double_textured_env_pass_u;
    if (named(name, "default"))
        return make_pass<pass_t>(this, 0, false, false);
    if (named(name, "arb1_1"))
        return make_pass<pass_t>(this, 1, true, false);
    if (named(name, "arb1_2"))
        return make_pass<pass_t>(this, 2, false, true);
    return nullptr;
}

effect_pass_u* kivq_none_spec_add_env_u::pass_for_class(const string& name)
{
    using pass_t = kivq_none_spec_add_env_pass_u;
    if (named(name, "arb"))
        return make_pass<pass_t>(this, 0, false, false);
    if (named(name, "pass_1"))
        return make_pass<pass_t>(this, 1, true, false);
    if (named(name, "pass_2"))
        return make_pass<pass_t>(this, 2, false, true);
    return nullptr;
}

effect_pass_u* kivq_triple_textured_u::pass_for_class(const string& name)
{
    using pass_t = kivq_triple_textured_pass_u;
    if (named(name, "default"))
        return make_pass<pass_t>(this, 0, false, false);
    if (named(name, "arb1_1") || named(name, "nv1x_1"))
        return make_pass<pass_t>(this, 1, false, false);
    if (named(name, "arb1_2") || named(name, "nv1x_2"))
        return make_pass<pass_t>(this, 2, false, false);
    return nullptr;
}

effect_pass_u* kivq_triple_textured_env_u::pass_for_class(const string& name)
{
    using pass_t = kivq_triple_textured_env_pass_u;
    if (named(name, "default"))
        return make_pass<pass_t>(this, 0, false, false);
    if (named(name, "arb1_1") || named(name, "nv1x_1"))
        return make_pass<pass_t>(this, 1, true, false);
    if (named(name, "arb1_2") || named(name, "nv1x_2"))
        return make_pass<pass_t>(this, 2, false, true);
    return nullptr;
}

}  // namespace morva
