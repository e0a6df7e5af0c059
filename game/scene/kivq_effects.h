// game shader effects: the ten effect classes of "/effect/kivq" and their passes
#pragma once
#include "game/scene/kivq_effect.h"

namespace morva {

// An effect of the family: it knows its pass names and makes the pass of each.
#define KIVQ_EFFECT_CLASS(cls)                                            \
    class cls : public kivq_effect_u {                                    \
        MV_UNIT_CLASS(cls, kivq_effect_u)                                 \
    public:                                                               \
        effect_pass_u* pass_for_class(const string& name) override;       \
    };

// A pass of the family with its own init and pre-parametrize steps.
#define KIVQ_PASS_CLASS(cls)                                              \
    class cls : public kivq_effect_pass_u {                               \
        MV_UNIT_CLASS(cls, kivq_effect_pass_u)                            \
    public:                                                               \
        bool init(r_context_t* context) override;                         \
        void pre_parametrize(r_context_t* context, r_proto_t* proto) override; \
    };

// A pass that comes in variants 0, 1 and 2, chosen by the pass name.
#define KIVQ_VARIANT_PASS_CLASS(cls)                                      \
    class cls : public kivq_effect_pass_u {                               \
        MV_UNIT_CLASS(cls, kivq_effect_pass_u)                            \
    public:                                                               \
        bool init(r_context_t* context) override;                         \
        void pre_parametrize(r_context_t* context, r_proto_t* proto) override; \
        int32_t variant = 0;                                              \
    };

KIVQ_PASS_CLASS(kivq_untextured_pass_u)
KIVQ_PASS_CLASS(kivq_single_textured_pass_u)
KIVQ_PASS_CLASS(kivq_double_textured_pass_u)
KIVQ_PASS_CLASS(kivq_double_textured_blend_pass_u)
KIVQ_VARIANT_PASS_CLASS(kivq_double_textured_env_pass_u)
KIVQ_VARIANT_PASS_CLASS(kivq_none_spec_add_env_pass_u)
KIVQ_VARIANT_PASS_CLASS(kivq_triple_textured_pass_u)
KIVQ_VARIANT_PASS_CLASS(kivq_triple_textured_env_pass_u)
KIVQ_PASS_CLASS(kivq_sky_pass_u)
KIVQ_PASS_CLASS(kivq_water_pass_u)

KIVQ_EFFECT_CLASS(kivq_untextured_u)
KIVQ_EFFECT_CLASS(kivq_single_textured_u)
KIVQ_EFFECT_CLASS(kivq_double_textured_u)
KIVQ_EFFECT_CLASS(kivq_double_textured_blend_u)
KIVQ_EFFECT_CLASS(kivq_double_textured_env_u)
KIVQ_EFFECT_CLASS(kivq_none_spec_add_env_u)
KIVQ_EFFECT_CLASS(kivq_triple_textured_u)
KIVQ_EFFECT_CLASS(kivq_triple_textured_env_u)
KIVQ_EFFECT_CLASS(kivq_sky_u)
KIVQ_EFFECT_CLASS(kivq_water_u)

#undef KIVQ_EFFECT_CLASS
#undef KIVQ_PASS_CLASS
#undef KIVQ_VARIANT_PASS_CLASS

// Each effect class followed by its pass class, in the order of registration.
extern const unit_descriptor_t* const kivq_effect_classes[20];

}  // namespace morva
