// road surface: the two carriageways, the edge strips (shoulders or sidewalks), the median and the curbs of a city road
#include "game/management/item/road_item.h"
#include "game/segments/road_build.h"

namespace morva {

namespace {

// The kerb texture's three bands across U: curb top, curb face, gutter.
constexpr float THIRD = 1.0f / 3.0f;
constexpr float TWO_THIRDS = 2.0f / 3.0f;
const vec3 UP(0.0f, 1.0f, 0.0f);

}  // namespace

// Writes all four fields of the vertex; the colour is derived from the position, so a caller
// wanting another one must set it after this call.
void road_put_vertex(segment_vertex_t& v, const segment_t& segment, const vec3& position, const vec3& normal, float u,
                     float v_)
{
    v.position = position;
    v.normal = normal;
    v.colour = road_vertex_colour(segment, position);
    v.uv = vec2(u, v_);
}

// Gathers what the surface and curb builders need at one cross-section, so that both get the same
// edges and their pieces meet. It moves the profile and the accumulator on, so it must be called
// once per step, from 0 upwards, with a freshly initialised profile and an accumulator of 0.
road_section_t road_section_at(road_profile_t& profile, uint32_t i, uint32_t steps, float* t_accumulator,
                               const road_item_u& road)
{
    road_section_t s;
    s.cs = road_cross_section(profile, road_step_parameter(i, steps, t_accumulator));
    // V grows evenly with the step: with a v_step of 0.25, step 4 lies at V = 1.
    s.v = float(i) * profile.v_step;
    // The cross-section is taken first; widths, centre offset and heights are read after the
    // profile has moved on to this step.
    road_profile_advance(profile, i, steps, road);
    s.wr = profile.right_width;
    s.wl = profile.left_width;
    s.c = profile.centre_offset;
    s.pr = s.cs.p + UP * profile.right_height;
    s.pl = s.cs.p + UP * profile.left_height;
    // Outside a city the walk points equal the plain ones.
    const float walk = profile.city ? ROAD_CURB_HEIGHT : 0.0f;
    s.pr_walk = s.pr + UP * walk;
    s.pl_walk = s.pl + UP * walk;
    return s;
}

void build_road_surface(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    const uint32_t S = context.steps;
    // Two vertices for each of the S + 1 cross-sections. With 4 steps a row has 10, so the left
    // carriageway starts at vertex 10.
    const uint32_t row = 2 * (S + 1);
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    segment_vertex_t* surface = segment.vertex_data[ROAD_PIECE_SURFACE];
    segment_vertex_t* right_edge = segment.vertex_data[ROAD_PIECE_RIGHT_EDGE];
    segment_vertex_t* left_edge = segment.vertex_data[ROAD_PIECE_LEFT_EDGE];
    segment_vertex_t* median_edges = segment.vertex_data[ROAD_PIECE_MEDIAN_EDGES];
    segment_vertex_t* median = segment.vertex_data[ROAD_PIECE_MEDIAN];
    const float u_ro = profile.u_right_outer, u_ri = profile.u_right_inner;
    const float u_lo = profile.u_left_outer, u_li = profile.u_left_inner;
    // The median's strips repeat one metre of the carriageway texture.
    const float median_u_right = profile.right_width > 0.0f ? u_ri + (u_ro - u_ri) / profile.right_width : u_ri;
    // With u_li = 0, u_lo = 1 and a width of 4 the strip ends at U = 0.25. A side of zero width
    // keeps the inner U, which avoids a division by zero.
    const float median_u_left = profile.left_width > 0.0f ? u_li + (u_lo - u_li) / profile.left_width : u_li;

    float t = 0.0f;
    for (uint32_t i = 0; i <= S; ++i) {
        const road_section_t x = road_section_at(profile, i, S, &t, road);
        const vec3& s = x.cs.s;
        const vec3& n = x.cs.n;
        const uint32_t k = 2 * i;
        if (surface) {
            // The vertices of each pair run from right to left across the road on both
            // carriageways, so one index pattern gives both the same facing. The other strips keep
            // that order as well.
            road_put_vertex(surface[k], segment, x.pr + s * (x.wr + x.c), n, u_ro, x.v);
            road_put_vertex(surface[k + 1], segment, x.pr + s * x.c, n, u_ri, x.v);
            road_put_vertex(surface[row + k], segment, x.pl - s * x.c, n, u_li, x.v);
            road_put_vertex(surface[row + k + 1], segment, x.pl - s * (x.wl + x.c), n, u_lo, x.v);
        }
        // The two pieces are filled together or not at all. With a centre offset of 3 the edge
        // strips run from 3 to 2 and from -2 to -3, and the median fills 2 to -2 between them.
        if (median_edges && median) {
            road_put_vertex(median_edges[k], segment, x.pr + s * x.c, n, u_ri, x.v);
            road_put_vertex(median_edges[k + 1], segment, x.pr + s * (x.c - 1.0f), n, median_u_right, x.v);
            road_put_vertex(median_edges[row + k], segment, x.pl - s * (x.c - 1.0f), n, median_u_left, x.v);
            road_put_vertex(median_edges[row + k + 1], segment, x.pl - s * x.c, n, u_li, x.v);
            road_put_vertex(median[k], segment, x.pr + s * (x.c - 1.0f), n, 0.0f, 0.0f);
            road_put_vertex(median[k + 1], segment, x.pl - s * (x.c - 1.0f), n, 0.0f, 0.0f);
        }
        if (right_edge) {
            // In a city the strip lies at curb height and begins ROAD_CURB_ZONE outside the
            // carriageway; build_road_curbs closes the gap. Elsewhere it starts right at the
            // carriageway's edge.
            if (profile.city) {
                road_put_vertex(right_edge[k], segment, x.pr_walk + s * (profile.right_reach + x.wr + x.c), n, profile.right_outer_u,
                    x.v);
                road_put_vertex(right_edge[k + 1], segment, x.pr_walk + s * (x.wr + x.c + ROAD_CURB_ZONE), n, profile.right_inner_u,
                    x.v);
            } else {
                road_put_vertex(right_edge[k], segment, x.pr + s * (profile.right_reach + x.wr + x.c), n, profile.right_outer_u,
                    x.v);
                road_put_vertex(right_edge[k + 1], segment, x.pr + s * (x.wr + x.c), n, profile.right_inner_u, x.v);
            }
        }
        if (left_edge) {
            if (profile.city) {
                road_put_vertex(left_edge[k], segment, x.pl_walk - s * (x.wl + x.c + ROAD_CURB_ZONE), n, profile.left_inner_u, x.v);
                road_put_vertex(left_edge[k + 1], segment, x.pl_walk - s * (profile.left_reach + x.wl + x.c), n,
                    profile.left_outer_u, x.v);
            } else {
                road_put_vertex(left_edge[k], segment, x.pl - s * (x.wl + x.c), n, profile.left_inner_u, x.v);
                road_put_vertex(left_edge[k + 1], segment, x.pl - s * (profile.left_reach + x.wl + x.c), n, profile.left_outer_u,
                    x.v);
            }
        }
    }

    // With a transition patch the first step of both carriageways is the patch's.
    if (uint16_t* out = segment.index_data[ROAD_PIECE_SURFACE]) {
        // The vertices of the first step stay in place; only its triangles are left out. The index
        // count must match what was written: two strips of 6 indices per step, so 4 steps give 48,
        // or 36 with a patch.
        const uint32_t skip = context.transition ? 1 : 0;
        out = road_strip_indices(out, 0, S, skip);
        road_strip_indices(out, row, S, skip);
        segment.index_counts[ROAD_PIECE_SURFACE] = 12 * (S - skip);
    }
    // These pieces hold one row each, and their index counts stay as they were laid out.
    for (uint32_t piece : {ROAD_PIECE_RIGHT_EDGE, ROAD_PIECE_LEFT_EDGE, ROAD_PIECE_MEDIAN})
        if (uint16_t* out = segment.index_data[piece])
            road_strip_indices(out, 0, S);
    // The inner call writes the right strip and returns the position where the left strip's
    // indices begin.
    if (uint16_t* out = segment.index_data[ROAD_PIECE_MEDIAN_EDGES])
        road_strip_indices(road_strip_indices(out, 0, S), row, S);
}

// Fills the band between carriageway and sidewalk with six strips, three per side: curb top,
// upright face and gutter. It steps through its own copy of the profile exactly as
// build_road_surface does, which keeps the shared edges in line.
void build_road_curbs(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    segment_vertex_t* curbs = segment.vertex_data[ROAD_PIECE_CURBS];
    if (!(road.flags & ROAD_CITY) || !curbs)
        return;
    const uint32_t S = context.steps;
    const uint32_t row = 2 * (S + 1);
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    const vec3 lift = UP * ROAD_CURB_HEIGHT;

    float t = 0.0f;
    for (uint32_t i = 0; i <= S; ++i) {
        const road_section_t x = road_section_at(profile, i, S, &t, road);
        const vec3& s = x.cs.s;
        const vec3& n = x.cs.n;
        const float er = x.wr + x.c;
        const float el = x.wl + x.c;
        // The foot of the face, ROAD_CURB_FACE outside the carriageway's edge; the same point plus
        // lift is its upper edge.
        const vec3 right_face = x.pr + s * (er + ROAD_CURB_FACE);
        const vec3 left_face = x.pl - s * (el + ROAD_CURB_FACE);
        segment_vertex_t* strip[6];
        for (uint32_t j = 0; j < 6; ++j)
            strip[j] = curbs + j * row + 2 * i;

        // Neighbouring strips repeat the positions of their common edge because each needs its own
        // normal there, which keeps the curb's edges sharp.
        road_put_vertex(strip[0][0], segment, x.pr_walk + s * (er + ROAD_CURB_ZONE), n, 0.0f, x.v);
        road_put_vertex(strip[0][1], segment, right_face + lift, n, THIRD, x.v);
        // The upright faces look towards the road: against s on the right, along s on the left.
        road_put_vertex(strip[1][0], segment, right_face + lift, -s, THIRD, x.v);
        road_put_vertex(strip[1][1], segment, right_face, -s, TWO_THIRDS, x.v);
        // Both ends of the face share one colour, here that of the upper edge, so the face is
        // evenly coloured across its height.
        strip[1][1].colour = strip[1][0].colour;
        road_put_vertex(strip[2][0], segment, right_face, n, TWO_THIRDS, x.v);
        road_put_vertex(strip[2][1], segment, x.pr + s * er, n, 1.0f, x.v);

        // The left side is written in reverse, gutter to top, so that its vertices also run from
        // right to left and U falls from 1 to 0.
        road_put_vertex(strip[3][0], segment, x.pl - s * el, n, 1.0f, x.v);
        road_put_vertex(strip[3][1], segment, left_face, n, TWO_THIRDS, x.v);
        road_put_vertex(strip[4][0], segment, left_face, s, TWO_THIRDS, x.v);
        road_put_vertex(strip[4][1], segment, left_face + lift, s, THIRD, x.v);
        // On the left the shared colour is the one of the foot, taken from the gutter strip.
        strip[4][0].colour = strip[4][1].colour = strip[3][1].colour;
        road_put_vertex(strip[5][0], segment, left_face + lift, n, THIRD, x.v);
        road_put_vertex(strip[5][1], segment, x.pl_walk - s * (el + ROAD_CURB_ZONE), n, 0.0f, x.v);
    }
    // Each strip's indices follow the previous ones, 6 per step: 4 steps give 6 * 24 = 144.
    if (uint16_t* out = segment.index_data[ROAD_PIECE_CURBS])
        for (uint32_t j = 0; j < 6; ++j)
            out = road_strip_indices(out, j * row, S);
}

}  // namespace morva
