// road profile: the description of a road each geometry builder starts from, its advance per cross-section and the builders' small shared steps
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/segments/road_build.h"
#include "mvcore/math/curves.h"

namespace morva {

namespace {

constexpr float CENTIMETRES = 0.01f;
// Texture V per cross-section: one metre of texture per 5 m step, three per 15 m step.
constexpr float V_STEP = 3.0f;
constexpr float HALF_V_STEP = 1.0f;

// The reach of a city road's edge strip (with the curb zone) and its outer U, by the
// side's sidewalk size: 8 m, 12 m, 2 m, 0 m.
struct sidewalk_shape_t {
    float reach;
    float right_u;
    float left_u;
};
constexpr sidewalk_shape_t SIDEWALK_SHAPES[4] = {
    {9.0f, 2.0f, -1.0f},
    {13.0f, 3.0f, -2.0f},
    {3.0f, 0.5f, 0.5f},
    {1.0f, 0.0f, 1.0f},
};

// The look of another road of the world, or null.
const road_look_t* look_of(const road_item_u& road)
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->road_record_of(&road) : nullptr;
}

}  // namespace

road_look_fields_t road_look_get_fields(const road_look_t& look)
{
    return {look.reals[0], look.reals[1], look.reals[2], look.reals[4], look.reals[5], look.reals[6], look.reals[7]};
}

void road_profile_init(road_profile_t& profile, const road_item_u& road, const road_look_t& look, uint32_t steps)
{
    profile = road_profile_t();
    const node_item_u* a = road.get_node(0);
    const node_item_u* b = road.get_node(1);
    const float third = road.length / 3.0f;
    profile.p0 = a ? a->position : vec3(0.0f, 0.0f, 0.0f);
    profile.p1 = b ? b->position : profile.p0;
    profile.d0 = a ? a->unit_direction() * third : vec3(0.0f, 0.0f, 0.0f);
    profile.d1 = b ? b->unit_direction() * third : vec3(0.0f, 0.0f, 0.0f);

    const road_look_fields_t f = road_look_get_fields(look);
    profile.left_width = f.left_width;
    profile.right_width = f.right_width;
    profile.centre_offset = profile.own_centre_offset = f.centre_offset;
    profile.u_left_outer = f.u_left_outer;
    profile.u_left_inner = f.u_left_inner;
    profile.u_right_inner = f.u_right_inner;
    profile.u_right_outer = f.u_right_outer;

    profile.city = (road.flags & ROAD_CITY) != 0;
    if (profile.city) {
        const sidewalk_shape_t& r = SIDEWALK_SHAPES[road_sidewalk_size(road.flags, false)];
        const sidewalk_shape_t& l = SIDEWALK_SHAPES[road_sidewalk_size(road.flags, true)];
        profile.right_reach = r.reach;
        profile.right_outer_u = r.right_u;
        profile.right_inner_u = 0.0f;
        profile.left_reach = l.reach;
        profile.left_outer_u = l.left_u;
        profile.left_inner_u = 1.0f;
    } else {
        // The one-metre edge strips repeat the carriageway's last metre, mirrored at the
        // edge (a look without width repeats its edge U).
        profile.right_reach = profile.left_reach = 1.0f;
        profile.right_inner_u = f.u_right_outer;
        profile.right_outer_u =
            f.right_width > 0.0f ? f.u_right_outer - (f.u_right_outer - f.u_right_inner) / f.right_width : f.u_right_outer;
        profile.left_inner_u = f.u_left_outer;
        profile.left_outer_u =
            f.left_width > 0.0f ? f.u_left_outer + (f.u_left_inner - f.u_left_outer) / f.left_width : f.u_left_outer;
    }

    profile.right_height = float(road.right.height_offset) * CENTIMETRES;
    profile.left_height = float(road.left.height_offset) * CENTIMETRES;
    profile.v_step = (road.flags & ROAD_HALF_STEP) ? HALF_V_STEP : V_STEP;

    // A neighbour road before node 0 hands over its median and heights, blended along
    // this road; a road without a median blends nothing.
    const road_item_u* before = a ? as_road(a->backward_item.get()) : nullptr;
    if (!before || before == &road || !(f.centre_offset > 0.0f) || steps == 0)
        return;
    if (before->look != road.look) {
        const road_look_t* other = look_of(*before);
        if (other && other->reals[2] > 0.0f) {
            profile.centre_offset = other->reals[2];
            profile.centre_step = (profile.own_centre_offset - other->reals[2]) / float(steps);
            profile.blend_centre = true;
        }
    }
    if (before->right.height_offset != road.right.height_offset ||
        before->left.height_offset != road.left.height_offset) {
        profile.right_height = float(before->right.height_offset) * CENTIMETRES;
        profile.left_height = float(before->left.height_offset) * CENTIMETRES;
        profile.right_height_step =
            float(road.right.height_offset - before->right.height_offset) * CENTIMETRES / float(steps);
        profile.left_height_step =
            float(road.left.height_offset - before->left.height_offset) * CENTIMETRES / float(steps);
        profile.blend_heights = true;
    }
}

void road_profile_advance(road_profile_t& profile, uint32_t i, uint32_t steps, const road_item_u& road)
{
    if (profile.blend_centre) {
        if (i > 0)
            profile.centre_offset += profile.centre_step;
        if (i == steps)
            profile.centre_offset = profile.own_centre_offset;
    }
    if (profile.blend_heights) {
        if (i > 0) {
            profile.right_height += profile.right_height_step;
            profile.left_height += profile.left_height_step;
        }
        if (i == steps) {
            profile.right_height = float(road.right.height_offset) * CENTIMETRES;
            profile.left_height = float(road.left.height_offset) * CENTIMETRES;
        }
    }
}

road_cross_section_t road_cross_section(const road_profile_t& profile, float t)
{
    road_cross_section_t cs;
    smooth_curve(profile.p0, profile.d0, profile.p1, profile.d1, t, &cs.p, &cs.d);
    cs.s = cross(cs.d, vec3(0.0f, 1.0f, 0.0f));
    // A vertical tangent has no side: the world's z stands in.
    if (!cs.s.normalize())
        cs.s = vec3(0.0f, 0.0f, 1.0f);
    cs.n = cross(cs.s, cs.d);
    return cs;
}

float road_step_parameter(uint32_t i, uint32_t steps, float* accumulator)
{
    const float t = i >= steps ? 1.0f : *accumulator;
    *accumulator += 1.0f / float(steps);
    return t;
}

uint32_t road_vertex_colour(const segment_t& segment, const vec3& point)
{
    float grey = std::round(segment.vertex_light(point) * 255.0f);
    grey = grey < 0.0f ? 0.0f : grey > 255.0f ? 255.0f : grey;
    const uint32_t g = uint32_t(grey);
    return 0xFF000000u | g | g << 8 | g << 16;
}

uint16_t* road_strip_indices(uint16_t* out, uint32_t first, uint32_t steps, uint32_t skip_steps)
{
    for (uint32_t k = skip_steps; k < steps; ++k) {
        const uint16_t i = uint16_t(first + 2 * k);
        *out++ = i;
        *out++ = uint16_t(i + 1);
        *out++ = uint16_t(i + 2);
        *out++ = uint16_t(i + 2);
        *out++ = uint16_t(i + 1);
        *out++ = uint16_t(i + 3);
    }
    return out;
}

uint32_t road_piece_packet_kind(const road_build_context_t& context, bool surface)
{
    if (context.light_zone != 0)
        return context.light_zone < 0xFFFFFFFFu ? context.light_zone + 1 : 0;
    return surface ? 1 : 0;
}

}  // namespace morva
