// sun and environment profiles: the per-hour light, fog and sky of both weather variants, and the lamp hours with the tunnel colours
#include "game/scene/sun_profile.h"

#include <cmath>

#include "mvshared/render/r_texobj.h"

namespace morva {

namespace {

const unit_attr_t<UA_RESOURCE> texture_domain = {{&r_texobj_u::unit_descriptor, 0}};

constexpr float CHANNEL_MAX = 255.0f;

void scale_array(array_dyn_t<vec3>& colours, float factor, bool round)
{
    // Elements past the second are skipped in both directions, so they keep their file values
    // through loading and saving.
    const unsigned n = colours.count() < WEATHER_VARIANTS ? colours.count() : WEATHER_VARIANTS;
    for (unsigned i = 0; i < n; ++i) {
        vec3& c = colours[i];
        // Rounding is used only on the way to the file: 0.5 becomes 127.5 and is stored as 128,
        // which comes back as about 0.502.
        for (unsigned k = 0; k < 3; ++k)
            c[k] = round ? std::round(c[k] * factor) : c[k] * factor;
    }
}

}  // namespace

MV_UNIT_DEFINE(sun_profile_u,
               MV_ATTR(start_hour, UA_UINT, nullptr),
               MV_ATTR(end_hour, UA_UINT, nullptr),
               MV_ATTR(ambient, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(diffuse, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(specular, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(env, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(fog_color, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(fog_density, UA_REAL_ARRAY, nullptr),
               MV_ATTR(skybox_texture, UA_RESOURCE_ARRAY, &texture_domain))

MV_UNIT_DEFINE(env_profile_u,
               MV_ATTR(lamps_on_hour, UA_UINT, nullptr),
               MV_ATTR(lamps_off_hour, UA_UINT, nullptr),
               MV_ATTR(tunnel_light_color, UA_VEC3_ARRAY, nullptr))

void sun_profile_u::scale_colours(float factor, bool round)
{
    // fog_density is left out because it is no colour and has the same scale in file and memory.
    for (array_dyn_t<vec3>* colours : {&ambient, &diffuse, &specular, &env, &fog_color})
        scale_array(*colours, factor, round);
}

bool sun_profile_u::_call_pre_save()
{
    scale_colours(CHANNEL_MAX, true);
    // On success the colours stay at file scale until _call_post_save() brings them back. On
    // failure they are scaled back here, so that memory is not left at 0..255.
    if (unit_t::_call_pre_save())
        return true;
    scale_colours(1.0f / CHANNEL_MAX, false);
    return false;
}

bool sun_profile_u::_call_post_save()
{
    // Scaled down before the base call, so that it already finds the colours in their memory
    // range, whatever it returns.
    scale_colours(1.0f / CHANNEL_MAX, false);
    return unit_t::_call_post_save();
}

bool sun_profile_u::_call_post_load()
{
    // A failed load returns before the scaling, so the colours are not in the 0..1 range then.
    if (!unit_t::_call_post_load())
        return false;
    scale_colours(1.0f / CHANNEL_MAX, false);
    return true;
}

bool sun_profile_u::has_both_variants() const
{
    for (const array_dyn_t<vec3>* colours : {&ambient, &diffuse, &specular, &env, &fog_color})
        if (colours->count() < WEATHER_VARIANTS)
            return false;
    // The sky textures are not part of this check; sky_texture() answers a missing one with null.
    return fog_density.count() >= WEATHER_VARIANTS;
}

unit_base_t* sun_profile_u::sky_texture(unsigned variant) const
{
    return variant < skybox_texture.count() ? skybox_texture[variant] : nullptr;
}

bool env_profile_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    // Walks the whole array, unlike the sun profile's scaling. It must run once per load, as a
    // second pass would turn 0.8, from 204 in the file, into about 0.003.
    for (unsigned i = 0; i < tunnel_light_color.count(); ++i)
        tunnel_light_color[i] = tunnel_light_color[i] * (1.0f / CHANNEL_MAX);
    return true;
}

}  // namespace morva
