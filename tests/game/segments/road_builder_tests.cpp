// road builder tests: step counts, the surface, edge strips, median and curbs, blending, scene sets, transitions, layout, bounds-only builds and collision
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/physics/physics_scene_ode.h"
#include "game/physics/physics_shape.h"
#include "game/scene/scene.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/road_fixture.h"

using namespace morva;

namespace {

using road_builder_test_t = road_fixture_t;

constexpr uint32_t GREY = 0xFF808080u;  // the vertex light without noise tables or shadows: 0.5

// Compares one vertex under a trace that names it. Roads in these tests run along x, so x carries
// the distance down the curve and gets a tolerance of 1e-4, ten times that of y and z. The colour
// is not compared here; tests that care about it check it themselves.
void expect_vertex(const segment_vertex_t& v, const vec3& position, float u, float v_coord, const vec3& normal,
                   const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(v.position.x, position.x, 1e-4f);
    EXPECT_NEAR(v.position.y, position.y, 1e-5f);
    EXPECT_NEAR(v.position.z, position.z, 1e-5f);
    EXPECT_NEAR(v.uv.x, u, 1e-6f);
    EXPECT_NEAR(v.uv.y, v_coord, 1e-6f);
    EXPECT_NEAR(v.normal.x, normal.x, 1e-6f);
    EXPECT_NEAR(v.normal.y, normal.y, 1e-6f);
    EXPECT_NEAR(v.normal.z, normal.z, 1e-6f);
}

TEST_F(road_builder_test_t, the_step_count_takes_the_single_precision_factors_in_double)
{
    // The expected values fit a factor of 1/15 rounded to float, which lies slightly above the
    // true value: 15 m multiplied by it in double comes out just over 1 and counts as 2 steps,
    // while 14.9 m gives 1. Below half a step, as with 7.4 m, the count is 0. Under ROAD_HALF_STEP
    // the same pattern repeats at 5 m and 2.5 m.
    const struct {
        float length;
        uint32_t flags;
        uint32_t steps;
    } cases[] = {
        {15.0f, 0, 2}, {14.9f, 0, 1}, {7.5f, 0, 1}, {7.4f, 0, 0}, {30.0f, 0, 3},
        {5.0f, ROAD_HALF_STEP, 2}, {4.9f, ROAD_HALF_STEP, 1}, {2.5f, ROAD_HALF_STEP, 1}, {2.4f, ROAD_HALF_STEP, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        road_item_u* road = straight(0, 10, 0, c.flags);
        // The length is overwritten after the road is laid, so the step count follows this field
        // and not the 10 m the road was laid with.
        road->length = c.length;
        EXPECT_EQ(road->get_road_step_count(), c.steps);
        segment_t* segment = own_segment();
        // A road of no steps is refused: build_road returns false and the segment is left with a
        // piece count of 0.
        EXPECT_EQ(segment->build_road(road, true), c.steps > 0);
        EXPECT_EQ(segment->piece_count, c.steps ? uint32_t(ROAD_FIXED_PIECES) : 0u);
        if (c.steps) {
            // A cross-section has four surface vertices, two for each carriageway, and n steps
            // have n + 1 cross-sections: 2 steps make 12 vertices.
            EXPECT_EQ(segment->vertex_counts[ROAD_PIECE_SURFACE], 4 * (c.steps + 1));
        }
    }
}

TEST_F(road_builder_test_t, a_straight_road_lays_its_carriageways_and_shoulders_across_the_curve)
{
    road_item_u* road = straight(0, 30);
    segment_t* s = built(road);
    ASSERT_EQ(s->type, uint32_t(SEGMENT_ROAD));
    EXPECT_EQ(s->centre, vec3(15, 0, 0));
    // 30 m is an exact multiple of 15 m and so takes 3 steps, not 2, which puts the cross-sections
    // 10 m apart.
    const uint32_t S = 3;
    EXPECT_EQ(s->vertex_counts[ROAD_PIECE_SURFACE], 4 * (S + 1));
    // A step lays one quad on each carriageway, two triangles or 6 indices apiece, hence 12: 36
    // indices for the 3 steps.
    EXPECT_EQ(s->index_counts[ROAD_PIECE_SURFACE], 12 * S);
    for (uint32_t piece : {ROAD_PIECE_RIGHT_EDGE, ROAD_PIECE_LEFT_EDGE}) {
        EXPECT_EQ(s->vertex_counts[piece], 2 * (S + 1));
        EXPECT_EQ(s->index_counts[piece], 6 * S);
        EXPECT_NE(s->protos[piece], nullptr);
    }
    // No median, no curbs, no markings, no transition on this look.
    for (uint32_t piece : {ROAD_PIECE_MEDIAN_EDGES, ROAD_PIECE_MEDIAN, ROAD_PIECE_CURBS, ROAD_PIECE_MARKINGS,
                           ROAD_PIECE_TRANSITION, ROAD_PIECE_TERRAIN})
        EXPECT_EQ(s->vertex_counts[piece], 0u) << piece;
    EXPECT_EQ(s->extra_proto, nullptr);

    const vec3 up(0, 1, 0);
    const segment_vertex_t* surface = s->vertex_data[ROAD_PIECE_SURFACE];
    const segment_vertex_t* right = s->vertex_data[ROAD_PIECE_RIGHT_EDGE];
    const segment_vertex_t* left = s->vertex_data[ROAD_PIECE_LEFT_EDGE];
    // The carriageway spends half the texture on 4.5 m, so one metre is 0.5 / 4.5 = 0.111. The
    // right shoulder runs back from 1.0 to 0.889 and the left one from 0.0 up to 0.111, so the
    // texture meets itself at the carriageway's edge without a seam.
    const float shoulder_right = 1.0f - 0.5f / 4.5f;  // the last metre mirrored
    const float shoulder_left = 0.5f / 4.5f;
    for (uint32_t i = 0; i <= S; ++i) {
        SCOPED_TRACE(i);
        const float x = 10.0f * float(i);
        // The texture advances 3 per step, not per metre: the city road below gets the same 3 from
        // steps of 7.5 m.
        const float v = 3.0f * float(i);
        expect_vertex(surface[2 * i], {x, 0, 4.5f}, 1.0f, v, up, "right carriageway, outer");
        expect_vertex(surface[2 * i + 1], {x, 0, 0}, 0.5f, v, up, "right carriageway, inner");
        // The left carriageway follows the whole right one, so it starts at vertex 2 * (S + 1),
        // which is 8 for 3 steps. The literal 8 here and in the second index list must change with
        // the road's length.
        expect_vertex(surface[8 + 2 * i], {x, 0, 0}, 0.5f, v, up, "left carriageway, inner");
        expect_vertex(surface[8 + 2 * i + 1], {x, 0, -4.5f}, 0.0f, v, up, "left carriageway, outer");
        expect_vertex(right[2 * i], {x, 0, 5.5f}, shoulder_right, v, up, "right shoulder, outer");
        expect_vertex(right[2 * i + 1], {x, 0, 4.5f}, 1.0f, v, up, "right shoulder, edge");
        expect_vertex(left[2 * i], {x, 0, -4.5f}, 0.0f, v, up, "left shoulder, edge");
        expect_vertex(left[2 * i + 1], {x, 0, -5.5f}, shoulder_left, v, up, "left shoulder, outer");
        EXPECT_EQ(surface[2 * i].colour, GREY);
        EXPECT_EQ(left[2 * i + 1].colour, GREY);
    }
    const uint16_t* indices = s->index_data[ROAD_PIECE_SURFACE];
    const uint16_t first[] = {0, 1, 2, 2, 1, 3};
    const uint16_t second[] = {8, 9, 10, 10, 9, 11};
    for (unsigned k = 0; k < 6; ++k) {
        EXPECT_EQ(indices[k], first[k]);
        // The right carriageway's 3 quads fill the first 18 indices, so the left one's first quad
        // is at 6 * S. Both index lists use the same winding.
        EXPECT_EQ(indices[6 * S + k], second[k]);
    }
    // Every drawn piece's sphere holds its box: here the carriageways 30 m by 9 m.
    EXPECT_NEAR(s->sphere_centres[ROAD_PIECE_SURFACE].x, 15.0f, 1e-4f);
    // Half the box is 15 m by 4.5 m, so the radius is the root of 225 + 20.25, about 15.66 m.
    EXPECT_NEAR(s->sphere_radii[ROAD_PIECE_SURFACE], std::sqrt(15.0f * 15.0f + 4.5f * 4.5f), 1e-3f);
    // The materials: the road material entry, the side's terrain material.
    EXPECT_EQ(s->protos[ROAD_PIECE_SURFACE]->material, material("asphalt")->get_item());
    EXPECT_EQ(s->protos[ROAD_PIECE_RIGHT_EDGE]->material, material("grass")->get_item()) << "terrain material 0";
}

TEST_F(road_builder_test_t, a_city_road_lays_curbs_in_three_bands_and_raises_its_sidewalks)
{
    road_item_u* road = straight(0, 15, 1, ROAD_CITY);
    road->right.sidewalk = road->left.sidewalk = 0;
    segment_t* s = built(road);
    // 15 m takes 2 steps of 7.5 m, which is 3 cross-sections. One strip has two vertices at each
    // of them, so row is 6, the distance from a vertex to its counterpart in the next strip.
    const uint32_t S = 2, row = 2 * (S + 1);
    // Six strips, three to a side, of two vertices per cross-section: 36 vertices here.
    ASSERT_EQ(s->vertex_counts[ROAD_PIECE_CURBS], 12 * (S + 1));
    EXPECT_EQ(s->index_counts[ROAD_PIECE_CURBS], 36 * S);
    EXPECT_EQ(s->protos[ROAD_PIECE_CURBS]->material, material("kerb")->get_item());
    EXPECT_EQ(s->protos[ROAD_PIECE_RIGHT_EDGE]->material, material("sidewalk")->get_item());
    const segment_vertex_t* curbs = s->vertex_data[ROAD_PIECE_CURBS];
    // The curb texture is split across its width: the top takes 0 to 1/3, the face 1/3 to 2/3 and
    // the gutter 2/3 to 1.
    const float third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
    // Both faces look towards the middle of the road. Because their normals differ from the upward
    // ones, the corner positions are stored twice: the point at z 9.5 and height 0.2 ends strip 0
    // with an upward normal and begins strip 1 with a sideways one.
    const vec3 n(0, 1, 0), right_face(0, 0, -1), left_face(0, 0, 1);
    for (uint32_t i = 0; i <= S; ++i) {
        SCOPED_TRACE(i);
        const float x = 7.5f * float(i);
        const float v = 3.0f * float(i);
        const segment_vertex_t* strip[6];
        for (uint32_t j = 0; j < 6; ++j)
            strip[j] = curbs + j * row + 2 * i;
        expect_vertex(strip[0][0], {x, 0.2f, 10.0f}, 0.0f, v, n, "right curb top, sidewalk side");
        expect_vertex(strip[0][1], {x, 0.2f, 9.5f}, third, v, n, "right curb top, face");
        expect_vertex(strip[1][0], {x, 0.2f, 9.5f}, third, v, right_face, "right face, top");
        expect_vertex(strip[1][1], {x, 0.0f, 9.5f}, two_thirds, v, right_face, "right face, foot");
        expect_vertex(strip[2][0], {x, 0.0f, 9.5f}, two_thirds, v, n, "right gutter, outer");
        expect_vertex(strip[2][1], {x, 0.0f, 9.0f}, 1.0f, v, n, "right gutter, edge");
        expect_vertex(strip[3][0], {x, 0.0f, -9.0f}, 1.0f, v, n, "left gutter, edge");
        expect_vertex(strip[3][1], {x, 0.0f, -9.5f}, two_thirds, v, n, "left gutter, outer");
        expect_vertex(strip[4][0], {x, 0.0f, -9.5f}, two_thirds, v, left_face, "left face, foot");
        expect_vertex(strip[4][1], {x, 0.2f, -9.5f}, third, v, left_face, "left face, top");
        expect_vertex(strip[5][0], {x, 0.2f, -9.5f}, third, v, n, "left curb top, face");
        expect_vertex(strip[5][1], {x, 0.2f, -10.0f}, 0.0f, v, n, "left curb top, sidewalk side");
        // A face takes one colour: the right one its top's, the left one the gutter's.
        EXPECT_EQ(strip[1][1].colour, strip[1][0].colour);
        EXPECT_EQ(strip[4][0].colour, strip[3][1].colour);
        EXPECT_EQ(strip[4][1].colour, strip[3][1].colour);
        // The sidewalks stand 0.2 m up, beyond the curb zone, 8 m wide.
        expect_vertex(s->vertex_data[ROAD_PIECE_RIGHT_EDGE][2 * i], {x, 0.2f, 18.0f}, 2.0f, v, n, "right sidewalk");
        expect_vertex(s->vertex_data[ROAD_PIECE_LEFT_EDGE][2 * i + 1], {x, 0.2f, -18.0f}, -1.0f, v, n,
                      "left sidewalk");
    }
    // The median: one metre of carriageway texture each side, the centre between.
    const segment_vertex_t* edges = s->vertex_data[ROAD_PIECE_MEDIAN_EDGES];
    // The carriageway's inner edge lies at z 2 and its outer edge at z 9, so a metre is 1/7 of the
    // texture. The median edge carries on past the carriageway's own coordinate by that much, to
    // 1.143 on the right and 0.857 on the left.
    expect_vertex(edges[0], {0, 0, 2}, 1.0f, 0, n, "median edge, right");
    expect_vertex(edges[1], {0, 0, 1}, 1.0f + 1.0f / 7.0f, 0, n, "median edge, right inner");
    expect_vertex(edges[row], {0, 0, -1}, 1.0f - 1.0f / 7.0f, 0, n, "median edge, left inner");
    expect_vertex(s->vertex_data[ROAD_PIECE_MEDIAN][1], {0, 0, -1}, 0, 0, n, "median centre, left");
    EXPECT_EQ(s->protos[ROAD_PIECE_MEDIAN]->material, material("grass")->get_item()) << "centre material 0";
}

TEST_F(road_builder_test_t, a_city_road_with_a_0_m_sidewalk_keeps_its_arrays_and_its_curb)
{
    road_item_u* road = straight(0, 15, 1, ROAD_CITY | 0xC00);
    road->right.sidewalk = road->left.sidewalk = 0;
    segment_t* s = built(road);
    // The strip keeps its 2 * (2 + 1) vertices, with positions filled in, although it has no
    // width.
    EXPECT_EQ(s->vertex_counts[ROAD_PIECE_RIGHT_EDGE], 6u);
    // What goes missing is the proto, so the right sidewalk is not drawn. The left one keeps its
    // proto, which shows that the two sides are decided separately.
    EXPECT_EQ(s->protos[ROAD_PIECE_RIGHT_EDGE], nullptr);
    EXPECT_NE(s->protos[ROAD_PIECE_LEFT_EDGE], nullptr);
    ASSERT_NE(s->protos[ROAD_PIECE_CURBS], nullptr);
    EXPECT_NEAR(s->vertex_data[ROAD_PIECE_CURBS][1].position.z, 9.5f, 1e-5f) << "the right curb is built";
    // The strip has no width: reach 1 m from the carriageway's edge, where the curb ends.
    EXPECT_NEAR(s->vertex_data[ROAD_PIECE_RIGHT_EDGE][0].position.z, 10.0f, 1e-5f);
}

TEST_F(road_builder_test_t, a_road_blends_its_median_and_heights_from_the_road_before_it)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* m = node({30, 0, 0});
    node_item_u* b = node({60, 0, 0});
    // The two roads share node m, and that is how the second one finds the road before it. They
    // differ in look, 2 against 1, so there is a centre offset to blend.
    road_item_u* before = add_road(a, m, 2);
    road_item_u* road = add_road(m, b, 1);
    road->length = before->length = 30.0f;
    // Height offsets are in hundredths of a metre: 100 on the right becomes 1.0 m in the first
    // cross-section, and 50 on the left becomes 0.5 m.
    before->right.height_offset = 100;
    before->left.height_offset = 50;
    segment_t* s = built(road);
    const segment_vertex_t* surface = s->vertex_data[ROAD_PIECE_SURFACE];
    const uint32_t S = 3, row = 2 * (S + 1);
    // Cross-section 0 starts with the neighbour's centre offset and heights, the last is
    // the road's own; in between by equal steps.
    EXPECT_NEAR(surface[1].position.z, 1.5f, 1e-5f);
    EXPECT_NEAR(surface[1].position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(surface[row].position.y, 0.5f, 1e-5f);
    // The centre offset goes from 1.5 to 2.0 in three equal steps, so cross-section 1 is at 1.667,
    // while the height falls from 1.0 to 0.667.
    EXPECT_NEAR(surface[3].position.z, 1.5f + 0.5f / 3.0f, 1e-5f);
    EXPECT_NEAR(surface[3].position.y, 1.0f - 1.0f / 3.0f, 1e-5f);
    // The last cross-section is compared exactly, not within a tolerance: it must be the road's
    // own value, with no rounding left over from the blend.
    EXPECT_EQ(surface[2 * S + 1].position.z, 2.0f);
    EXPECT_EQ(surface[2 * S + 1].position.y, 0.0f);
    EXPECT_EQ(surface[row + 2 * S].position.y, 0.0f);

    // A road without a median blends nothing, not even differing heights.
    road->look = 0;
    segment_t* flat = built(road);
    EXPECT_EQ(flat->vertex_data[ROAD_PIECE_SURFACE][1].position.y, 0.0f);
    EXPECT_EQ(flat->vertex_data[ROAD_PIECE_SURFACE][1].position.z, 0.0f);
}

// A markings builder: piece 4 as one strip per centre line, the runs it was given noted.
struct markings_double_t {
    // Reports the room piece 4 needs, before the segment's runs are laid out: 8 vertices and 18
    // indices for 3 steps. The sizes in the context are the only thing it hands over.
    static void count(segment_t&, road_build_context_t& context, road_item_u&)
    {
        context.markings_vertices = 2 * (context.steps + 1);
        context.markings_indices = 6 * context.steps;
        ++counts;
    }
    static void build(segment_t& segment, road_build_context_t&, road_item_u&)
    {
        // Only notes where the runs begin, so the test can compare them with the segment's
        // pointers. The vertices themselves are not written.
        vertices = segment.vertex_data[ROAD_PIECE_MARKINGS];
        indices = segment.index_data[ROAD_PIECE_MARKINGS];
        ++builds;
    }
    // These values last for the whole process and nothing sets them back, so the exact count of 1
    // expected in the next test relies on no earlier test having built with this double.
    static inline unsigned counts = 0, builds = 0;
    static inline segment_vertex_t* vertices = nullptr;
    static inline uint16_t* indices = nullptr;
};
const road_piece_builder_t markings_double = {markings_double_t::count, nullptr, markings_double_t::build};

TEST_F(road_builder_test_t, a_piece_builder_gets_its_pieces_runs_in_layout_order)
{
    server->road_looks[1].center_styles[0] = server->road_looks[1].center_styles[1] = 1;
    road_item_u* before = straight(-30, 30, 0);
    // The road has material 1 after a neighbour of material 0, which gives it a transition. That
    // way the last run in the layout has contents and its place can be checked.
    road_item_u* road = add_road(before->nodes[1].get(), node({30, 0, 0}), 1, ROAD_CITY, 1);
    road->length = 30.0f;
    {
        // Without a builder there is no piece 4, said once (the game installs its own).
        road_set_piece_builder(ROAD_PIECES_MARKINGS, nullptr);
        segment_t* s = built(road);
        EXPECT_EQ(s->vertex_counts[ROAD_PIECE_MARKINGS], 0u);
        EXPECT_EQ(s->protos[ROAD_PIECE_MARKINGS], nullptr);
        built(road);
        // The road was built twice without a builder, yet the message must appear once.
        EXPECT_EQ(messages.count_of("Road markings are not built yet"), 1u) << messages.all();
    }
    road_set_piece_builder(ROAD_PIECES_MARKINGS, &markings_double);
    segment_t* s = built(road);
    EXPECT_EQ(markings_double_t::counts, 1u);
    EXPECT_EQ(markings_double_t::builds, 1u);
    ASSERT_EQ(markings_double_t::vertices, s->vertex_data[ROAD_PIECE_MARKINGS]);
    EXPECT_EQ(markings_double_t::indices, s->index_data[ROAD_PIECE_MARKINGS]);
    // Vertices and indices each run in the order 3, 0, 1, 2, 5, 8, 4, 11.
    const uint32_t order[] = {ROAD_PIECE_SURFACE,      ROAD_PIECE_RIGHT_EDGE, ROAD_PIECE_LEFT_EDGE,
                              ROAD_PIECE_MEDIAN_EDGES, ROAD_PIECE_MEDIAN,     ROAD_PIECE_CURBS,
                              ROAD_PIECE_MARKINGS,     ROAD_PIECE_TRANSITION};
    // Compares neighbours in the list: eight pieces give seven pairs, where a piece must start
    // exactly where the one before it ends.
    for (unsigned k = 0; k + 1 < 8; ++k) {
        SCOPED_TRACE(order[k + 1]);
        EXPECT_EQ(s->vertex_data[order[k + 1]], s->vertex_data[order[k]] + s->vertex_counts[order[k]]);
        // Piece 3 wrote fewer indices than it holds room for: the transition took its first step.
        const uint32_t room = order[k] == ROAD_PIECE_SURFACE ? 12 * 3 : s->index_counts[order[k]];
        // The surface has room for 36 indices but counts only 24, since the 12 of its first step
        // went to the transition. Using the count here would place the next piece 12 indices too
        // early.
        EXPECT_EQ(s->index_data[order[k + 1]], s->index_data[order[k]] + room);
    }
    EXPECT_EQ(s->vertex_counts[ROAD_PIECE_MARKINGS], 8u);
    EXPECT_EQ(s->protos[ROAD_PIECE_MARKINGS]->material, material("b")->get_item()) << "the markings material";
    EXPECT_EQ(s->protos[ROAD_PIECE_MARKINGS]->params, scene_plain_set()) << "markings catch the head-lights";
}

TEST_F(road_builder_test_t, light_zones_choose_the_scene_sets_of_the_pieces)
{
    road_set_piece_builder(ROAD_PIECES_MARKINGS, &markings_double);
    server->road_looks[1].center_styles[0] = server->road_looks[1].center_styles[1] = 1;
    road_item_u* road = straight(0, 15, 1, ROAD_CITY);
    road->right.sidewalk = road->left.sidewalk = 0;
    segment_t* s = built(road);
    // Without a railing no light zone applies. The road's own pieces then take the unlit set, and
    // the markings differ by taking the plain one.
    for (uint32_t piece : {ROAD_PIECE_SURFACE, ROAD_PIECE_RIGHT_EDGE, ROAD_PIECE_LEFT_EDGE, ROAD_PIECE_MEDIAN_EDGES,
                           ROAD_PIECE_MEDIAN, ROAD_PIECE_CURBS})
        EXPECT_EQ(s->protos[piece]->params, scene_unlit_set()) << piece;
    EXPECT_EQ(s->protos[ROAD_PIECE_MARKINGS]->params, scene_plain_set());

    // The left railing's light zone 1: the first tunnel set everywhere (zone 2 the second).
    road->left.railing = 1;
    for (unsigned zone : {1u, 2u}) {
        road->left.railing = uint16_t(zone);
        s = built(road);
        // In a tunnel the markings lose their exception and take the tunnel set like the rest.
        // Pieces without a proto are skipped, as this road has no neighbour and so no transition.
        for (uint32_t piece = 0; piece < s->piece_count; ++piece) {
            if (s->protos[piece]) {
                EXPECT_EQ(s->protos[piece]->params, scene_tunnel_set(zone - 1)) << piece;
            }
        }
    }
}

// The transition mask's item and the mask coordinate record of a road's patch.
struct patch_t {
    c_item_t* mask = nullptr;
    // The start value 99 matches none of the records the tests expect, 0 to 2, so a road that has
    // no patch at all fails the comparison instead of passing as record 0.
    uintptr_t record = 99;
    std::string effect;
};

patch_t patch_of(const segment_t* s)
{
    patch_t p;
    if (!s->extra_proto)
        return p;
    // The second producer of the first vertex packet holds the number of the mask coordinate
    // record, which is read here as a plain integer.
    p.record = s->extra_proto->vpacket[0]->producer[1];
    // The tie stays in scope while the record is read. The mask pointer that leaves the function
    // is only compared with the world's transition list.
    resource_tie_t<material_u> tie = s->extra_proto->get_material();
    if (const material_t* record = tie ? tie->get_material() : nullptr) {
        p.mask = record->textures[1];
        p.effect = record->get_effect() ? record->get_effect()->get_rfx_name() : "";
    }
    return p;
}

TEST_F(road_builder_test_t, a_road_after_another_material_starts_with_a_blended_patch)
{
    road_item_u* before = straight(-30, 30, 0);
    road_item_u* road = add_road(before->nodes[1].get(), node({10, 0, 0}), 0, 0, 1);
    road->length = 10.0f;  // one step: the patch is the whole surface
    segment_t* s = built(road);
    ASSERT_NE(s->extra_proto, nullptr);
    // The patch is drawn through extra_proto, so the transition's place in the ordinary proto list
    // stays empty even though its vertices and indices are counted.
    EXPECT_EQ(s->protos[ROAD_PIECE_TRANSITION], nullptr);
    // The road's single step has moved to the patch, leaving the surface nothing to draw. Its
    // vertices remain and serve below as the reference for the patch.
    EXPECT_EQ(s->index_counts[ROAD_PIECE_SURFACE], 0u);
    ASSERT_EQ(s->vertex_counts[ROAD_PIECE_TRANSITION], 8u);
    ASSERT_EQ(s->index_counts[ROAD_PIECE_TRANSITION], 12u);
    const segment_vertex_t* patch = s->vertex_data[ROAD_PIECE_TRANSITION];
    const segment_vertex_t* surface = s->vertex_data[ROAD_PIECE_SURFACE];
    for (unsigned k = 0; k < 4; ++k) {
        // With one step a carriageway has four vertices, so patch and surface can be compared
        // number by number. On a longer road the left carriageway would start further on in the
        // surface.
        EXPECT_EQ(patch[k].position, surface[k].position);
        EXPECT_EQ(patch[4 + k].position, surface[4 + k].position);
        EXPECT_EQ(patch[4 + k].uv, surface[4 + k].uv);
    }
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (unsigned k = 0; k < 12; ++k)
        EXPECT_EQ(s->index_data[ROAD_PIECE_TRANSITION][k], indices[k]);
    EXPECT_EQ(s->extra_proto->params, scene_unlit_set());
    const patch_t p = patch_of(s);
    EXPECT_EQ(p.effect, "/effect/kivq/dif_spec/kiv.dif_spec.mask.dif_spec.rfx");
    EXPECT_EQ(p.record, 0u);

    // The same material after it: no patch.
    road->material = 0;
    EXPECT_EQ(built(road)->extra_proto, nullptr);
}

TEST_F(road_builder_test_t, transition_masks_alternate_by_item_index_and_records_follow_the_left_width)
{
    road_item_u* before = straight(-30, 30, 0);
    road_item_u* road = add_road(before->nodes[1].get(), node({30, 0, 0}), 0, 0, 1);
    road->length = 30.0f;
    // The columns are item index, own material, material of the road before, and expected mask.
    // Between materials 0 and 1 an odd index gives mask 1 and an even one mask 0. Where material 7
    // or 8 is on either side, these cases give mask 2, whether the index is 2, 3 or 4.
    const struct {
        uint32_t index;
        uint32_t material;
        uint32_t before_material;
        uint32_t mask;
    } masks[] = {{1, 1, 0, 1}, {2, 1, 0, 0}, {3, 1, 0, 1}, {2, 7, 0, 2}, {3, 1, 8, 2}, {4, 8, 7, 2}};
    for (const auto& c : masks) {
        SCOPED_TRACE(c.index);
        road->set_item_index(c.index);
        road->material = c.material;
        before->material = c.before_material;
        EXPECT_EQ(patch_of(built(road)).mask, server->road_transitions[c.mask].get());
    }
    road->material = 1;
    before->material = 0;
    // The record goes up at whole multiples of 5 m: 4.9 m still gives 0, 5.0 and 9.9 m give 1, and
    // 10 m gives 2.
    const struct {
        float width;
        uintptr_t record;
    } records[] = {{4.9f, 0}, {5.0f, 1}, {9.9f, 1}, {10.0f, 2}};
    for (const auto& c : records) {
        SCOPED_TRACE(c.width);
        // The width is changed in the look itself, not in the road, and the rebuild must pick it
        // up.
        server->road_looks[0].reals[0] = c.width;
        EXPECT_EQ(patch_of(built(road)).record, c.record);
    }
    // The table is indexed by record and then by patch vertex, 0 to 7, matching the eight vertices
    // of a patch.
    EXPECT_EQ(road_transition_mask_coords[0][1], vec2(0.5f, 1.0f));
    EXPECT_EQ(road_transition_mask_coords[2][7], vec2(2.0f, 0.0f));
}

TEST_F(road_builder_test_t, a_bounds_only_build_leaves_the_road_and_the_cache_alone)
{
    road_item_u* road = straight(0, 30);
    segment_t* s = built(road, true);
    EXPECT_EQ(s->owner.get(), nullptr);
    EXPECT_EQ(road->segment, nullptr);
    EXPECT_FALSE(world->segment_cache->is_pending(road));
    // The bounds can still be computed from this segment, even though it belongs to no road.
    EXPECT_TRUE(s->compute_bounds(road));
    EXPECT_NEAR(road->bounds.maximum[2], 6.0f, 1e-5f) << "the shoulder's edge and half a metre";
    EXPECT_NEAR(road->bounds.minimum[0], -0.5f, 1e-5f);

    // A full build into a segment of its own owns the segment and queues the road.
    segment_t* full = built(road);
    EXPECT_EQ(full->owner.get(), road);
    EXPECT_TRUE(world->segment_cache->is_pending(road));
    // Owning goes one way here: the segment names the road as its owner, but the road does not
    // adopt a segment that was built directly by the test.
    EXPECT_EQ(road->segment, nullptr);
}

TEST_F(road_builder_test_t, updating_the_bounds_puts_a_new_segment_in_the_old_ones_place)
{
    road_item_u* road = straight(0, 30);
    road->update_bounds();
    EXPECT_EQ(world->segment_pool.count(), 0u);
    EXPECT_NE(world->preview_segment, nullptr) << "without a segment the preview is built";
    EXPECT_NEAR(road->bounds.maximum[2], 6.0f, 1e-5f);

    road->update_visibility(false);
    segment_t* old = road->segment;
    ASSERT_NE(old, nullptr);
    // The address is kept as a number because update_bounds destroys the old segment, and its
    // pointer must not be used after that.
    const uintptr_t old_address = reinterpret_cast<uintptr_t>(old);
    road->nodes[1]->position = vec3(40, 0, 0);
    road->update_bounds();
    ASSERT_EQ(world->segment_pool.count(), 1u);
    EXPECT_EQ(world->segment_pool[0], road->segment);
    // The addresses are sure to differ only if the new segment is allocated while the old one
    // still exists; freed first, its memory could be handed out again.
    EXPECT_NE(reinterpret_cast<uintptr_t>(road->segment), old_address);
    EXPECT_EQ(road->segment->owner.get(), road);
    EXPECT_NEAR(road->length, 40.0f, 0.01f);
    EXPECT_NEAR(road->bounds.maximum[0], 40.5f, 0.01f);
    // Traffic heard of the old segment's end and of the new one.
    EXPECT_EQ(road_world()->built.size(), 2u);
    EXPECT_EQ(road_world()->released.size(), 1u);
}

TEST_F(road_builder_test_t, definitions_outside_their_lists_are_reported_once_per_road)
{
    road_item_u* road = straight(0, 30);
    // With three looks the valid numbers are 0 to 2, so 3 is the first one outside. A bad look
    // stops the build, whereas the bad materials below fall back to a default and the road is
    // still built.
    road->look = 3;
    segment_t* s = own_segment();
    EXPECT_FALSE(s->build_road(road, true));
    EXPECT_FALSE(s->build_road(road, true));
    EXPECT_EQ(messages.count_of("names road look 3, outside the 3 road looks: it is not built"), 1u)
        << messages.all();

    road->look = 0;
    road->material = 40;
    road->right.terrain_material = 5;
    s = built(road);
    built(road);
    EXPECT_EQ(s->protos[ROAD_PIECE_SURFACE]->material, material("a")->get_item()) << "the default material";
    EXPECT_EQ(messages.count_of("names road material 40, past the 9 definitions"), 1u) << messages.all();
    EXPECT_EQ(messages.count_of("names terrain material 5, past the 1 definitions"), 1u) << messages.all();
    // 0xFFFF names the default without a word.
    road->left.terrain_material = ROAD_NONE16;
    built(road);
    EXPECT_EQ(messages.count_of("terrain material 65535"), 0u);
}

TEST_F(road_builder_test_t, a_road_whose_curbs_would_pass_16_bit_indices_is_not_built)
{
    // 5,460 steps keep the curbs' 12 vertices a cross-section within 65,536; one more not.
    road_item_u* road = straight(0, 30, 1, ROAD_CITY);
    road->length = 5460.0f * 15.0f;
    // At 5,461 steps the curbs would need 12 * 5,462 = 65,544 vertices, over the limit. The length
    // of 5,459 * 15 m used next gives 5,460 steps and 65,532 vertices, which just fits.
    EXPECT_EQ(road->get_road_step_count(), 5461u) << "an exact multiple takes one step more";
    road->length = 5459.0f * 15.0f;
    segment_t* s = built(road, true);
    EXPECT_EQ(s->vertex_counts[ROAD_PIECE_CURBS], 12u * 5461u);
    road->length = 5461.0f * 15.0f;
    segment_t* refused = own_segment();
    EXPECT_FALSE(refused->build_road(road, true));
    // The second attempt is refused like the first, but adds no message.
    EXPECT_FALSE(refused->build_road(road, true));
    EXPECT_EQ(messages.count_of("too long for one segment"), 1u) << messages.all();
}

// The host's allocator, failing once asked to.
void* failing_alloc(size_t)
{
    return nullptr;
}

TEST_F(road_builder_test_t, a_block_that_cannot_be_had_fails_the_build_and_the_segment_goes_back)
{
    road_item_u* road = straight(0, 30);
    auto* const real = ::morva::mem_sys_alloc;
    ::morva::mem_sys_alloc = failing_alloc;
    // The failing allocator is in place for this one call only. The checks come after the real one
    // is back, since they may need memory themselves.
    road->update_visibility(false);
    ::morva::mem_sys_alloc = real;
    // A failed build leaves no trace: the road has no segment, the pool is empty and traffic was
    // not told of a new one.
    EXPECT_EQ(road->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count(), 0u);
    EXPECT_TRUE(road_world()->built.empty());
    EXPECT_TRUE(messages.has("No memory for the")) << messages.all();
}

// The group and height of the first shape a ray down at (x, z) meets.
struct hit_t {
    bool hit = false;
    uint32_t group = 0;
    float y = 0;
};

hit_t ray_down(base_ctrl_u& world, float x, float z)
{
    physics_ray_hit_t h{};
    hit_t out;
    // The ray starts at height 10 and is 20 m long, so it covers heights from 10 down to -10 and
    // reaches both the road at 0 and the sidewalk at 0.2.
    out.hit = world.physics_scene->ray_cast(21, vec3(x, 10, z), vec3(0, -1, 0), 20, &h);
    if (out.hit && h.shape) {
        out.group = h.shape->get_group();
        out.y = h.position.y;
    }
    return out;
}

TEST_F(road_builder_test_t, rays_down_meet_the_road_the_raised_sidewalk_and_the_median)
{
    // The physics world has to exist before the segments are created, because their collision
    // shapes are made by its scene.
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);
    ASSERT_GT(asphalt_group, 0);
    road_item_u* country = straight(0, 30);
    country->create_segment();
    ASSERT_NE(country->segment, nullptr);
    // The city road starts at x 100, well past the end of the country road at 30, so a ray can
    // meet only one of them.
    road_item_u* city = straight(100, 30, 1, ROAD_CITY);
    city->right.sidewalk = city->left.sidewalk = 0;
    city->create_segment();
    ASSERT_NE(city->segment, nullptr);
    EXPECT_EQ(city->segment->collision_shapes.count(), 2u) << "the road and sidewalks, and the median";

    // The z values fall inside the strips tested above: -5.2 is on the shoulder between 4.5 and
    // 5.5, 12 on the sidewalk between 10 and 18, -9.25 in the gutter between 9.0 and 9.5, and 0.2
    // on the median within 1 m of the centre.
    const struct {
        const char* what;
        float x, z;
        uint32_t group;
        float y;
    } cases[] = {
        {"country road", 10, 2, uint32_t(asphalt_group), 0.0f},
        {"country shoulder", 10, -5.2f, uint32_t(asphalt_group), 0.0f},
        {"city sidewalk", 110, 12, uint32_t(asphalt_group), 0.2f},
        {"city gutter", 110, -9.25f, uint32_t(asphalt_group), 0.0f},
        {"city road", 110, 4, uint32_t(asphalt_group), 0.0f},
        {"median", 110, 0.2f, uint32_t(grass_group), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const hit_t h = ray_down(*world.get(), c.x, c.z);
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.group, c.group);
        EXPECT_NEAR(h.y, c.y, 1e-3f);
    }
    EXPECT_FALSE(ray_down(*world.get(), 10, 7).hit) << "beyond the shoulder there is no terrain yet";
    EXPECT_EQ(asphalt_group, 13);
    EXPECT_EQ(grass_group, 16);
}

// A scene that makes no shapes.
class shapeless_scene_t : public physics_scene_ode_t {
public:
    // Only the making of shapes is replaced; the rest is inherited from the ODE scene.
    physics_shape_t* new_shape() override { return nullptr; }
};

TEST_F(road_builder_test_t, a_mesh_the_scene_makes_no_shape_for_is_left_out_with_a_message)
{
    world->setup_physics_world();
    physics_scene_t* real = world->physics_scene;
    shapeless_scene_t shapeless;
    shapeless.init(nullptr, 1.0f);
    // The local scene stands in only while the segment is created. The real one is put back before
    // the checks, so the world never keeps a pointer to an object that dies with this test.
    world->physics_scene = &shapeless;
    road_item_u* road = straight(0, 30);
    road->create_segment();
    world->physics_scene = real;
    ASSERT_NE(road->segment, nullptr);
    EXPECT_TRUE(road->segment->collision_shapes.is_empty());
    // The collision flag is set even though no shape was made, and the segment itself is kept.
    EXPECT_TRUE(road->segment->flags & SEG_COLLISION);
    EXPECT_TRUE(messages.has("A collision mesh of road item 0 is left out")) << messages.all();
}

}  // namespace
