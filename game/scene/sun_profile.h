// sun and environment profiles: the per-hour light, fog and sky of both weather variants, and the lamp hours with the tunnel colours
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// Weather variants: the index into every two-element array of a sun profile.
constexpr unsigned WEATHER_VARIANTS = 2;

// One period of the day (start_hour to end_hour, both included, wrapping past midnight
// when the start lies after the end) with its sun light, fog and sky for weather variant
// 0 (element 0) and variant 1 (element 1). The colour arrays hold 0..255 per channel in
// the file and 0..1 in memory: saving writes them scaled up and rounded, loading and the
// end of saving scale them down again. The scaling walks the first two elements of each
// colour array (fewer when the array holds fewer).
class sun_profile_u : public unit_t {
    MV_UNIT_CLASS(sun_profile_u, unit_t)
public:
    bool _call_pre_save() override;
    bool _call_post_save() override;
    bool _call_post_load() override;

    // Whether every colour and fog array holds both variants.
    bool has_both_variants() const;
    // The sky texture of a variant (a texture object resource unit), or null when the
    // array has none there.
    unit_base_t* sky_texture(unsigned variant) const;

    uint32_t start_hour = 0;
    uint32_t end_hour = 0;
    array_dyn_t<vec3> ambient;
    array_dyn_t<vec3> diffuse;
    array_dyn_t<vec3> specular;
    array_dyn_t<vec3> env;
    array_dyn_t<vec3> fog_color;
    array_dyn_t<float> fog_density;
    array_dyn_t<unit_base_t*> skybox_texture;

private:
    // Multiplies the first two elements of the five colour arrays by the factor, rounding
    // to whole numbers when asked.
    void scale_colours(float factor, bool round);
};

// The street lamp hours (lamps burn from lamps_on_hour until lamps_off_hour) and the
// ambient colours of the two tunnel lights (0..255 in the file, 0..1 in memory; never
// written back).
class env_profile_u : public unit_t {
    MV_UNIT_CLASS(env_profile_u, unit_t)
public:
    bool _call_post_load() override;

    uint32_t lamps_on_hour = 20;
    uint32_t lamps_off_hour = 6;
    array_dyn_t<vec3> tunnel_light_color;
};

}  // namespace morva
