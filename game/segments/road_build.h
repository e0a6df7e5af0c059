// road segment builder: the road profile, the build context, the piece numbers and the builders of road pieces
#pragma once
#include <cstdint>

#include "game/segments/segment.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class material_u;
class resource_server_u;
struct material_t;
class road_item_u;
struct road_look_t;

// The pieces of a road segment.
enum road_piece_t : uint32_t {
    ROAD_PIECE_RIGHT_EDGE = 0,       // shoulder, or the sidewalk of a city road
    ROAD_PIECE_LEFT_EDGE = 1,
    ROAD_PIECE_MEDIAN_EDGES = 2,     // one metre of carriageway texture each side of the median
    ROAD_PIECE_SURFACE = 3,          // the two carriageways
    ROAD_PIECE_MARKINGS = 4,
    ROAD_PIECE_MEDIAN = 5,
    ROAD_PIECE_RAILING_RIGHT = 6,
    ROAD_PIECE_RAILING_LEFT = 7,
    ROAD_PIECE_CURBS = 8,
    ROAD_PIECE_RAILING_COLLISION_RIGHT = 9,
    ROAD_PIECE_RAILING_COLLISION_LEFT = 10,
    ROAD_PIECE_TRANSITION = 11,      // drawn through the segment's extra proto
    ROAD_PIECE_TERRAIN = 12,         // both terrain strips; terrain and stamp pieces follow
    ROAD_FIXED_PIECES = 13,
};

// A piece holds at most this many vertices (its indices are 16 bits wide). The curbs, the
// largest surface piece, take 12 per cross-section: a road has at most this many steps.
constexpr uint32_t ROAD_MAX_PIECE_VERTICES = 65536;
constexpr uint32_t ROAD_CURB_VERTICES_PER_SECTION = 12;
constexpr uint32_t ROAD_MAX_STEPS = ROAD_MAX_PIECE_VERTICES / ROAD_CURB_VERTICES_PER_SECTION - 1;

// The curb of a city road: half a metre wide, 0.2 m high, in a one-metre zone beyond the
// carriageway's edge.
constexpr float ROAD_CURB_HEIGHT = 0.2f;
constexpr float ROAD_CURB_FACE = 0.5f;
constexpr float ROAD_CURB_ZONE = 1.0f;

// The description of one road every geometry builder makes afresh and advances once per
// cross-section: node positions and scaled directions, the look's widths and texture
// coordinates, the blended centre offset and heights, the edge strips' reach and U.
struct road_profile_t {
    vec3 p0, p1, d0, d1;
    bool city = false;
    bool blend_centre = false;
    bool blend_heights = false;
    float left_width = 0.0f, right_width = 0.0f;
    float centre_offset = 0.0f;       // the current, blended value
    float own_centre_offset = 0.0f;   // the look's, reached at the last cross-section
    float u_left_outer = 0.0f, u_left_inner = 0.0f, u_right_inner = 0.0f, u_right_outer = 0.0f;
    float centre_step = 0.0f;
    float right_height = 0.0f, left_height = 0.0f;  // metres
    float right_height_step = 0.0f, left_height_step = 0.0f;
    float right_outer_u = 0.0f, left_outer_u = 0.0f;
    float right_inner_u = 0.0f, left_inner_u = 0.0f;
    float right_reach = 1.0f, left_reach = 1.0f;   // metres from the carriageway's edge
    float v_step = 3.0f;
};

// The model parts a railing uses for its start cap, middle and end cap.
struct road_railing_parts_t {
    uint32_t start = 0, middle = 0, end = 0;
};

// What the counting pass of a build finds and the geometry builders read, and what they
// all build with.
struct road_build_context_t {
    uint32_t index_total = 0, vertex_total = 0;
    bool left_edge_present = false, right_edge_present = false;
    uint32_t markings_vertices = 0, markings_indices = 0;
    uint32_t curb_vertices = 0, curb_indices = 0;
    uint32_t right_terrain_vertices = 0, left_terrain_vertices = 0;
    uint32_t right_terrain_quads = 0, left_terrain_quads = 0;
    // Per side, right first: pieces 6 and 7 and their collision pieces 9 and 10.
    uint32_t railing_visual_vertices[2] = {}, railing_visual_indices[2] = {};
    uint32_t railing_collision_vertices[2] = {}, railing_collision_indices[2] = {};
    road_railing_parts_t railing_visual_parts[2], railing_collision_parts[2];
    // Start cap right, start cap left, end cap right, end cap left.
    bool railing_caps[4] = {true, true, true, true};
    uint32_t cracks_vertices = 0, cracks_indices = 0;
    uint32_t steps = 0;
    bool separate_left_terrain = false;
    uint32_t extra_pieces = 0;
    // The terrain and stamp pieces (12 to 11 + terrain_pieces): terrain_materials pieces
    // of one material each (the right terrain, the left terrain when separate, two per
    // stamp material and side), repeated once per window of piece 12's vertex run that
    // 16-bit indices reach (terrain_windows).
    uint32_t terrain_pieces = 0;
    uint32_t terrain_materials = 0;
    uint32_t terrain_windows = 1;
    bool transition = false;

    // What a build works with: the look, the world definitions, the light zone, whether
    // a cracks piece follows the terrain pieces and the outline block's vertices.
    const road_look_t* look = nullptr;
    resource_server_u* server = nullptr;
    uint32_t light_zone = 0;
    bool cracks = false;
    uint32_t outline_vertices = 0;
    bool bounds_only = false;
};

// Where the next piece's vertices and indices go in a segment's block: all vertex runs
// lie first, the index runs behind them, each in layout order.
struct road_block_cursor_t {
    segment_vertex_t* vertices = nullptr;
    uint16_t* indices = nullptr;

    // Points the piece at the next runs of these sizes and sets its counts.
    void take(segment_t& segment, uint32_t piece, uint32_t vertex_count, uint32_t index_count);
};

// The builders of the road pieces that come with later work: markings (piece 4), railings
// (pieces 6, 7, 9, 10), the terrain strips with their stamp pieces, vegetation and seams
// (pieces 12 and up), and cracks. A kind without a builder is left out of every road (said
// once per kind when a road would have it).
enum road_piece_kind_t : unsigned {
    ROAD_PIECES_MARKINGS,
    ROAD_PIECES_RAILINGS,
    ROAD_PIECES_TERRAIN,
    ROAD_PIECES_CRACKS,
    ROAD_PIECE_KINDS,
};

// A builder's three steps, each optional, called with the segment being built, its
// context and the road:
// - count, in the counting pass: adds the kind's counts to the context (its pieces'
//   sizes, the totals; the terrain's extra pieces, the railings' parts);
// - lay_out, at the kind's place in the layout order, after the builder points the
//   kind's own pieces of fixed number at their runs: lays out what only the kind knows
//   (the railings' four pieces, the terrain's index runs and protos of pieces 12 and up);
// - build, at the kind's place in the build order: writes the vertices and indices.
struct road_piece_builder_t {
    void (*count)(segment_t& segment, road_build_context_t& context, road_item_u& road);
    void (*lay_out)(segment_t& segment, road_build_context_t& context, road_item_u& road, road_block_cursor_t& cursor);
    void (*build)(segment_t& segment, road_build_context_t& context, road_item_u& road);
};
void road_set_piece_builder(road_piece_kind_t kind, const road_piece_builder_t* builder);
const road_piece_builder_t* road_piece_builder(road_piece_kind_t kind);

// The terrain's share of the counting pass: each side's quads (at most 63, reported once
// per road), grid vertices and the outline (right side only unless both_sides), then the
// terrain entry's count; nothing without the entry (said once).
void road_count_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road, bool both_sides);
// Every drawn piece with indices gets the sphere around the box of its vertices.
void road_piece_bounds(segment_t& segment);
// Piece 12's vertex run in opaque black, then the terrain entry's lay-out.
void road_lay_out_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road,
                          road_block_cursor_t& cursor);

// The painted lines of piece 4 and the crack decals of the piece behind the terrain pieces
// (a road with the "Cracks" flag), installed as the markings and cracks entries.
void build_road_markings(segment_t& segment, road_build_context_t& context, road_item_u& road);
void build_road_cracks(segment_t& segment, road_build_context_t& context, road_item_u& road);
extern const road_piece_builder_t road_markings_builder;
extern const road_piece_builder_t road_cracks_builder;

// Railings (pieces 6, 7 and their collision pieces 9, 10): the model template of look 0,
// variant 0 and one weight per vertex of every piece (where along a step it lies, snapped
// to 0 and 1), kept in the definition until the definitions go; false when the model
// cannot be made.
struct railing_def_t;
bool railing_prepare(railing_def_t& def);
// The start, middle and end parts of the 15 m or 5 m set, visual and collision; a part the
// model lacks is its piece 0.
void railing_select_parts(const railing_def_t& def, bool half_step, road_railing_parts_t* visual,
                          road_railing_parts_t* collision);
// The caps the neighbours leave, the parts and each side's totals (the right side only
// unless both_sides); a railing outside the list, one whose model cannot be made and one
// whose visual or collision piece would pass the 65,536 vertices 16-bit indices reach
// build nothing on that side (said once per road).
void road_count_railings(segment_t& segment, road_build_context_t& context, road_item_u& road, bool both_sides);
// One section per step and side, bent along the curve between its cross-sections.
void build_road_railings(segment_t& segment, road_build_context_t& context, road_item_u& road);
extern const road_piece_builder_t road_railings_builder;

// The terrain strips beside roads: the terrain and stamp pieces, the rows, outline and
// normals, vegetation and the seams with the neighbours (installed as the terrain entry
// when the game registers its classes).
extern const road_piece_builder_t road_terrain_builder;

// The seven look fields the builders read: left width, right width, centre offset and the
// carriageways' U at the left outer, left inner, right inner and right outer edge.
struct road_look_fields_t {
    float left_width, right_width, centre_offset;
    float u_left_outer, u_left_inner, u_right_inner, u_right_outer;
};
road_look_fields_t road_look_get_fields(const road_look_t& look);

// Makes the road's profile for a build of the given steps, and advances it to
// cross-section i.
void road_profile_init(road_profile_t& profile, const road_item_u& road, const road_look_t& look, uint32_t steps);
void road_profile_advance(road_profile_t& profile, uint32_t i, uint32_t steps, const road_item_u& road);

// The curve of the profile at t: point, unit tangent, the unit side vector to the right
// and the normal.
struct road_cross_section_t {
    vec3 p, d, s, n;
};
road_cross_section_t road_cross_section(const road_profile_t& profile, float t);
// The curve parameter of cross-section i of steps: i / steps by repeated addition, 1 at
// the last.
float road_step_parameter(uint32_t i, uint32_t steps, float* accumulator);

// One cross-section of a build: the curve there, V, the profile's widths and centre offset,
// and the two halves of the carriageway lifted by their heights (and to the sidewalk level
// of a city road).
struct road_section_t {
    road_cross_section_t cs;
    float v = 0.0f;
    float wr = 0.0f, wl = 0.0f, c = 0.0f;
    vec3 pr, pl;
    vec3 pr_walk, pl_walk;
};
// Cross-section i of a build: the curve evaluated at the next step parameter, V, and the
// profile advanced to i.
road_section_t road_section_at(road_profile_t& profile, uint32_t i, uint32_t steps, float* t_accumulator,
                               const road_item_u& road);
// A road vertex with its own lighting grey.
void road_put_vertex(segment_vertex_t& v, const segment_t& segment, const vec3& position, const vec3& normal, float u,
                     float v_);

// The lighting grey of a vertex at a point: the segment's vertex light times 255,
// rounded, in red, green and blue, alpha 255.
uint32_t road_vertex_colour(const segment_t& segment, const vec3& point);
// The standard strip triangles of a strip of steps steps whose first vertex is first.
uint16_t* road_strip_indices(uint16_t* out, uint32_t first, uint32_t steps, uint32_t skip_steps = 0);

// The geometry builders of the surface: pieces 3, 0, 1, 2 and 5; piece 8 (city roads);
// piece 11 and its proto (with the transition flag).
void build_road_surface(segment_t& segment, road_build_context_t& context, road_item_u& road);
void build_road_curbs(segment_t& segment, road_build_context_t& context, road_item_u& road);
void build_road_transition(segment_t& segment, road_build_context_t& context, road_item_u& road);

// The scene packet set of a road piece: with a light zone z every piece uses z + 1; in no
// light zone the surface pieces (lit) take the unlit set and the others the plain one.
uint32_t road_piece_packet_kind(const road_build_context_t& context, bool surface);

// The mask coordinates of a transition patch: three records of eight (u, v) pairs, one per
// patch vertex; the record by the road look's left width (below 5 m, below 10 m, else).
extern const vec2 road_transition_mask_coords[3][8];
uint32_t road_transition_mask_record(float left_width);
// The transition mask of a road and its neighbour: the road's item index modulo 2, but 2
// when either road material is 7 or 8.
uint32_t road_transition_mask(uint32_t item_index, uint32_t material, uint32_t neighbour_material);

// The proto of a transition patch: its vertex packet reads piece 11 with the patch's own
// texture coordinates in sets 0 and 2 and the record's mask coordinates in set 1; its
// index packet reads piece 11. Null (reported) when the host has none.
r_proto_t* segment_make_transition_proto(segment_t* segment, uint32_t record, material_u* material,
                                         uint32_t packet_kind);

// The collision group of a material record: the group its substance was given at start-up
// ("col_group"), 12 without one (and without a record).
uint32_t material_collision_group(const material_t* material);

}  // namespace morva
