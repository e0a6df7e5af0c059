// terrain-only road builder: the segment of a terrain curve, its right terrain strip with stamps, railing and vegetation, without a carriageway
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/segments/road_build.h"
#include "game/segments/road_terrain.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A terrain curve has no carriageway: its look is empty, whatever look it names.
const road_look_t no_look;

// Reads the counts that the railing counter leaves in the context, so lay-out and build are
// skipped both when the road has no railing and when counting found nothing to place.
bool has_railing_pieces(const road_build_context_t& context)
{
    return context.railing_visual_vertices[0] || context.railing_collision_vertices[0];
}

}  // namespace

// Works in fixed stages: count, allocate one block from the totals, lay out, build, join the
// seams, take the bounds. A bounds-only build leaves the owner, the neighbours and the segment
// cache untouched.
bool segment_t::build_terrain_road(road_item_u* road, bool bounds_only)
{
    if (!road)
        return false;
    // Comes before the checks, so a rebuild that fails further down does not keep the earlier
    // geometry.
    if (geometry_block || extra_proto)
        release_geometry();
    type = SEGMENT_ROAD_TERRAIN;
    if (!bounds_only)
        owner = road;
    road_build_context_t context;
    context.steps = road->get_quad_step_count();
    if (context.steps == 0)
        return false;
    if (context.steps > ROAD_MAX_STEPS) {
        if (road->report_once(road_item_u::REPORTED_LENGTH))
            error("[game] Terrain road item %u is %.0f m long, too long for one segment: it is not built.",
                  road->get_item_index(), double(road->length));
        return false;
    }
    base_ctrl_u* world = base_ctrl_current();
    context.server = world ? world->resource_server.get() : nullptr;
    context.look = &no_look;
    context.light_zone = road->get_light_zone();
    context.bounds_only = bounds_only;
    const node_item_u* a = road->get_node(0);
    const node_item_u* b = road->get_node(1);
    if (a && b)
        centre = (a->position + b->position) * 0.5f;

    // The right railing comes with the railing entry of the piece-builder table; the
    // right terrain with the terrain entry.
    const road_piece_builder_t* railings = road_piece_builder(ROAD_PIECES_RAILINGS);
    if (context.steps > 1 && road->right.railing != ROAD_NONE16 && railings && railings->count)
        railings->count(*this, context, *road);
    if (road->right.quad_count > 0)
        road_count_terrain(*this, context, *road, false);
    // The terrain's indices are already in the total, added by road_count_terrain_pieces at six
    // per quad (8 quads over 10 steps give 480), so its vertices alone are added here.
    context.vertex_total += context.railing_visual_vertices[0] + context.railing_collision_vertices[0];
    context.index_total += context.railing_visual_indices[0] + context.railing_collision_indices[0];
    context.vertex_total += context.right_terrain_vertices;

    // The first terrain piece counts among the fixed ones, so extra_pieces grows by one less than
    // the terrain pieces: 3 materials in 2 windows make 6 pieces and add 5.
    const uint32_t pieces = ROAD_FIXED_PIECES + context.extra_pieces;
    const size_t arrays = piece_arrays_size(pieces, context.outline_vertices);
    // Piece arrays, vertices and 16-bit indices share one block in that order. The cursor's start
    // addresses come from the same totals, so no count may change after this point.
    const size_t bytes = arrays + sizeof(segment_vertex_t) * size_t(context.vertex_total) +
                         sizeof(uint16_t) * size_t(context.index_total);
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of the segment of terrain road item %u.", bytes,
              road->get_item_index());
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(block) + layout_pieces(block, pieces, context.outline_vertices);
    road_block_cursor_t cursor;
    cursor.vertices = reinterpret_cast<segment_vertex_t*>(base);
    cursor.indices = reinterpret_cast<uint16_t*>(base + sizeof(segment_vertex_t) * size_t(context.vertex_total));
    road_lay_out_terrain(*this, context, *road, cursor);
    if (railings && railings->lay_out && has_railing_pieces(context))
        railings->lay_out(*this, context, *road, cursor);

    if (railings && railings->build && has_railing_pieces(context))
        railings->build(*this, context, *road);
    const road_piece_builder_t* terrain = road_piece_builder(ROAD_PIECES_TERRAIN);
    if (terrain && terrain->build && context.right_terrain_vertices)
        terrain->build(*this, context, *road);
    // The seams reach the vertices through road->segment, so that must be this segment. They come
    // before the bounds because joining can move this road's last row.
    if (!bounds_only && road->segment == this)
        road_refresh_neighbours(*this, *road);
    road_piece_bounds(*this);

    if (!bounds_only && world && world->segment_cache)
        world->segment_cache->add_item(road);
    return true;
}

}  // namespace morva
