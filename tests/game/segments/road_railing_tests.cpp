// road railing tests: the railing model's weights, parts and caps, sections bent between cross-sections, mirroring, light zones and terrain-only roads
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/management/item/node_item.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/scene/scene.h"
#include "game/segments/road_build.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/prefab_fixture.h"

using namespace morva;

namespace {

// A guard rail 1 m right of its axis, 1 m high: the 15 m set without "startcol15m", the
// start cap (0.3 m thick) a little shorter than its step (its ends snap to the
// cross-sections), the end cap 0.4 m thick, and a 5 m set of its own.
const char* const RAIL_MODEL =
    "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
    "part center15m\npiece box 0.2 1 15 at 1 0.5 7.5 slot 0\n"
    "part start15m\npiece box 0.3 1 14.98 at 1 0.5 7.5 slot 0\n"
    "part end15m\npiece box 0.4 1 15 at 1 0.5 7.5 slot 0\n"
    "part centercol15m\npiece box 0.2 1 15 at 1 0.5 7.5 slot 0\n"
    "part endcol15m\npiece box 0.2 1 15 at 1 0.5 7.5 slot 0\n"
    "part center5m\npiece box 0.2 1 5 at 1 0.5 2.5 slot 0\n"
    "part start5m\npiece box 0.2 1 5 at 1 0.5 2.5 slot 0\n"
    "part end5m\npiece box 0.2 1 5 at 1 0.5 2.5 slot 0\n";
constexpr uint32_t BOX_VERTICES = 24, BOX_INDICES = 36;
// Pieces in source order: center15m 0, start15m 1, end15m 2, centercol15m 3, endcol15m 4,
// center5m 5, start5m 6, end5m 7.

class road_railing_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_model(0, "rail", RAIL_MODEL);
        // Railings 0, 1, 2 with light zones 0, 1, 2, all the guard rail.
        for (unsigned i = 0; i < 3; ++i)
            server->railings[i].model = obtain_model_desc(string("/model/rail.zmd"));
        road_set_piece_builder(ROAD_PIECES_RAILINGS, &road_railings_builder);
    }

    road_item_u* railed(float x0, float length, uint32_t flags = 0, uint16_t right = 0, uint16_t left = ROAD_NONE16)
    {
        road_item_u* road = straight(x0, length, 0, flags);
        road->right.railing = right;
        road->left.railing = left;
        return road;
    }
    model_template_u* rail_template() const { return static_cast<model_template_u*>(server->railings[0].unit.get()); }
};

TEST_F(road_railing_test_t, weights_snap_to_the_sections_and_the_template_is_made_once)
{
    railing_def_t& def = server->railings[0];
    ASSERT_TRUE(railing_prepare(def)) << messages.all();
    model_template_u* model = rail_template();
    ASSERT_NE(model, nullptr);
    const float* weights = static_cast<const float*>(def.block.get());
    ASSERT_NE(weights, nullptr);
    // The start cap (piece 1) reaches z = 0.01 and 14.99 on the middle part's 0 .. 15 m.
    const float* start = weights + BOX_VERTICES;
    const vec3* z = model->get_positions(1);
    for (uint32_t v = 0; v < BOX_VERTICES; ++v)
        EXPECT_EQ(start[v], z[v].z > 7.5f ? 1.0f : 0.0f) << v;
    // The 5 m set takes its own middle part's range.
    const float* five = weights + 6 * BOX_VERTICES;
    for (uint32_t v = 0; v < BOX_VERTICES; ++v)
        EXPECT_TRUE(five[v] == 0.0f || five[v] == 1.0f) << v;

    built(railed(0, 44));  // S = 3
    built(railed(100, 44));
    EXPECT_EQ(rail_template(), model) << "a later build keeps the template";
    EXPECT_EQ(messages.count_of("Road railings are not built yet"), 0u);
}

TEST_F(road_railing_test_t, caps_close_the_railing_where_the_neighbour_does_not_go_on)
{
    // S = 2 alone: a start cap and an end cap, no middle.
    const segment_t* two = built(railed(0, 29));
    EXPECT_EQ(two->vertex_counts[ROAD_PIECE_RAILING_RIGHT], 2 * BOX_VERTICES);
    EXPECT_EQ(two->index_counts[ROAD_PIECE_RAILING_RIGHT], 2 * BOX_INDICES);
    // Without "startcol15m" the start cap's collision is piece 0.
    EXPECT_EQ(two->vertex_counts[ROAD_PIECE_RAILING_COLLISION_RIGHT], 2 * BOX_VERTICES);
    EXPECT_EQ(two->vertex_counts[ROAD_PIECE_RAILING_LEFT], 0u);

    const struct {
        int16_t offset_b;
        uint32_t flags_b;
        bool caps_at_joint;
    } cases[] = {{0, 0, false}, {50, 0, true}, {0, ROAD_INVERT_RAILING_RIGHT, true}};
    float x = 1000.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset_b);
        road_item_u* a = railed(x, 44);
        road_item_u* b = add_road(a->get_node(1), node({x + 88, 0, 0}), 0, c.flags_b);
        b->length = 44.0f;
        b->right.railing = 0;
        b->right.railing_offset = c.offset_b;
        const segment_t* sa = built(a);
        const segment_t* sb = built(b);
        // Three steps: both caps and a middle, or without the joint's cap three sections
        // of which the joint's is a middle (the end cap part is wider: 24 vertices alike).
        const uint32_t a_end = sa->index_counts[ROAD_PIECE_RAILING_RIGHT];
        EXPECT_EQ(a_end, 3 * BOX_INDICES);
        // The end cap is 0.4 m thick: its outer face lies 1.2 m out, a middle's 1.1 m.
        float a_far = 0.0f;
        for (uint32_t v = 2 * BOX_VERTICES; v < 3 * BOX_VERTICES; ++v)
            a_far = std::max(a_far, std::fabs(sa->vertex_data[ROAD_PIECE_RAILING_RIGHT][v].position.z));
        EXPECT_NEAR(a_far, c.caps_at_joint ? 1.2f : 1.1f, 1e-3f) << "a's last section";
        EXPECT_EQ(sb->vertex_counts[ROAD_PIECE_RAILING_RIGHT], 3 * BOX_VERTICES);
        // b's first section: the 0.3 m start cap reaches 1.15 m out (less b's own offset).
        float b_far = 0.0f;
        for (uint32_t v = 0; v < BOX_VERTICES; ++v)
            b_far = std::max(b_far, std::fabs(sb->vertex_data[ROAD_PIECE_RAILING_RIGHT][v].position.z));
        const float b_offset = float(c.offset_b) * 0.01f;
        const bool b_mirrored = !(c.flags_b & ROAD_INVERT_RAILING_RIGHT);
        const float b_centre = b_mirrored ? b_offset + 1.0f : std::fabs(b_offset - 1.0f);
        EXPECT_NEAR(b_far, b_centre + (c.caps_at_joint ? 0.15f : 0.1f), 1e-3f) << "b's first section";
        x += 1000.0f;
    }
}

TEST_F(road_railing_test_t, sections_bend_between_cross_sections_mirrored_by_side_and_flag)
{
    const model_template_u* model = nullptr;
    const struct {
        const char* what;
        bool left;
        uint32_t flags;
        bool mirrored;
    } cases[] = {
        {"right without the flag", false, 0, true},
        {"right with the flag", false, ROAD_INVERT_RAILING_RIGHT, false},
        {"left without the flag", true, 0, false},
        {"left with the flag", true, ROAD_INVERT_RAILING_LEFT, true},
    };
    float x = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        road_item_u* road = railed(x, 59, c.flags, c.left ? ROAD_NONE16 : 0, c.left ? 0 : ROAD_NONE16);  // S = 4
        const segment_t* s = built(road);
        model = rail_template();
        ASSERT_NE(model, nullptr);
        const uint32_t visual = c.left ? ROAD_PIECE_RAILING_LEFT : ROAD_PIECE_RAILING_RIGHT;
        const uint32_t collision = c.left ? ROAD_PIECE_RAILING_COLLISION_LEFT : ROAD_PIECE_RAILING_COLLISION_RIGHT;
        ASSERT_EQ(s->index_counts[visual], 4 * BOX_INDICES);
        // The middle section (step 2) from the model's triangles.
        const uint16_t* tri = model->get_indices(0);
        const uint16_t* vis = s->index_data[visual] + BOX_INDICES;
        const uint16_t* col = s->index_data[collision] + BOX_INDICES;
        for (uint32_t k = 0; k < BOX_INDICES; k += 3) {
            const uint32_t a = tri[k] + BOX_VERTICES, b = tri[k + 1] + BOX_VERTICES, cc = tri[k + 2] + BOX_VERTICES;
            const uint32_t turned[3] = {a, cc, b}, kept[3] = {a, b, cc};
            const uint32_t* want_visual = c.mirrored ? turned : kept;
            const uint32_t* want_collision = c.mirrored ? kept : turned;
            for (unsigned j = 0; j < 3; ++j) {
                EXPECT_EQ(vis[k + j], want_visual[j]) << k;
                EXPECT_EQ(col[k + j], want_collision[j]) << k;
            }
        }
        // The model's x (1 m) goes outwards when mirrored on the right or on the left with
        // the flag, inwards otherwise; the rail stands on the road, 0 .. 1 m up.
        const segment_vertex_t* v = s->vertex_data[visual] + BOX_VERTICES;
        float lateral = 0.0f;
        for (uint32_t k = 0; k < BOX_VERTICES; ++k)
            lateral += v[k].position.z / float(BOX_VERTICES);
        const float outward = c.left ? -lateral : lateral;
        EXPECT_NEAR(outward, c.mirrored == !c.left ? 1.0f : -1.0f, 1e-3f);
        // Each middle vertex at w = 1 lies on cross-section 2, and the next section's w = 0
        // vertex at the same height and lateral place on the same point.
        const float section2 = x + 59.0f * 2.0f / 4.0f;
        for (uint32_t k = 0; k < BOX_VERTICES; ++k) {
            if (model->get_positions(0)[k].z < 7.5f)
                continue;
            EXPECT_NEAR(v[k].position.x, section2, 1e-3f);
            bool shared = false;
            for (uint32_t j = 0; j < BOX_VERTICES; ++j)
                shared = shared || (v[BOX_VERTICES + j].position - v[k].position).length() < 1e-4f;
            EXPECT_TRUE(shared) << k;
        }
        x += 500.0f;
    }
}

TEST_F(road_railing_test_t, short_roads_zones_bad_indices_and_terrain_only_roads)
{
    // S = 1: no railing at all.
    const segment_t* one = built(railed(0, 14));
    EXPECT_EQ(one->vertex_counts[ROAD_PIECE_RAILING_RIGHT], 0u);
    EXPECT_EQ(one->vertex_counts[ROAD_PIECE_RAILING_COLLISION_RIGHT], 0u);

    // "Half road step" picks the 5 m parts: four steps of 5 m, the caps of the 5 m set.
    const segment_t* half = built(railed(100, 19, ROAD_HALF_STEP));
    ASSERT_EQ(half->vertex_counts[ROAD_PIECE_RAILING_RIGHT], 4 * BOX_VERTICES);
    float longest = 0.0f;
    for (uint32_t k = 0; k < BOX_VERTICES; ++k)
        longest = std::max(longest, half->vertex_data[ROAD_PIECE_RAILING_RIGHT][k].position.x - 100.0f);
    EXPECT_NEAR(longest, 19.0f / 4.0f, 1e-3f) << "the first section spans one 5 m step";

    // Light zone 1 (railing 1) puts the railing pieces in the first tunnel set.
    const segment_t* tunnel = built(railed(200, 44, 0, 1));
    ASSERT_NE(tunnel->protos[ROAD_PIECE_RAILING_RIGHT], nullptr);
    EXPECT_EQ(tunnel->protos[ROAD_PIECE_RAILING_RIGHT]->params, scene_tunnel_set(0));
    const segment_t* both = built(railed(250, 44, 0, 1, 1));
    ASSERT_NE(both->protos[ROAD_PIECE_RAILING_LEFT], nullptr);
    EXPECT_EQ(both->protos[ROAD_PIECE_RAILING_LEFT]->params, scene_tunnel_set(0));
    EXPECT_EQ(tunnel->protos[ROAD_PIECE_RAILING_COLLISION_RIGHT], nullptr) << "collision is never drawn";

    // A railing past the list: none on that side, said once per road.
    road_item_u* bad = railed(300, 44, 0, 7);
    EXPECT_EQ(built(bad)->vertex_counts[ROAD_PIECE_RAILING_RIGHT], 0u);
    built(bad);
    EXPECT_EQ(messages.count_of("names railing 7"), 1u) << messages.all();

    // A terrain-only road with a right railing (its left ignored) fills pieces 6 and 9 only.
    road_item_u* terrain = railed(400, 30, ROAD_TERRAIN | 0xA, 0, 0);
    terrain->right.quad_count = 2;
    segment_t* s = own_segment();
    ASSERT_TRUE(s->build_terrain_road(terrain, false)) << messages.all();
    for (uint32_t piece = 0; piece < ROAD_PIECE_TERRAIN; ++piece)
        EXPECT_EQ(s->vertex_counts[piece] > 0,
                  piece == ROAD_PIECE_RAILING_RIGHT || piece == ROAD_PIECE_RAILING_COLLISION_RIGHT)
            << piece;
}

TEST_F(road_railing_test_t, a_railing_past_sixteen_bit_indices_is_left_out_and_terrain_roads_stop_at_the_step_limit)
{
    // Terrain-only roads of 4 m quads: 2,730 steps of 24-vertex sections fill 65,520
    // vertices of piece 6, 2,731 would take 65,544.
    struct case_t {
        uint32_t steps;
        bool railing;
    } const cases[] = {{2730, true}, {2731, false}};
    float x = 0.0f;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.steps);
        road_item_u* road = railed(x, 4.0f * float(c.steps) - 1.0f, ROAD_TERRAIN | 0xA, 0);
        road->right.quad_count = 1;
        x += 30000.0f;
        ASSERT_EQ(road->get_quad_step_count(), c.steps);
        segment_t* s = own_segment();
        ASSERT_TRUE(s->build_terrain_road(road, false)) << messages.all();
        const uint32_t vertices = s->vertex_counts[ROAD_PIECE_RAILING_RIGHT];
        EXPECT_EQ(vertices, c.railing ? c.steps * BOX_VERTICES : 0u);
        EXPECT_EQ(s->vertex_counts[ROAD_PIECE_RAILING_COLLISION_RIGHT], c.railing ? c.steps * BOX_VERTICES : 0u);
        // Every section's triangles use its own vertices: the last ones reach the end.
        for (const uint32_t piece : {ROAD_PIECE_RAILING_RIGHT, ROAD_PIECE_RAILING_COLLISION_RIGHT}) {
            uint32_t highest = 0;
            for (uint32_t k = 0; k < s->index_counts[piece]; ++k)
                highest = std::max<uint32_t>(highest, s->index_data[piece][k]);
            if (s->index_counts[piece]) {
                EXPECT_EQ(highest, s->vertex_counts[piece] - 1) << piece;
                const uint32_t last = s->index_counts[piece] - BOX_INDICES;
                for (uint32_t k = last; k < s->index_counts[piece]; ++k)
                    EXPECT_GE(s->index_data[piece][k], s->vertex_counts[piece] - BOX_VERTICES) << piece << " " << k;
            }
        }
        EXPECT_EQ(messages.count_of("more than one piece holds (65536): no railing is built there"), c.railing ? 0u : 1u)
            << messages.all();
        EXPECT_GT(s->vertex_counts[ROAD_PIECE_TERRAIN], 0u) << "the road itself is built";
    }
    // Past the builder's step limit (5,460 steps) a terrain road is not built at all.
    road_item_u* longest = railed(100000.0f, 4.0f * 5461.0f - 1.0f, ROAD_TERRAIN | 0xA, 0);
    longest->right.quad_count = 1;
    ASSERT_EQ(longest->get_quad_step_count(), 5461u);
    EXPECT_FALSE(own_segment()->build_terrain_road(longest, false));
    EXPECT_TRUE(messages.has("is 21843 m long, too long for one segment: it is not built.")) << messages.all();
}

}  // namespace
