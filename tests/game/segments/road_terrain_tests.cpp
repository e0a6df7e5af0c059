// road terrain tests: stamps and their record, terrain and stamp pieces, seams, terrain rows, vegetation and terrain-only roads
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "game/render/debug_lines.h"
#include "game/segments/road_terrain.h"
#include "game/segments/segment_material.h"
#include "game/segments/terrain_strip.h"
#include "host_api/host_api_binder.h"
#include "tests/game/segments/road_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// Builds road segments from small hand-made roads and checks their terrain down to single
// vertices, indices and colours. SetUp hooks in the terrain builder and fills the server's lists
// with round numbers that the expected values are worked out from. A test sets a road's sides,
// flags and stamps first, then calls build_own, because the build reads them, and then looks into
// the segment it returns. Grid vertices lie row by row along the road, quads + 1 to a row, the
// right side's rows before the left side's. The builder hook and the noise and scatter tables
// outlive a test, so whoever sets them up takes them down again.
class road_terrain_test_t : public road_fixture_t {
protected:
    // A fatal assertion in the base SetUp returns only from that function, so the failure is asked
    // for here before usystem and server are used.
    void SetUp() override
    {
        road_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // Stamps are made through usystem from their descriptor, in add_stamp and when a saved
        // road is loaded, so the class is registered before any test body runs.
        ASSERT_TRUE(usystem->get_bank().register_class(stamp_item_u::unit_descriptor));
        road_set_piece_builder(ROAD_PIECES_TERRAIN, &road_terrain_builder);
        // Terrain material 1 ("gravel") for stamps.
        ASSERT_TRUE(server->terrain_materials.append(materials["asphalt2"]));
        // Profile 0: 4 m steps, heights j / 2; profile 1: 2 m steps, heights j.
        ASSERT_TRUE(server->terrain_profiles.resize(2));
        // Height and step differ by a factor of two between the profiles, so a row shows which one
        // it was built from: point 2 lies 1 m up and 8 m out in profile 0, 2 m up and 4 m out in
        // profile 1.
        for (uint32_t j = 0; j < TERRAIN_PROFILE_POINTS; ++j) {
            server->terrain_profiles[0].steps[j] = 4.0f;
            server->terrain_profiles[0].heights[j] = 0.5f * float(j);
            server->terrain_profiles[1].steps[j] = 2.0f;
            server->terrain_profiles[1].heights[j] = float(j);
        }
        // Stamps 0 to 3: 1 x 1 templates of masks 15, 0b1100, 0b0011, 0b1000; stamp 4 a
        // 3 x 2 template all covered.
        const uint32_t masks[] = {15, 0xC, 0x3, 0x8};
        // Five templates make 5 the first index outside the list, which the test of a bad template
        // relies on.
        ASSERT_TRUE(server->stamps.resize(5));
        for (unsigned i = 0; i < 4; ++i)
            set_template(i, 1, 1, {masks[i]});
        set_template(4, 3, 2, {15, 15, 15, 15, 15, 15});
        // Vegetation scheme 0: two models, 0 to 1000 m, spacing 4, darkening; scheme 1
        // without models.
        ASSERT_TRUE(server->vegetation_schemes.resize(2));
        vegetation_scheme_t& scheme = server->vegetation_schemes[0];
        ASSERT_TRUE(scheme.model_indices.append(7u));
        ASSERT_TRUE(scheme.model_indices.append(8u));
        scheme.reals[0] = 0.0f;
        scheme.reals[1] = 1000.0f;
        scheme.reals[2] = 4.0f;
        scheme.flags = 0x2;
    }
    // TearDown also runs after a SetUp that failed, so world may still be null here. The hook is
    // cleared before the base class takes down what the builder works with.
    void TearDown() override
    {
        // The roads' segments are the fixture's own, not the pool's.
        for (unsigned i = 0; world && i < world->items.count(); ++i)
            if (road_item_u* road = as_road(world->items.get(i)))
                road->segment = nullptr;
        road_set_piece_builder(ROAD_PIECES_TERRAIN, nullptr);
        road_fixture_t::TearDown();
    }

    // Replaces one template's cells with a copy of the list, in a block from mem_sys_alloc that
    // def.cells takes over. Nothing compares the list's length with width * height, so the caller
    // must pass exactly that many. A cell is a mask of four corner bits, 15 covering the whole
    // quad.
    void set_template(unsigned index, uint32_t width, uint32_t height, std::initializer_list<uint32_t> cells)
    {
        stamp_def_t& def = server->stamps[index];
        auto* values = static_cast<uint32_t*>(mem_sys_alloc(sizeof(uint32_t) * cells.size()));
        std::memcpy(values, cells.begin(), sizeof(uint32_t) * cells.size());
        def.width = width;
        def.height = height;
        def.cells.reset(values);
    }

    // Appends a stamp to the road. The order of calls matters, since a later stamp on the same
    // quad takes it over. The lateral number counts quads from 1 outwards, positive on the right
    // side and negative on the left; 0 names no quad.
    stamp_item_u* add_stamp(road_item_u* road, int32_t shader, int32_t templ, uint32_t step, int32_t lateral)
    {
        auto* stamp = static_cast<stamp_item_u*>(usystem->create_unit(stamp_item_u::unit_descriptor));
        EXPECT_NE(stamp, nullptr);
        stamp->shader = shader;
        stamp->template_index = templ;
        stamp->step = step;
        stamp->lateral = lateral;
        EXPECT_TRUE(road->stamps.resize(road->stamps.count() + 1));
        road->stamps.last() = stamp;
        return stamp;
    }

    // A straight 30 m road (S = 3) with the given quads on each side, the pool segment
    // its own.
    road_item_u* terrain_road(uint16_t right_quads, uint16_t left_quads, float length = 30.0f, float x0 = 0.0f)
    {
        road_item_u* road = straight(x0, length);
        road->right.quad_count = right_quads;
        road->left.quad_count = left_quads;
        // The bits are added to what straight() set. A test that needs noise has to overwrite the
        // flags afterwards or start from straight() itself.
        road->flags |= 0xA;  // no noise on either side
        return road;
    }

    // Gives the road another segment on each call and builds into it, by the terrain-only path or
    // the normal one as the road's flags say. After a rebuild road->segment is the new one, while
    // pointers taken from an earlier result still show the earlier build. A failed build is
    // reported with the collected messages, but the segment is returned all the same.
    segment_t* build_own(road_item_u* road)
    {
        segment_t* segment = own_segment();
        road->segment = segment;
        EXPECT_TRUE(road->is_terrain_only() ? segment->build_terrain_road(road, false)
                                            : segment->build_road(road, false))
            << messages.all();
        return segment;
    }

    // Counts from the first terrain piece to the end, so a road with one ground material and no
    // stamps gives 1.
    static uint32_t terrain_pieces(const segment_t* s) { return s->piece_count - ROAD_PIECE_TERRAIN; }
};

// The bytes written are compared with plain int32 arrays, which pins the order of the fields as
// well as their values. The second half takes two stamps through a whole road's save and load.
TEST_F(road_terrain_test_t, a_stamp_record_holds_shader_template_step_and_lateral_and_roads_keep_their_stamps)
{
    auto* stamp = static_cast<stamp_item_u*>(usystem->create_unit(stamp_item_u::unit_descriptor));
    ASSERT_NE(stamp, nullptr);
    fs_test::mem_file_t fresh("");
    ASSERT_TRUE(stamp->save(fresh));
    const int32_t expected[4] = {-1, -1, 0, 0};
    ASSERT_EQ(fresh.data.size(), STAMP_RECORD_SIZE);
    EXPECT_EQ(std::memcmp(fresh.data.data(), expected, 16), 0);
    stamp->shader = 3;
    stamp->template_index = 5;
    stamp->step = 6;
    stamp->lateral = -2;
    fs_test::mem_file_t out("");
    ASSERT_TRUE(stamp->save(out));
    const int32_t ordered[4] = {3, 5, 6, -2};
    EXPECT_EQ(std::memcmp(out.data.data(), ordered, 16), 0);
    unit_base_t* copy = stamp->clone();
    ASSERT_NE(as_stamp(copy), nullptr);
    EXPECT_EQ(as_stamp(copy)->template_index, 5);
    EXPECT_EQ(as_stamp(copy)->lateral, -2);
    // No road holds these two units, so the test destroys them itself.
    unit_base_t::destroy_unowned(copy);
    unit_base_t::destroy_unowned(stamp);

    road_item_u* road = terrain_road(4, 4);
    add_stamp(road, 1, 0, 2, 3);
    add_stamp(road, 0, 4, 1, -1);
    fs_test::mem_file_t saved("");
    ASSERT_TRUE(road->save(saved)) << messages.all();
    // The target starts with no quads and no stamps, so what is found in it afterwards came out of
    // the saved data.
    road_item_u* back = terrain_road(0, 0);
    // load is handed the data from behind the first four bytes that save wrote.
    fs_test::mem_file_t in(saved.data.substr(4));
    ASSERT_TRUE(back->load(in, 0)) << messages.all();
    ASSERT_EQ(back->stamps.count(), 2u);
    const stamp_item_u* second = as_stamp(back->stamps.get(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->template_index, 4);
    EXPECT_EQ(second->lateral, -1);
    EXPECT_EQ(second->step, 1u);
    // Saving the loaded road must give the same bytes again, which also covers the fields not
    // looked at one by one above.
    fs_test::mem_file_t again("");
    ASSERT_TRUE(back->save(again));
    EXPECT_EQ(again.data, saved.data);
}

TEST_F(road_terrain_test_t, the_stamp_outline_follows_the_quad_it_names_and_nothing_else)
{
    road_item_u* road = terrain_road(3, 2);
    segment_t* s = build_own(road);
    // With 3 right quads a row has n0 = 4 vertices, and S + 1 = 4 rows make 16, so the left side's
    // first vertex is at base = 16 with rows of n1 = 3.
    const uint32_t S = 3, n0 = 4, n1 = 3, base = n0 * (S + 1);
    const segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
    stamp_item_u* stamp = add_stamp(road, 1, 0, S - 1, 2);
    vec3 c[4];
    ASSERT_TRUE(stamp->quad_corners(*road, c));
    // Step 2 and lateral 2 give v = 2 * 4 + 1 = 9: lateral counts from 1, the vertex columns from
    // 0. The corners go round the quad as 9, 13, 14, 10, each lifted 0.2 m above the ground.
    const uint32_t v = (S - 1) * n0 + 1;
    EXPECT_EQ(c[0], grid[v].position + vec3(0, 0.2f, 0));
    EXPECT_EQ(c[1], grid[v + n0].position + vec3(0, 0.2f, 0));
    EXPECT_EQ(c[2], grid[v + n0 + 1].position + vec3(0, 0.2f, 0));
    EXPECT_EQ(c[3], grid[v + 1].position + vec3(0, 0.2f, 0));
    // The editor draws that outline: four lines in the stamp's colour, corner to corner.
    ASSERT_TRUE(debug_lines_create());
    ASSERT_TRUE(stamp->draw_quad(*road));
    std::vector<std::pair<vec3, vec3>> lines;
    for (const debug_line_block_t* block = debug_lines_get()->get_first(); block; block = block->next) {
        ASSERT_EQ(block->count, 2u);
        EXPECT_EQ(block->colour, 0xFF2010FFu);
        const vec3* points = const_cast<debug_line_block_t*>(block)->points();
        lines.push_back({points[0], points[1]});
    }
    ASSERT_EQ(lines.size(), 4u);
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[k].first, c[k]) << k;
        EXPECT_EQ(lines[k].second, c[(k + 1) % 4]) << k;
    }
    // Empties the list, so that the check after the refused draw sees only what that draw might
    // have added.
    debug_lines_get()->flush(nullptr);
    stamp->step = S;
    EXPECT_FALSE(stamp->draw_quad(*road)) << "no quad past the last step";
    EXPECT_EQ(debug_lines_get()->get_first(), nullptr) << "and no line";
    debug_lines_destroy();
    stamp->step = S - 1;
    // On the left, lateral -2 is column 1 again, so the first corner is 16 + 2 * 3 + 1 = 23.
    stamp->lateral = -2;
    ASSERT_TRUE(stamp->quad_corners(*road, c));
    EXPECT_EQ(c[0], grid[base + (S - 1) * n1 + 1].position + vec3(0, 0.2f, 0));
    // Each pair is just outside what the road has: steps run from 0 to 2, the left side has 2
    // quads and the right side 3, and lateral 0 belongs to neither side. The stamp must refuse
    // them instead of reading a neighbouring vertex.
    for (const auto& [step, lateral] : std::initializer_list<std::pair<uint32_t, int32_t>>{
             {S, 1}, {0, -3}, {0, 4}, {0, 0}}) {
        stamp->step = step;
        stamp->lateral = lateral;
        EXPECT_FALSE(stamp->quad_corners(*road, c)) << step << " " << lateral;
    }
}

TEST_F(road_terrain_test_t, terrain_and_stamp_pieces_are_counted_by_material_and_side)
{
    // q0 and q1 are the quads across on the right and left side; piece12_indices is the index
    // count expected in the first terrain piece, after the stamps have taken their quads out of
    // it.
    struct case_t {
        const char* name;
        uint16_t q0, q1, left_material;
        std::vector<std::pair<int32_t, int32_t>> stamps;  // shader, lateral
        bool terrain_only;
        uint32_t pieces;
        uint32_t piece12_indices;
    };
    const uint32_t S = 3;
    // A quad is two triangles, 6 indices, so 2 quads across over 3 steps give 36. A shader adds
    // two pieces on each side it is used on, one plain and one blended: 1 + 2 = 3 for one side, 1
    // + 4 = 5 for both, even though both sides have the same ground. Two fully covered quads leave
    // the ground piece, hence the minus 12. The terrain-only road has 8 steps for the same 30 m.
    const case_t cases[] = {
        {"right only", 2, 0, 0, {}, false, 1, 6 * 2 * S},
        {"left only", 0, 2, 0, {}, false, 1, 6 * 2 * S},
        {"equal materials", 2, 3, 0, {}, false, 1, 6 * 5 * S},
        {"differing materials", 2, 3, 1, {}, false, 2, 6 * 2 * S},
        {"one shader, one side", 2, 2, 0, {{1, 1}, {1, 2}}, false, 3, 6 * 4 * S - 12},
        {"one shader, both sides", 2, 2, 0, {{1, 1}, {1, -1}}, false, 5, 6 * 4 * S - 12},
        {"terrain only ignores the left", 2, 2, 0, {{1, -1}}, true, 1, 6 * 2 * 8},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road_item_u* road = terrain_road(c.q0, c.q1);
        road->left.terrain_material = c.left_material;
        if (c.terrain_only)
            road->flags |= ROAD_TERRAIN;
        // Template 0 covers all four corners, so a stamp here takes its whole quad out of the
        // ground piece.
        for (const auto& [shader, lateral] : c.stamps)
            add_stamp(road, shader, 0, 1, lateral);
        segment_t* s = build_own(road);
        EXPECT_EQ(terrain_pieces(s), c.pieces);
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN], c.piece12_indices);
        // Where the left side has a ground material of its own, its 3 quads across go to the
        // second terrain piece.
        if (c.left_material) {
            EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN + 1], 6 * 3 * S);
        }
        EXPECT_EQ(messages.count_of("Road terrain strips are not built yet"), 0u);
    }
}

TEST_F(road_terrain_test_t, stamps_on_one_quad_combine_their_corners_and_the_later_piece_wins)
{
    const uint32_t S = 3, n = 3;
    {
        SCOPED_TRACE("corners 0b1100 then 0b0011");
        // The two masks cover one half of the quad each, and 0b1100 | 0b0011 is 15. The quad
        // counts as fully covered, and nothing of it is left to blend.
        road_item_u* road = terrain_road(2, 0);
        add_stamp(road, 1, 1, 1, 1);
        add_stamp(road, 0, 2, 1, 1);
        segment_t* s = build_own(road);
        // One ground piece, then a plain and a blend piece for shader 1 at +1 and +2, and the same
        // for shader 0 at +3 and +4, in the order the stamps were added.
        ASSERT_EQ(terrain_pieces(s), 5u);
        // The second stamp's plain piece (3) holds the quad; no colour word is cleared.
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN + 3], 6u);
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN + 4], 0u);
        // Two quads across by three steps are 6; one went to the stamp, so 5 * 6 = 30 indices
        // stay.
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN], 6u * (2 * S - 1));
        for (uint32_t v = 0; v < n * (S + 1); ++v)
            EXPECT_EQ(s->vertex_data[ROAD_PIECE_TERRAIN][v].colour >> 24, 0xFFu) << v;
    }
    {
        SCOPED_TRACE("one corner bit");
        road_item_u* road = terrain_road(2, 0);
        // Template 3 has only the bit 0x8. At step 1 and lateral 2 the quad spans rows 1 to 2 and
        // columns 1 to 2, and that bit is its corner at row 1, column 1: vertex 1 * 3 + 1 = 4. A
        // covered corner of a blended quad is marked by alpha 0, the others keep 0xFF.
        add_stamp(road, 1, 3, 1, 2);
        segment_t* s = build_own(road);
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN + 2], 6u);  // the blend piece
        const uint32_t corner = 1 * n + 1;                        // (r, c) = (1, 1)
        for (uint32_t v = 0; v < n * (S + 1); ++v)
            EXPECT_EQ(s->vertex_data[ROAD_PIECE_TERRAIN][v].colour >> 24, v == corner ? 0u : 0xFFu) << v;
    }
    {
        SCOPED_TRACE("one blend per shader and side material");
        // Both sides have the same ground material here, so the two blend pieces stay separate but
        // must share one material, not each make its own.
        road_item_u* road = terrain_road(2, 2);
        add_stamp(road, 1, 3, 1, 1);
        add_stamp(road, 1, 3, 1, -1);
        segment_t* s = build_own(road);
        ASSERT_EQ(terrain_pieces(s), 5u);
        ASSERT_NE(s->protos[ROAD_PIECE_TERRAIN + 2], nullptr);
        ASSERT_NE(s->protos[ROAD_PIECE_TERRAIN + 4], nullptr);
        const proto_material_t right(s->protos[ROAD_PIECE_TERRAIN + 2]), left(s->protos[ROAD_PIECE_TERRAIN + 4]);
        EXPECT_NE(right.get(), nullptr);
        EXPECT_EQ(right.get(), left.get());
        const proto_material_t plain(s->protos[ROAD_PIECE_TERRAIN + 1]);
        EXPECT_NE(plain.get(), right.get());
    }
    {
        SCOPED_TRACE("a template reaching past the grid");
        road_item_u* road = terrain_road(2, 0);
        add_stamp(road, 1, 4, 0, 1);  // rows -1 .. 1, columns -1 .. 0
        segment_t* s = build_own(road);
        // Of the template's six cells only rows 0 and 1 of column 0 lie on the grid. The other
        // four are dropped, which leaves 2 quads or 12 indices.
        EXPECT_EQ(s->index_counts[ROAD_PIECE_TERRAIN + 1], 6u * 2);
    }
    {
        SCOPED_TRACE("a template outside the list");
        road_item_u* road = terrain_road(2, 0);
        add_stamp(road, 1, 5, 1, 1);
        segment_t* s = build_own(road);
        // The bad stamp adds no pieces and the road is still built, with its ground piece alone;
        // the message is the only trace of it.
        EXPECT_EQ(terrain_pieces(s), 1u);
        EXPECT_TRUE(messages.has("has a stamp with template 5 and shader 1")) << messages.all();
    }
}

TEST_F(road_terrain_test_t, right_and_left_quads_wind_opposite_ways)
{
    road_item_u* road = terrain_road(2, 2);
    // A different material gives the left side a piece of its own, so its indices can be read from
    // their start.
    road->left.terrain_material = 1;
    segment_t* s = build_own(road);
    const uint16_t* right = s->index_data[ROAD_PIECE_TERRAIN];
    const uint16_t* left = s->index_data[ROAD_PIECE_TERRAIN + 1];
    // The left side's vertices begin after 4 rows of 3, at 12, and its indices count from there.
    // The grid runs outwards to the other side on the left, so the same order of corners would
    // turn its triangles face down.
    const uint32_t n = 3, base = 3 * 4;
    const uint16_t right_first[6] = {0, uint16_t(n), 1, 1, uint16_t(n), uint16_t(n + 1)};
    const uint16_t left_first[6] = {uint16_t(base), uint16_t(base + 1), uint16_t(base + n),
                                    uint16_t(base + n), uint16_t(base + 1), uint16_t(base + n + 1)};
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(right[i], right_first[i]) << i;
        EXPECT_EQ(left[i], left_first[i]) << i;
    }
    // The right side's normals point up on flat ground, and so do the left side's.
    EXPECT_GT(s->vertex_data[ROAD_PIECE_TERRAIN][4].normal.y, 0.9f);
    // The profile climbs 0.5 m over 4 m, which puts the y of an upward normal at about 0.99. A
    // normal pointing down would be negative.
    EXPECT_GT(s->vertex_data[ROAD_PIECE_TERRAIN][base + 4].normal.y, 0.9f);
}

TEST_F(road_terrain_test_t, long_roads_split_their_terrain_into_pieces_that_16_bit_indices_reach)
{
    // 70 quads are more than a profile has points for, so both sides are cut to 63, with one
    // message for the road and not one for each side.
    road_item_u* road = terrain_road(70, 70, 15.0f * 600.0f);
    road->left.terrain_material = 1;
    segment_t* s = build_own(road);
    const uint32_t S = road->get_road_step_count(), q = 63;
    EXPECT_EQ(messages.count_of("more than its profile's 63"), 1u) << messages.all();
    uint64_t indices = 0;
    for (uint32_t p = ROAD_PIECE_TERRAIN; p < s->piece_count; ++p) {
        SCOPED_TRACE(p);
        // A 16-bit index reaches 0 to 65535, so 65536 vertices are the most a piece may have.
        EXPECT_LE(s->vertex_counts[p], 65536u);
        indices += s->index_counts[p];
        for (uint32_t i = 0; i < s->index_counts[p]; ++i)
            ASSERT_LT(s->index_data[p][i], s->vertex_counts[p]);
        if (s->index_counts[p]) {
            EXPECT_NE(s->protos[p], nullptr);
        }
    }
    // However the ground is split, the pieces together must hold both sides' 63 quads for each
    // step, with none lost or doubled where one piece ends and the next begins.
    EXPECT_EQ(indices, 6ull * 2 * q * S);
    // The differing materials alone account for two pieces; a third shows that the length split
    // them further.
    EXPECT_GT(terrain_pieces(s), 2u);
}

TEST_F(road_terrain_test_t, rows_follow_the_profile_from_the_road_edge_with_their_outline)
{
    // This road is built with noise, and the expected height of point 2 reads the tables as well,
    // so they are held until the last comparison with them.
    noise_tables_acquire();
    road_item_u* road = straight(0, 30);
    road->right.quad_count = 2;
    road->left.quad_count = 4;
    road->flags = 0;  // full noise
    segment_t* s = build_own(road);
    const segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
    // Right side: P on the shoulder's edge, 5.5 m out; points 0 and 1 without noise.
    for (uint32_t i = 0; i <= 3; ++i) {
        const segment_vertex_t* row = grid + 3 * i;
        EXPECT_NEAR(row[0].position.z, 5.5f, 1e-4f);
        EXPECT_NEAR(row[0].position.y, 0.0f, 1e-5f);
        EXPECT_NEAR(row[1].position.z, 9.5f, 1e-4f);
        EXPECT_NEAR(row[1].position.y, 0.5f, 1e-5f);
        // Point 2 is the first to carry noise: its profile height of 1 m plus 1.5 times the noise
        // read at the vertex's own position.
        EXPECT_NEAR(row[2].position.y, 1.0f + 1.5f * terrain_noise_at(row[2].position), 1e-5f);
    }
    // Two quads: the outline point lies 8 m out, 32 m below and above.
    const segment_vertex_t* outline = s->get_outline();
    EXPECT_NEAR(outline[0].position.z, 13.5f, 1e-4f);
    EXPECT_NEAR(outline[0].position.y, -32.0f, 1e-4f);
    EXPECT_NEAR(outline[1].position.y, 32.0f, 1e-4f);
    // Four quads on the left: vertex 3.
    const segment_vertex_t* left = grid + 3 * 4;
    // The outline has two points for each row, lower then upper, with the right side first. Its 4
    // rows take 8 points, so the left side starts at index 2 * 4.
    EXPECT_EQ(outline[2 * 4].position, left[3].position - vec3(0, 32, 0));
    EXPECT_NEAR(left[1].position.z, -9.5f, 1e-4f);
    noise_tables_release();

    road_item_u* city = terrain_road(2, 0, 30.0f, 100.0f);
    city->flags |= ROAD_CITY;
    const segment_t* lifted = build_own(city);
    // The same inner vertex lies at height 0 on the road above; ROAD_CITY raises it by 0.2 m.
    EXPECT_NEAR(lifted->vertex_data[ROAD_PIECE_TERRAIN][0].position.y, 0.2f, 1e-5f);
}

TEST_F(road_terrain_test_t, noise_reads_rounded_coordinates_wrapped_to_eight_bits)
{
    // The global table is swapped for a static one, which starts as zeros, so a read of a wrong
    // cell gives 0 and not a chance match. The old pointer must be put back at the end, or later
    // code would read this table.
    static float table[WORLD_NOISE_SIDE * WORLD_NOISE_SIDE];
    float* const old = world_noise_a;
    world_noise_a = table;
    table[0 * 256 + 3] = 0.25f;
    table[255 * 256 + 3] = 0.75f;
    // Both halves round to 0. The third read, -1, wraps to 255, which is row 255 of the table:
    // index 255 * 256 + 3.
    EXPECT_EQ(terrain_noise_at(vec3(-0.5f, 0, 3)), 0.25f);
    EXPECT_EQ(terrain_noise_at(vec3(0.5f, 0, 3)), 0.25f);
    EXPECT_EQ(terrain_noise_at(vec3(-1.0f, 0, 3)), 0.75f);
    // Past the range of whole numbers, and what is no number, read index 0.
    for (const float far : {3.0e9f, -1.0e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(terrain_noise_at(vec3(far, 0, 3)), 0.25f) << far;
    world_noise_a = old;
}

TEST_F(road_terrain_test_t, a_road_blends_from_its_neighbours_profile_and_towards_nothing_at_its_end)
{
    road_item_u* a = terrain_road(4, 0, 30.0f);
    // b starts on the node a ends on. That shared node is what makes a the neighbour whose profile
    // b starts from.
    road_item_u* b = add_road(a->get_node(1), node({75, 0, 0}));
    b->length = 45.0f;  // S = 4
    b->right.quad_count = 4;
    b->right.terrain_profile = 1;
    b->flags = 0xA | 0x80;  // no noise, transition 4
    // a is built first, so it has a segment by the time b is built and joins its first row to it.
    build_own(a);
    segment_t* s = build_own(b);
    const segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
    const uint32_t n = 5;
    // Row 0: a's profile (heights j / 2, 4 m steps); row 4: b's own (heights j, 2 m).
    EXPECT_NEAR(grid[0 * n + 2].position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(grid[4 * n + 2].position.y, 2.0f, 1e-5f);
    // Two of b's own 2 m steps; by its last row the blend has nothing of a left.
    EXPECT_NEAR(grid[4 * n + 2].position.z - grid[4 * n].position.z, 4.0f, 1e-4f);
    // Row 2: the smoothstep mix w = 0.5 of the heights, the linear mix of the steps.
    EXPECT_NEAR(grid[2 * n + 2].position.y, 1.5f, 1e-5f);
    // Two steps are 8 m wide in a's profile and 4 m in b's, and halfway between them is 6 m.
    EXPECT_NEAR(grid[2 * n + 2].position.z - grid[2 * n].position.z, 6.0f, 1e-4f);
    // The seam took a's last row onto b's first.
    const segment_vertex_t* last = a->segment->vertex_data[ROAD_PIECE_TERRAIN] + 3 * n;
    for (uint32_t j = 0; j < n; ++j)
        EXPECT_EQ(last[j].position, grid[j].position) << j;
}

TEST_F(road_terrain_test_t, seams_join_the_narrower_sides_pairs_of_roads_built_alike)
{
    // a has 5 vertices in a row and b has 3. a's last row starts at 3 * 5 = 15, so the pairs are
    // 15 with 0, 16 with 1 and 17 with 2, while 18 and 19 have no partner.
    road_item_u* a = terrain_road(4, 0, 30.0f);
    road_item_u* b = add_road(a->get_node(1), node({60, 0, 0}));
    b->length = 30.0f;
    b->right.quad_count = 2;
    b->flags = 0xA;
    segment_t* sa = build_own(a);
    // Copied before b is built, because that build already joins the two roads once.
    const std::vector<segment_vertex_t> before(sa->vertex_data[ROAD_PIECE_TERRAIN],
                                               sa->vertex_data[ROAD_PIECE_TERRAIN] + 5 * 4);
    segment_vertex_t* ga = sa->vertex_data[ROAD_PIECE_TERRAIN];
    // Move b's first row a little so that the join shows; opposite normals at pair 0.
    segment_t* sb = build_own(b);
    segment_vertex_t* gb = sb->vertex_data[ROAD_PIECE_TERRAIN];
    gb[1].position.y += 1.0f;
    ga[15].normal = vec3(0, 1, 0);
    gb[0].normal = vec3(0, -1, 0);
    ga[16].colour = 0xFF0000C8u;
    gb[1].colour = 0x7F000064u;
    road_join_road_seam(*a, *b);
    // Two opposite normals add up to nothing that could be given a length, so the first road's
    // normal is used for both.
    EXPECT_EQ(ga[15].normal, vec3(0, 1, 0));
    EXPECT_EQ(gb[0].normal, vec3(0, 1, 0));
    EXPECT_EQ(ga[16].position, gb[1].position);
    // The low bytes 0xC8 and 0x64 are 200 and 100, and their mean is 150 or 0x96. Alpha is left
    // out of the mean, and each vertex keeps its own.
    EXPECT_EQ(ga[16].colour, 0xFF000096u);
    EXPECT_EQ(gb[1].colour, 0x7F000096u);
    // The wider side's outer two vertices stay.
    EXPECT_EQ(ga[18].position, before[18].position);
    EXPECT_EQ(ga[19].position, before[19].position);
    EXPECT_EQ(ga[18].colour, before[18].colour);

    // A terrain-only road and a road are not joined.
    b->flags |= ROAD_TERRAIN;
    segment_t* sc = build_own(b);
    // Moved 5 m so that a join, if one were made, would show in a's vertex 16.
    sc->vertex_data[ROAD_PIECE_TERRAIN][1].position.y += 5.0f;
    const vec3 kept = ga[16].position;
    road_join_road_seam(*a, *b);
    EXPECT_EQ(ga[16].position, kept);
}

TEST_F(road_terrain_test_t, a_seam_refills_the_cached_neighbours_vertices)
{
    // The memory device lets the test read back the bytes of the cached vertex buffer.
    use_memory_device();
    road_item_u* a = terrain_road(4, 0, 30.0f);
    road_item_u* b = add_road(a->get_node(1), node({60, 0, 0}));
    b->length = 30.0f;
    b->right.quad_count = 4;
    b->flags = 0xA;
    // b is built and cached before a has a segment, so the join comes later, when a is built, and
    // changes vertices that were already copied.
    segment_t* sb = build_own(b);
    segment_cache_u* cache = world->segment_cache.get();
    cache->flush();
    ASSERT_TRUE(sb->flags & SEG_CACHED);
    segment_cache_entry_t* entry = cache->find_entry(sb->protos[ROAD_PIECE_TERRAIN]);
    ASSERT_NE(entry, nullptr);
    // B's first row turns black; building A joins it, and the colour mean must reach the
    // cached copy of B.
    segment_vertex_t& first = sb->vertex_data[ROAD_PIECE_TERRAIN][0];
    first.colour = 0xFF000000u;
    build_own(a);
    ASSERT_NE(first.colour, 0xFF000000u) << "the seam took the mean of both rows";
    // Walks the buffer in strides of one vertex, looking for an exact copy. The vertex is captured
    // by reference, so the search is for its colour after the join.
    auto holds_first = [&] {
        const std::vector<uint8_t>& bytes = driver_bytes(entry->vertex_buffer);
        for (size_t at = 0; at + sizeof first <= bytes.size(); at += sizeof first)
            if (std::memcmp(bytes.data() + at, &first, sizeof first) == 0)
                return true;
        return false;
    };
    // The join alone changes only the segment's own vertices; the buffer gets them at the next
    // update_and_queue.
    EXPECT_FALSE(holds_first());
    cache->update_and_queue();
    EXPECT_TRUE(holds_first());
}

TEST_F(road_terrain_test_t, prefab_seams_move_the_prefab_vertex_at_its_start_and_the_road_vertex_at_its_end)
{
    road_item_u* road = terrain_road(4, 0);
    segment_t* s = build_own(road);
    segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
    // A prefab whose segment holds one terrain piece of five vertices, 1 m up.
    auto* prefab = static_cast<prefab_item_u*>(usystem->create_unit(prefab_item_u::unit_descriptor));
    ASSERT_NE(prefab, nullptr);
    segment_t* ps = own_segment();
    // One block holds the piece arrays and the vertices behind them; layout_pieces returns the
    // offset at which the vertices begin.
    const size_t arrays = segment_t::piece_arrays_size(1, 0);
    void* block = mem_sys_alloc(arrays + 5 * sizeof(segment_vertex_t));
    ASSERT_NE(block, nullptr);
    auto* pv = reinterpret_cast<segment_vertex_t*>(static_cast<uint8_t*>(block) + ps->layout_pieces(block, 1, 0));
    ps->vertex_data[0] = pv;
    ps->vertex_counts[0] = 5;
    // At z = -3 and height 1 these points lie well away from the road's right side, so any that is
    // joined visibly moves.
    for (uint32_t k = 0; k < 5; ++k) {
        pv[k].position = vec3(float(k), 1.0f, -3.0f);
        pv[k].normal = vec3(0, 1, 0);
        pv[k].colour = 0xFF000000u;
    }
    prefab->segment = ps;

    // At the road's start, two prefab quads: three pairs; the prefab vertices move.
    road_join_prefab_seam_start(*prefab, *road, 0, 2, 0, true);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(pv[k].position, grid[k].position) << k;
    // Two quads have three pairs, so the fourth vertex is the first that must stay where it was.
    EXPECT_EQ(pv[3].position, vec3(3.0f, 1.0f, -3.0f));
    // At its end: the road's last row takes the prefab's positions.
    const uint32_t last = 5 * 3;
    // The road has quads on its right side only. That side is reached with true in the call at the
    // start but with false at the end, where true asks for the empty left side.
    road_join_prefab_seam_end(*road, *prefab, 0, 4, 0, false);
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(grid[last + k].position, pv[k].position) << k;
    // Without terrain on the asked side nothing is joined.
    const vec3 kept = pv[4].position;
    // Moved away from the road's row again, so that a join on the empty side could not pass
    // unnoticed.
    pv[4].position = vec3(9, 9, 9);
    road_join_prefab_seam_end(*road, *prefab, 0, 4, 0, true);
    EXPECT_EQ(pv[4].position, vec3(9, 9, 9));
    EXPECT_NE(kept, pv[4].position);
    // The segment is the fixture's own, so the prefab lets go of it before it is destroyed.
    prefab->segment = nullptr;
    unit_base_t::destroy_unowned(prefab);
}

TEST_F(road_terrain_test_t, vegetation_is_the_same_on_every_build_and_darkens_the_ground_under_it)
{
    // Placing plants needs the scatter tree, so it stays until the last build with vegetation is
    // done.
    ASSERT_TRUE(scatter_tree_build());
    road_item_u* road = terrain_road(4, 4);
    road->right.vegetation = 0;
    segment_t* s = build_own(road);
    // A copy, to be compared byte for byte with the second build. Placement may therefore depend
    // on nothing that changes between two builds of the same road.
    const std::vector<segment_vegetation_t> first(s->vegetation.begin(), s->vegetation.end());
    ASSERT_FALSE(first.empty());
    for (const segment_vegetation_t& v : first) {
        EXPECT_TRUE(v.model == 7 || v.model == 8);
        EXPECT_GT(v.position.z, 0.0f);  // the right side only
        EXPECT_EQ(v.colour >> 24, 0xFFu);
    }
    segment_t* again = build_own(road);
    ASSERT_EQ(again->vegetation.count(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(&again->vegetation[unsigned(i)], &first[i], sizeof(segment_vegetation_t)), 0);

    // A band ending inside the first quads places its points there only.
    server->vegetation_schemes[0].reals[1] = 2.0f;
    segment_t* narrow = build_own(road);
    ASSERT_FALSE(narrow->vegetation.is_empty());
    for (const segment_vegetation_t& v : narrow->vegetation)
        EXPECT_LE(v.position.z, 5.5f + 2.0f + 1e-3f);

    // 0xFFFF stands for no vegetation and is not complained about. Scheme 1 exists but has no
    // models: that gives no plants either, but a message, and only one for the two builds.
    road->right.vegetation = 0xFFFF;
    EXPECT_TRUE(build_own(road)->vegetation.is_empty());
    road->right.vegetation = 1;
    EXPECT_TRUE(build_own(road)->vegetation.is_empty());
    EXPECT_TRUE(build_own(road)->vegetation.is_empty());
    EXPECT_EQ(messages.count_of("names no models"), 1u) << messages.all();

    scatter_tree_free();
    segment_vertex_t grey;
    grey.colour = 0x80C8C8C8u;
    terrain_darken(grey);
    // 200 * 0.86 = 172, which is 0xAC, in all three colours; the alpha of 0x80 stays.
    EXPECT_EQ(grey.colour, 0x80ACACACu);
}

TEST_F(road_terrain_test_t, vegetation_darkens_the_corners_of_the_quads_it_stands_on_and_no_other_vertex)
{
    ASSERT_TRUE(scatter_tree_build());
    road_item_u* road = terrain_road(4, 4);
    road->right.vegetation = 0;
    // Points in the first two quads across only, on the right side.
    server->vegetation_schemes[0].reals[1] = 6.0f;
    const auto colours = [](const segment_t* s) {
        std::vector<uint32_t> out;
        for (uint32_t v = 0; v < s->vertex_counts[ROAD_PIECE_TERRAIN]; ++v)
            out.push_back(s->vertex_data[ROAD_PIECE_TERRAIN][v].colour);
        return out;
    };
    // The same road is built with darkening off and then on. The plants stand in the same places
    // both times, so a difference in colour comes from the darkening alone.
    server->vegetation_schemes[0].flags = 0;
    const std::vector<uint32_t> plain = colours(build_own(road));
    server->vegetation_schemes[0].flags = 0x2;
    const segment_t* s = build_own(road);
    const std::vector<uint32_t> darkened = colours(s);
    scatter_tree_free();
    ASSERT_FALSE(s->vegetation.is_empty());
    ASSERT_EQ(plain.size(), darkened.size());

    // The right side's grid: rows 0 to S along the road, 5 vertices across, quads between.
    const uint32_t S = 3, n = 5;
    const segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
    // Sized for both sides but marked on the right only, so the comparison below also proves the
    // left side's colours unchanged.
    std::vector<bool> under(plain.size(), false);
    for (uint32_t b = 0; b < S; ++b)
        for (uint32_t j = 0; j + 1 < n; ++j) {
            const uint32_t corners[4] = {b * n + j, b * n + j + 1, (b + 1) * n + j, (b + 1) * n + j + 1};
            // The road is straight along x, so a quad's smallest and largest x and z are enough to
            // tell whether a plant stands on it.
            float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
            for (uint32_t c : corners) {
                x0 = std::min(x0, grid[c].position.x), x1 = std::max(x1, grid[c].position.x);
                z0 = std::min(z0, grid[c].position.z), z1 = std::max(z1, grid[c].position.z);
            }
            bool planted = false;
            for (const segment_vegetation_t& v : s->vegetation)
                planted = planted || (v.position.x >= x0 && v.position.x <= x1 && v.position.z >= z0 && v.position.z <= z1);
            // A corner is only marked, however many plants or quads touch it, because the ground
            // is darkened once and not once for each plant.
            if (planted)
                for (uint32_t c : corners)
                    under[c] = true;
        }
    // A darkened vertex keeps its alpha; red, green and blue become 0.86 of its red.
    unsigned darkened_count = 0;
    for (size_t v = 0; v < plain.size(); ++v) {
        const uint32_t grey = uint32_t(std::lround(double(plain[v] & 0xFF) * 0.86)) & 0xFF;
        const uint32_t expected = under[v] ? (plain[v] & 0xFF000000u) | grey | grey << 8 | grey << 16 : plain[v];
        EXPECT_EQ(darkened[v], expected) << "vertex " << v << (v < (S + 1) * n ? " right" : " left");
        // Only marked vertices whose colour really changed count, so the test cannot pass with
        // nothing darkened.
        darkened_count += under[v] && darkened[v] != plain[v];
    }
    EXPECT_GT(darkened_count, 0u) << "the ground under the trees is darker";
}

TEST_F(road_terrain_test_t, terrain_only_roads_take_quad_steps_and_build_the_right_strip_only)
{
    road_item_u* road = terrain_road(2, 3);
    road->flags |= ROAD_TERRAIN;
    // The pairs sit on either side of a change in the count: 2.0 m still has no step and 2.1 m has
    // one; 25 m has 2 steps with 0x400 but 3 with 0x800; with both bits 32 m has 2 and 33 m has 3.
    const struct {
        float length;
        uint32_t flags;
        uint32_t steps;
    } steps[] = {{2.0f, 0, 0},      {2.1f, 0, 1},      {32.0f, 0x400, 2}, {25.0f, 0x400, 2},
                 {25.0f, 0x800, 3}, {32.0f, 0xC00, 2}, {33.0f, 0xC00, 3}};
    for (const auto& c : steps) {
        road->length = c.length;
        road->flags = ROAD_TERRAIN | 0xA | c.flags;
        EXPECT_EQ(road->get_quad_step_count(), c.steps) << c.length << " " << c.flags;
    }
    road->length = 30.0f;
    // Drops the step bits left by the table, which brings 30 m to the 8 steps expected below.
    road->flags = ROAD_TERRAIN | 0xA;
    // Scheme 0 has models, but it is set on the side that is not built, so the segment must end up
    // without plants.
    road->left.vegetation = 0;
    segment_t* s = build_own(road);
    ASSERT_EQ(s->type, uint32_t(SEGMENT_ROAD_TERRAIN));
    const uint32_t S = 8;
    EXPECT_EQ(s->piece_count, uint32_t(ROAD_FIXED_PIECES));
    // Two quads make 3 vertices in each of 9 rows, 27 in all. The left side's 3 quads would have
    // added another 36.
    EXPECT_EQ(s->vertex_counts[ROAD_PIECE_TERRAIN], 3 * (S + 1));
    for (uint32_t p = 0; p < ROAD_PIECE_TERRAIN; ++p)
        EXPECT_EQ(s->vertex_counts[p], 0u) << p;
    EXPECT_TRUE(s->vegetation.is_empty());
    // The rows start on the curve.
    EXPECT_NEAR(s->vertex_data[ROAD_PIECE_TERRAIN][0].position.z, 0.0f, 1e-5f);
    // The strip starts at z = 0 and not at a road's edge 5.5 m out, so two quads of 4 m end at 8.
    EXPECT_NEAR(s->get_outline()[0].position.z, 8.0f, 1e-4f);
    EXPECT_EQ(s->get_outline_count(), 2 * (S + 1)) << "the right side's outline only";
    EXPECT_EQ(messages.count_of("Terrain-only roads are not built yet"), 0u);
}

}  // namespace
