// road transition: the patch at the start of a road that blends the neighbour's road material into its own through a mask
#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/segments/material_blend.h"
#include "game/segments/road_build.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"

namespace morva {

// The mask runs once across a narrow road, once across each carriageway of a medium one
// and twice across each carriageway of a wide one; V runs from 1 at the road's start.
const vec2 road_transition_mask_coords[3][8] = {
    {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}},
    {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}},
    {{0.0f, 1.0f}, {2.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 1.0f}, {2.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}},
};

namespace {

// Narrow roads are below 5 m, medium ones below 10 m (the look's left width).
constexpr float MEDIUM_WIDTH = 5.0f;
constexpr float WIDE_WIDTH = 10.0f;
// Road materials 7 and 8 always take the third mask.
constexpr uint32_t SPECIAL_MATERIAL_A = 7;
constexpr uint32_t SPECIAL_MATERIAL_B = 8;
constexpr uint32_t SPECIAL_MASK = 2;
constexpr uint16_t PATCH_INDICES[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};

// The road material entry's surface material; outside the list the default one.
material_u* surface_of(const road_item_u& road, const resource_server_u& server)
{
    const uint64_t slot = uint32_t(road.material + 1);
    if (server.road_materials.is_empty())
        return nullptr;
    return server.road_materials[slot < server.road_materials.count() ? unsigned(slot) : 0].get();
}

}  // namespace

uint32_t road_transition_mask_record(float left_width)
{
    return left_width < MEDIUM_WIDTH ? 0 : left_width < WIDE_WIDTH ? 1 : 2;
}

uint32_t road_transition_mask(uint32_t item_index, uint32_t material, uint32_t neighbour_material)
{
    for (uint32_t m : {material, neighbour_material})
        if (m == SPECIAL_MATERIAL_A || m == SPECIAL_MATERIAL_B)
            return SPECIAL_MASK;
    return item_index % 2;
}

void build_road_transition(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    segment_vertex_t* patch = segment.vertex_data[ROAD_PIECE_TRANSITION];
    uint16_t* indices = segment.index_data[ROAD_PIECE_TRANSITION];
    const segment_vertex_t* surface = segment.vertex_data[ROAD_PIECE_SURFACE];
    if (!context.transition || !patch || !indices || !surface)
        return;
    const uint32_t row = 2 * (context.steps + 1);
    memcpy(patch, surface, 4 * sizeof(segment_vertex_t));
    memcpy(patch + 4, surface + row, 4 * sizeof(segment_vertex_t));
    memcpy(indices, PATCH_INDICES, sizeof PATCH_INDICES);

    const node_item_u* start = road.get_node(0);
    const road_item_u* before = start ? as_road(start->backward_item.get()) : nullptr;
    const resource_server_u& server = *context.server;
    const uint32_t mask = road_transition_mask(road.get_item_index(), road.material, before ? before->material : 0);
    c_item_t* mask_texture = mask < server.road_transitions.count() ? server.road_transitions[mask].get() : nullptr;
    material_u* own = surface_of(road, server);
    resource_tie_t<material_u> blend;
    if (before)
        blend = create_transition_material(own, surface_of(*before, server), mask_texture);
    // Without the blend the patch still closes the road's first step, in its own material.
    material_u* material = blend ? blend.get() : own;
    const uint32_t record = road_transition_mask_record(context.look->reals[0]);
    r_proto_t* proto =
        segment_make_transition_proto(&segment, record, material, road_piece_packet_kind(context, true));
    if (segment.extra_proto)
        segment_release_proto(segment.extra_proto);
    segment.extra_proto = proto;
}

}  // namespace morva
