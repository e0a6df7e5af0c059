// road terrain: the terrain and stamp pieces, the terrain rows with their profiles and noise, vegetation and the seams of roads' terrain grids
#pragma once
#include <cstdint>

#include "game/management/world_defs.h"
#include "game/segments/road_build.h"

namespace morva {

class prefab_item_u;

// Adds the terrain and stamp pieces to the context (their materials, the windows of piece
// 12's run, the extra pieces and their indices), sets the separate left terrain and gives
// every stamp its piece number.
void road_count_terrain_pieces(segment_t& segment, road_build_context_t& context, road_item_u& road);
// Points the terrain and stamp pieces at piece 12's run and at their index runs from the
// cursor (which advances), makes their protos and blend materials and writes their
// triangles; covered corners of blended quads lose their colour word.
void road_build_terrain_pieces(segment_t& segment, road_build_context_t& context, road_item_u& road,
                               road_block_cursor_t& cursor);

// One side's profile as a row follows it: 64 heights (times the side's coefficient) and
// 64 step lengths.
struct terrain_row_profile_t {
    float heights[TERRAIN_PROFILE_POINTS] = {};
    float steps[TERRAIN_PROFILE_POINTS] = {};
};

// What one row of one side is built from.
struct terrain_row_t {
    vec3 start;            // P, on the road's edge
    vec3 direction;        // D, level and of unit length
    uint32_t quads = 0;
    uint32_t i = 0;
    uint32_t steps = 0;                  // S
    uint32_t end_blend_start = 0;        // above S without end blending
    uint32_t start_blend = 0;            // 0 without start blending
    float own_noise = 0.0f, neighbour_noise = 0.0f;
    const terrain_row_profile_t* own = nullptr;
    const terrain_row_profile_t* end = nullptr;
    const terrain_row_profile_t* start_profile = nullptr;
};
// Writes the row's quads + 1 vertices (positions only) and its two outline vertices.
void build_terrain_row(segment_vertex_t* vertices, segment_vertex_t* outline, const terrain_row_t& row);

// The terrain vertices of piece 12 (positions, normals, lighting grey) and the outline.
void build_road_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road);
// The vegetation instances over the terrain quads and the darkening under them.
void build_road_vegetation(segment_t& segment, road_build_context_t& context, road_item_u& road);

// Joins the end of a's terrain to the start of b's (b's first node is a's second).
void road_join_road_seam(road_item_u& a, road_item_u& b);
// Joins a prefab's terrain edge (count quads from vertex first of its piece) to the
// road's first row (the right side, or the left) or to its last row.
void road_join_prefab_seam_start(prefab_item_u& prefab, road_item_u& road, uint32_t piece, uint32_t count,
                                 uint32_t first, bool right_side);
void road_join_prefab_seam_end(road_item_u& road, prefab_item_u& prefab, uint32_t piece, uint32_t count,
                               uint32_t first, bool left_side);
// The seams with the neighbouring roads and prefabs that have segments after a road's
// terrain was built, their cached pieces marked changed.
void road_refresh_neighbours(segment_t& segment, road_item_u& road);

}  // namespace morva
