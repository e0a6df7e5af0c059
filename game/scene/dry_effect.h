// dry effect: the unlit general-purpose effect of "/effect/generic" and its texture projection packet
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/parameter_packet.h"

namespace morva {

// Bits of a dry effect's flags.
enum : uint32_t {
    DRY_COLOR = 0x1,            // bind the vertex colour
    DRY_TEXTURED = 0x2,         // bind the sampler "texture" (and the vertex coordinates unless generated)
    DRY_FOGGED = 0x10,
    DRY_FOG_MASK = 0x60,        // 0x20, 0x40, 0x60: black fog at full, half, an eighth of the density
    DRY_PLANES = 0x1000,        // world-space planar coordinates from the material's aux vector 0
    DRY_PROJECTION = 0x2000,    // projective coordinates from the texture-projection packet
    DRY_TINT_BLEND = 0x20000,   // constant blend colour = the material's tint
};

// The projector matrix of projected texture coordinates (slot 3 of a dry proto's array).
class drypp_texprojection_u : public parameter_packet_u {
    MV_UNIT_CLASS(drypp_texprojection_u, parameter_packet_u)
public:
    explicit drypp_texprojection_u(unit_system_t* system);

    mat4 gen_matrix;
};

// The values the dry pass computes for the proto being drawn, apart from the game
// effects' own; the black-fog colour is never written and stays black.
struct dry_draw_values_t {
    mat4 modelview;
    mat4 mvp;
    vec4 black_fog;
    vec4 gen_x;
    vec4 gen_y;
};

dry_draw_values_t& dry_draw_values();

// The dry effect: one pass named "default".
class dry_u : public effect_u {
    MV_UNIT_CLASS(dry_u, effect_u)
public:
    effect_pass_u* pass_for_class(const string& name) override;
};

class dry_pass_u : public effect_pass_u {
    MV_UNIT_CLASS(dry_pass_u, effect_pass_u)
public:
    bool init(r_context_t* context) override;
    void pre_parametrize(r_context_t* context, r_proto_t* proto) override;
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void vertex_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void fragment_state_parametrize(r_context_t* context, r_proto_t* proto) override;

    bool fixed_fog = false;
    bool program_transform = false;

private:
    uint32_t flags() const;
};

}  // namespace morva
