// road markings tests: the line strips of piece 4 by look, their order, positions and texture bands; the crack decals' rows, placement, facing and atlas corners
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/management/item/road_item.h"
#include "game/segments/road_build.h"
#include "tests/game/segments/road_fixture.h"

using namespace morva;

namespace {

// Checks the vertices and indices that the line and crack builders write for straight roads. The
// fixture registers both builders for each test and removes them afterwards; a test then adjusts
// look 0, builds a road and compares the piece with expected numbers. The road's surface piece,
// built in the same segment, serves as the yardstick for texture V and for which way is up.
class road_markings_test_t : public road_fixture_t {
protected:
    void SetUp() override
    {
        road_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        road_set_piece_builder(ROAD_PIECES_MARKINGS, &road_markings_builder);
        road_set_piece_builder(ROAD_PIECES_CRACKS, &road_cracks_builder);
        server->crack_material = materials["b"];
    }
    void TearDown() override
    {
        road_set_piece_builder(ROAD_PIECES_MARKINGS, nullptr);
        road_set_piece_builder(ROAD_PIECES_CRACKS, nullptr);
        road_fixture_t::TearDown();
    }

    // Look 0 (4.5 m each way, no median) with these line settings.
    void set_lines(int32_t left_style, int32_t right_style, int32_t layout, int32_t edge_style, float offset = 0.1f)
    {
        // A reference into the server's list, so a change reaches the roads built afterwards and
        // stays until the next call. The offset goes to both sides alike.
        road_look_t& look = server->road_looks[0];
        look.center_styles[0] = left_style;
        look.center_styles[1] = right_style;
        look.ints[0] = layout;
        look.ints[1] = edge_style;
        look.reals[8] = look.reals[9] = offset;
    }

    // Holds only for a road with ROAD_CRACKS, whose cracks piece comes last, after the fixed ones.
    static uint32_t cracks_piece(const segment_t* s) { return s->piece_count - 1; }
};

// A strip as it should be: its side, its reach from the inner edge, the U of each pair's
// first and second vertex and V's speed.
struct strip_t {
    bool right;
    // Distances are positive on both sides, with a nearer the inner edge; the test puts the minus
    // sign on the left.
    float a, b;
    // The first vertex is the outer one on the right but the inner one on the left, so equal U
    // values on both sides mean a band mirrored about the centre.
    float u_first, u_second;
    // A factor on the surface's V: at 0.5 the line's texture runs half as fast along the road.
    float v_speed;
};

TEST_F(road_markings_test_t, each_look_lays_its_line_strips_in_order_with_their_bands)
{
    // In 256ths the bands run from 190 to 256, from 84 to 148 and from 0 to 68. Each pair is
    // listed high end first; a strip with U turned swaps the two.
    const float U1[2] = {1.0f, 0.7421875f}, U2[2] = {0.578125f, 0.328125f}, U3[2] = {0.265625f, 0.0f};
    const struct {
        const char* what;
        int32_t left_style, right_style, layout, edge_style;
        std::vector<strip_t> strips;
    } cases[] = {
        {"right centre line only", 0, 1, 0, 0, {{true, 0.1f, 0.3f, U1[0], U1[1], 1.0f}}},
        {"both centre lines",
         2,
         1,
         0,
         0,
         {{true, 0.1f, 0.3f, U1[0], U1[1], 1.0f}, {false, 0.1f, 0.26f, U2[0], U2[1], 0.5f}}},
        {"edge style 3 moves the left edge line in",
         0,
         0,
         0,
         3,
         {{true, 4.42f, 4.58f, U3[0], U3[1], 0.5f}, {false, 4.26f, 4.46f, U1[0], U1[1], 1.0f}}},
        {"layout 2: the outer lane lines first, the 4.5 m lines with U turned",
         0,
         0,
         2,
         0,
         {{true, 8.92f, 9.08f, U2[0], U2[1], 0.5f},
          {true, 4.42f, 4.58f, U2[1], U2[0], 0.5f},
          {false, 8.92f, 9.08f, U2[0], U2[1], 0.5f},
          {false, 4.42f, 4.58f, U2[1], U2[0], 0.5f}}},
        {"layout 3: style 3 band on the right, style 2 on the left, edge style 2",
         0,
         0,
         3,
         2,
         {{true, 8.92f, 9.08f, U2[0], U2[1], 0.5f},
          {false, 8.92f, 9.08f, U2[0], U2[1], 0.5f},
          {true, 4.42f, 4.58f, U3[0], U3[1], 0.5f},
          {false, 4.42f, 4.58f, U2[0], U2[1], 0.5f}}},
        {"a left centre line without a right one is left out", 2, 0, 0, 1,
         {{true, 4.42f, 4.58f, U3[0], U3[1], 0.5f}, {false, 4.42f, 4.58f, U3[0], U3[1], 0.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_lines(c.left_style, c.right_style, c.layout, c.edge_style);
        road_item_u* road = straight(0, 44);  // S = 3 along +x: the right side is +z
        const segment_t* s = built(road);
        // Three steps have four cross-sections of two vertices, so a strip takes 8 vertices and 18
        // indices; two strips make 16 and 36.
        const uint32_t S = 3, row = 2 * (S + 1);
        const uint32_t strips = uint32_t(c.strips.size());
        // Fatal, because the loops below read the arrays by these counts.
        ASSERT_EQ(s->vertex_counts[ROAD_PIECE_MARKINGS], strips * row) << "piece 4 holds what was written";
        ASSERT_EQ(s->index_counts[ROAD_PIECE_MARKINGS], strips * 6 * S);
        const segment_vertex_t* v = s->vertex_data[ROAD_PIECE_MARKINGS];
        const segment_vertex_t* surface = s->vertex_data[ROAD_PIECE_SURFACE];
        for (uint32_t k = 0; k < strips; ++k) {
            const strip_t& e = c.strips[k];
            SCOPED_TRACE(k);
            for (uint32_t i = 0; i <= S; ++i) {
                // Strips lie one after another: for strip 1 at cross-section 2 the pair starts at
                // vertex 8 + 4 = 12.
                const segment_vertex_t* pair = v + k * row + 2 * i;
                // The first vertex: the outer edge on the right, the inner edge on the left.
                EXPECT_NEAR(pair[0].position.z, e.right ? e.b : -e.a, 1e-4f);
                // On either side the first vertex has the larger z (b against a, or -a against
                // -b), so pairs run the same way across the road.
                EXPECT_NEAR(pair[1].position.z, e.right ? e.a : -e.b, 1e-4f);
                EXPECT_FLOAT_EQ(pair[0].uv.x, e.u_first);
                EXPECT_FLOAT_EQ(pair[1].uv.x, e.u_second);
                // The surface has two vertices to a cross-section as well, so 2 * i picks the same
                // place along the road.
                EXPECT_FLOAT_EQ(pair[0].uv.y, surface[2 * i].uv.y * e.v_speed);
                EXPECT_NEAR(pair[0].normal.y, 1.0f, 1e-5f);
                EXPECT_EQ(pair[0].colour >> 24, 0xFFu);
            }
            // Indices count from the start of the piece, not of the strip: strip 1 begins at index
            // 18, which must hold 8.
            EXPECT_EQ(s->index_data[ROAD_PIECE_MARKINGS][k * 6 * S], k * row);
        }
    }
    // A look with a left centre line and nothing else has no strip at all.
    set_lines(2, 0, 0, 0);
    const segment_t* none = built(straight(200, 44));
    EXPECT_EQ(none->vertex_counts[ROAD_PIECE_MARKINGS], 0u);
    // An empty piece gets no proto, so there is nothing to draw.
    EXPECT_EQ(none->protos[ROAD_PIECE_MARKINGS], nullptr);
    EXPECT_EQ(messages.count_of("Road markings are not built yet"), 0u);
}

TEST_F(road_markings_test_t, cracks_are_the_same_on_every_build_and_follow_the_item_index)
{
    road_item_u* road = straight(0, 145, 0, ROAD_CRACKS);  // S = 10: five rows
    // Copies the whole vertex data out, so that positions, normals, colours and texture corners
    // are compared at once. Five rows of two quads give 40 vertices.
    auto bytes = [&](const segment_t* s) {
        const uint32_t piece = cracks_piece(s);
        EXPECT_EQ(s->vertex_counts[piece], 8u * 5);
        const auto* first = reinterpret_cast<const uint8_t*>(s->vertex_data[piece]);
        return std::vector<uint8_t>(first, first + sizeof(segment_vertex_t) * s->vertex_counts[piece]);
    };
    const std::vector<uint8_t> one = bytes(built(road));
    EXPECT_EQ(bytes(built(road)), one);
    // Nothing but the index changes, so a difference in the bytes can only come from it.
    road->set_item_index(road->get_item_index() + 1);
    EXPECT_NE(bytes(built(road)), one);
    EXPECT_EQ(messages.count_of("Road cracks are not built yet"), 0u);
}

TEST_F(road_markings_test_t, crack_rows_start_at_the_first_or_an_odd_cross_section)
{
    // The rows expected for each step count, given as cross-section numbers. Short roads have
    // none, and the half-step flag changes both the step count and the spacing.
    const struct {
        float length;
        uint32_t flags;
        uint32_t steps;
        std::vector<uint32_t> rows;
    } cases[] = {
        {14.0f, 0, 1, {}},
        {70.0f, 0, 5, {1, 3}},
        {88.0f, 0, 6, {0, 2, 4}},
        {14.0f, ROAD_HALF_STEP, 3, {}},
        {19.0f, ROAD_HALF_STEP, 4, {0}},
        {34.0f, ROAD_HALF_STEP, 7, {3}},
    };
    // Roads stand 1000 m apart, and positions are measured from each one's own start.
    float x0 = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        road_item_u* road = straight(x0, c.length, 0, ROAD_CRACKS | c.flags);
        // The expected rows hold only for this step count, so a wrong one ends the test here.
        ASSERT_EQ(road->get_road_step_count(), c.steps);
        const segment_t* s = built(road);
        const uint32_t piece = cracks_piece(s);
        // The piece is added even when no row fits; it then has no vertices.
        ASSERT_EQ(s->piece_count, ROAD_FIXED_PIECES + 1u) << "the cracks piece follows";
        ASSERT_EQ(s->vertex_counts[piece], 8u * c.rows.size());
        // The shift as a share of the road's length. For 70 m and 5 steps it is 0.07, so row 1
        // starts at 0.2, 0.27 or 0.34 of the road, which is 14, 18.9 or 23.8 m.
        const float o = ((c.flags & ROAD_HALF_STEP) ? 0.1f : 0.35f) / float(c.steps);
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (uint32_t side = 0; side < 2; ++side) {
                // The quad's front edge lies at k / S, k / S + o or k / S + 2o of the road.
                const float t = (s->vertex_data[piece][8 * r + 4 * side].position.x - x0) / c.length;
                const float k = float(c.rows[r]) / float(c.steps);
                EXPECT_GE(t, k - 1e-4f) << r;
                EXPECT_LE(t, k + 2 * o + 1e-4f) << r;
            }
        x0 += 1000.0f;
    }
}

TEST_F(road_markings_test_t, cracks_face_up_on_both_sides_with_the_atlas_corners_turned_four_ways)
{
    // A 3 m carriageway: the cracks overhang towards the centre.
    server->road_looks[0].reals[0] = server->road_looks[0].reals[1] = 3.0f;
    // Forty quads give each rotation and image room to turn up. The cracks depend on the item
    // index and not on chance, so the outcome is the same on every run.
    const segment_t* s = built(straight(0, 595, 0, ROAD_CRACKS));  // S = 40: 20 rows
    const uint32_t piece = cracks_piece(s);
    const segment_vertex_t* v = s->vertex_data[piece];
    const uint16_t* ix = s->index_data[piece];
    ASSERT_EQ(s->index_counts[piece], 12u * 20);
    // The facing of the road's own strips, which face up.
    const segment_vertex_t* surface = s->vertex_data[ROAD_PIECE_SURFACE];
    const uint16_t* sx = s->index_data[ROAD_PIECE_SURFACE];
    // The y part of the cross product of two edges; its sign tells whether the triangle faces up
    // or down for its winding.
    auto facing = [](const segment_vertex_t* base, const uint16_t* t) {
        return cross(base[t[1]].position - base[t[0]].position, base[t[2]].position - base[t[0]].position).y;
    };
    // Taken from the surface's first triangle, so the test needs no winding rule of its own: two
    // facings agree when their product is positive. Zero would make that comparison meaningless,
    // hence the check.
    const float up = facing(surface, sx);
    ASSERT_NE(up, 0.0f);

    // Each row gives the corner codes of a quad's four vertices, where a code is 2 for the high U
    // plus 1 for the high V. In the second row, vertex 0 has low U and high V, code 1.
    const unsigned rotations[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    std::set<unsigned> seen_rotations, seen_images;
    bool overhang = false;
    for (uint32_t q = 0; q < 40; ++q) {
        SCOPED_TRACE(q);
        // Quads alternate, right then left, within each row.
        const bool right = q % 2 == 0;
        for (uint32_t tri = 0; tri < 2; ++tri)
            EXPECT_GT(facing(v, ix + 6 * q + 3 * tri) * up, 0.0f) << "faces up like the road";
        const segment_vertex_t* quad = v + 4 * q;
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(quad[k].normal.y, 1.0f, 1e-5f);
        // The lateral start lies at or inside the inner edge (0), never beyond 3 - 4 m.
        const float lateral = right ? quad[0].position.z : -quad[0].position.z;
        // The bounds come from a crack of up to 4 m on a 3 m carriageway: it may start as far as 1
        // m across the inner edge, but not outside it.
        EXPECT_LE(lateral, 1e-4f);
        EXPECT_GE(lateral, -1.0f - 1e-4f);
        overhang = overhang || lateral < -1e-3f;
        // Texture corners: one image of the 2 x 2 atlas in one of the four rotations.
        const float ua = std::min(std::min(quad[0].uv.x, quad[1].uv.x), quad[2].uv.x);
        const float va = std::min(std::min(quad[0].uv.y, quad[1].uv.y), quad[2].uv.y);
        unsigned corner[4];
        for (uint32_t k = 0; k < 4; ++k)
            corner[k] = (quad[k].uv.x > ua ? 2u : 0u) + (quad[k].uv.y > va ? 1u : 0u);
        // Stays -1 when no row matches, which fails the check below.
        int rotation = -1;
        for (int r = 0; r < 4; ++r)
            if (std::equal(corner, corner + 4, rotations[r]))
                rotation = r;
        EXPECT_GE(rotation, 0) << corner[0] << corner[1] << corner[2] << corner[3];
        seen_rotations.insert(unsigned(rotation));
        // The low corner names the image: U 0.5 and V 0 give 1, U 0.5 and V 0.5 give 3.
        seen_images.insert(unsigned(ua * 2) + 2 * unsigned(va * 2));
    }
    EXPECT_TRUE(overhang) << "a crack wider than its carriageway starts left of the inner edge";
    // Without these two counts the test would also pass if each quad used the same rotation and
    // image.
    EXPECT_EQ(seen_rotations.size(), 4u);
    EXPECT_EQ(seen_images.size(), 4u);
}

}  // namespace
