// world utilities: value noise and its tables, k-DOP point widening, the scatter pattern and its quad query, render batches
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/management/item/kdop_bounds.h"
#include "game/management/render_batch.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/spatial/kdop.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;

namespace {

// Checks the world's numeric and memory helpers against values worked out by hand or by a second,
// simpler route: noise, bounds on five axes, scattered points cut to a quad, and vertex batches.
// Each test binds the game to the test host first. The scatter tests also share a global tree,
// built before and freed after each of them, while one test on the plain fixture relies on that
// tree being absent. The noise tables are global too and counted by holder, so a test has to
// release what it acquires.
class world_utility_test_t : public ::testing::Test {
protected:
    void SetUp() override { game_test_bind(); }
};

// --- noise ---

TEST_F(world_utility_test_t, integer_noise_follows_the_float_recipe_in_unsigned_wrap_around)
{
    // Compared within 4 ulp; in double arithmetic the second value would be -0.22637305.
    EXPECT_FLOAT_EQ(integer_noise(0), -0.28179097f);
    EXPECT_FLOAT_EQ(integer_noise(1), -0.22637308f);
    EXPECT_FLOAT_EQ(integer_noise(0xFFFFFFFFu), 0.90012628f);
    for (uint32_t k : {0u, 7u, 123456u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_GT(integer_noise(k), -1.0f) << k;
        EXPECT_LE(integer_noise(k), 1.0f) << k;
    }
}

TEST_F(world_utility_test_t, smoothed_interpolated_and_fractal_noise_combine_their_parts)
{
    // Grid point (x, y) has the number x + 57 * y, so (3, 2) is 117. A step in x changes the
    // number by 1 and a step in y by 57, which puts the side neighbours 1 and 57 away and the
    // diagonal ones 56 and 58 away.
    const float n = integer_noise(3 + 57 * 2);
    const float corners = integer_noise(3 + 57 * 2 - 58) + integer_noise(3 + 57 * 2 - 56) +
                          integer_noise(3 + 57 * 2 + 56) + integer_noise(3 + 57 * 2 + 58);
    const float sides = integer_noise(3 + 57 * 2 - 1) + integer_noise(3 + 57 * 2 + 1) +
                        integer_noise(3 + 57 * 2 - 57) + integer_noise(3 + 57 * 2 + 57);
    // The weights add up to one, 1/4 + 4/16 + 4/8, so smoothing cannot leave the range of the
    // single values.
    EXPECT_FLOAT_EQ(smoothed_noise(3, 2), n / 4.0f + corners / 16.0f + sides / 8.0f);
    // Negative grid points wrap like the unsigned numbers they become.
    EXPECT_FLOAT_EQ(smoothed_noise(-1, 0), smoothed_noise(int32_t(0xFFFFFFFF), 0));

    // On grid points the interpolation is the smoothed noise itself; half way it is the
    // mean of the neighbours (the cosine ease gives 0.5 there).
    EXPECT_FLOAT_EQ(interpolated_noise(4.0f, 9.0f), smoothed_noise(4, 9));
    EXPECT_NEAR(interpolated_noise(4.5f, 9.0f), (smoothed_noise(4, 9) + smoothed_noise(5, 9)) / 2.0f, 1e-6f);
    // Each of the three octaves doubles both coordinates and has a quarter of the weight of the
    // one before: 1, 0.25, 0.0625.
    EXPECT_FLOAT_EQ(fractal_noise(1.25f, 2.5f), interpolated_noise(1.25f, 2.5f) +
                                                    interpolated_noise(2.5f, 5.0f) * 0.25f +
                                                    interpolated_noise(5.0f, 10.0f) * 0.0625f);
}

TEST_F(world_utility_test_t, the_noise_tables_hold_fractal_noise_and_live_while_held)
{
    // The null checks at the end hold only if nobody else holds the tables, so the test insists on
    // starting from zero holders.
    ASSERT_EQ(noise_tables_holders(), 0u);
    noise_tables_acquire();
    ASSERT_NE(world_noise_a, nullptr);
    ASSERT_NE(world_noise_b, nullptr);
    float* a = world_noise_a;
    EXPECT_FLOAT_EQ(world_noise_a[0], fractal_noise(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(world_noise_b[0], fractal_noise(0.0f, 0.0f));
    // An element sits at row * 256 + column. The first table takes the row at full scale and the
    // column at half, so row 3, column 5 is the noise at (3, 2.5). The second table halves both,
    // which gives (1.5, 2.5).
    EXPECT_FLOAT_EQ(world_noise_a[3 * 256 + 5], fractal_noise(3.0f, 2.5f));
    EXPECT_FLOAT_EQ(world_noise_b[3 * 256 + 5], fractal_noise(1.5f, 2.5f));
    EXPECT_FLOAT_EQ(world_noise_a[255 * 256 + 255], fractal_noise(255.0f, 127.5f));

    noise_tables_acquire();
    EXPECT_EQ(world_noise_a, a) << "a second holder shares the tables";
    noise_tables_release();
    EXPECT_EQ(world_noise_a, a) << "one holder is left";
    noise_tables_release();
    EXPECT_EQ(world_noise_a, nullptr);
    EXPECT_EQ(world_noise_b, nullptr);
    noise_tables_release();
    EXPECT_EQ(noise_tables_holders(), 0u) << "a release too many changes nothing";
}

// --- k-DOP points ---

TEST_F(world_utility_test_t, a_point_widens_an_empty_bound_to_itself_on_all_five_axes)
{
    kdop_node_t bound = kdop_empty();
    kdop_add_point(&bound, vec3(2.0f, -3.0f, 6.0f));
    // The last two axes are half the sum and half the difference of x and z: (2 + 6) / 2 = 4 and
    // (2 - 6) / 2 = -2. With a single point, minimum and maximum must be equal on each axis, which
    // also shows that nothing of the empty bound remains.
    const float expected[5] = {2.0f, -3.0f, 6.0f, 4.0f, -2.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bound.minimum[i], expected[i]) << i;
        EXPECT_EQ(bound.maximum[i], expected[i]) << i;
    }
    kdop_add_point(&bound, vec3(4.0f, -5.0f, 2.0f));
    // The second point has a half sum of 3 and a half difference of 1, so it lowers the minimum of
    // axis 3 from 4 to 3 and raises the maximum of axis 4 from -2 to 1. The other ends of those
    // two axes stay with the first point.
    const float minima[5] = {2.0f, -5.0f, 2.0f, 3.0f, -2.0f};
    const float maxima[5] = {4.0f, -3.0f, 6.0f, 4.0f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bound.minimum[i], minima[i]) << i;
        EXPECT_EQ(bound.maximum[i], maxima[i]) << i;
    }
}

// --- scatter pattern ---

TEST_F(world_utility_test_t, every_pattern_point_lies_in_its_cell_and_the_named_points_are_kept)
{
    for (unsigned k = 0; k < SCATTER_PATTERN_POINTS; ++k) {
        const vec3& p = scatter_pattern[k];
        // The unit square is divided into 25 x 25 cells with one point in each. Point k belongs to
        // cell k / 25 along x and k % 25 along z, so point 26 must have both x and z between 0.04
        // and 0.08.
        EXPECT_EQ(unsigned(std::floor(25.0f * p.x)), k / 25) << k;
        EXPECT_EQ(unsigned(std::floor(25.0f * p.z)), k % 25) << k;
        EXPECT_EQ(p.y, 0.0f) << k;
    }
    const struct {
        unsigned index;
        float x, z;
    } named[] = {{0, 0.035161f, 0.017327f},   {1, 0.037455f, 0.052194f}, {2, 0.037840f, 0.108390f},
                 {24, 0.005036f, 0.989812f},  {25, 0.065996f, 0.015131f}, {624, 0.962288f, 0.979534f}};
    for (const auto& point : named) {
        EXPECT_FLOAT_EQ(scatter_pattern[point.index].x, point.x) << point.index;
        EXPECT_FLOAT_EQ(scatter_pattern[point.index].z, point.z) << point.index;
    }
}

// Builds the global pattern tree for each test and frees it afterwards. One test frees the tree
// itself, after which TearDown frees it again, so scatter_tree_free has to accept a tree that is
// already empty.
class scatter_test_t : public world_utility_test_t {
protected:
    void SetUp() override
    {
        world_utility_test_t::SetUp();
        ASSERT_TRUE(scatter_tree_build());
    }
    void TearDown() override { scatter_tree_free(); }

    // Walks the tree depth first and gathers the object numbers of the leaves. A multiset keeps
    // duplicates, so the caller can tell when an object is stored twice. On the way each leaf's
    // bounds are checked on axes 0 and 2, x and z, against the points of its own objects. A null
    // node ends the walk, so an empty tree yields no numbers.
    static void collect(const kdop_node_t* node, std::multiset<uint32_t>* ids)
    {
        if (!node)
            return;
        if (!node->is_leaf()) {
            collect(node->left, ids);
            collect(node->right, ids);
            return;
        }
        for (unsigned i = 0; i < node->count; ++i) {
            const uint32_t id = node->objects()[i];
            ids->insert(id);
            const vec3 p = scatter_object_point(id);
            EXPECT_LE(node->minimum[0], p.x);
            EXPECT_GE(node->maximum[0], p.x);
            EXPECT_LE(node->minimum[2], p.z);
            EXPECT_GE(node->maximum[2], p.z);
        }
    }

    // A quad of four corners with c1-c2 as its diagonal.
    static scatter_query_t quad(vec3 c0, vec3 c1, vec3 c2, vec3 c3, float cell)
    {
        scatter_query_t query;
        query.corners[0] = c0;
        query.corners[1] = c1;
        query.corners[2] = c2;
        query.corners[3] = c3;
        query.cell_size = cell;
        return query;
    }
};

TEST_F(scatter_test_t, the_tree_holds_each_of_the_2500_objects_once_in_leaves_that_bound_them)
{
    std::multiset<uint32_t> ids;
    collect(scatter_tree().root, &ids);
    // The multiset counts each stored entry and the set only the different ones, so both at 2500
    // means that no object is repeated. That is the 625 pattern points in four copies.
    EXPECT_EQ(ids.size(), 2500u);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), 2500u);
    EXPECT_EQ(ids.count(scatter_object_id(3, 624)), 1u);
    const vec3 last = scatter_object_point(scatter_object_id(3, 624));
    // Copy 3 is the pattern moved by one in both x and z: point 624 at (0.962288, 0.979534)
    // becomes (1.962288, 1.979534).
    EXPECT_FLOAT_EQ(last.x, 1.962288f);
    EXPECT_FLOAT_EQ(last.z, 1.979534f);

    scatter_tree_free();
    EXPECT_EQ(scatter_tree().root, nullptr);
    EXPECT_EQ(scatter_tree().block, nullptr);
    EXPECT_EQ(scatter_tree().size, 0u);
}

TEST_F(scatter_test_t, a_sloped_quad_smaller_than_a_cell_gets_exactly_the_pattern_points_inside_it_on_its_plane)
{
    // The plane y = 0.5 x + 0.25 z + 1 over x 10.2 .. 11.4 and z 20.4 .. 21.5; cells of 4.
    auto height = [](float x, float z) { return 0.5f * x + 0.25f * z + 1.0f; };
    // Both ranges stay inside a single cell, 8 .. 12 in x and 20 .. 24 in z, so the count over
    // that one cell further down covers the whole quad.
    const float x0 = 10.2f, x1 = 11.4f, z0 = 20.4f, z1 = 21.5f;
    scatter_query_t query = quad(vec3(x0, height(x0, z0), z0), vec3(x1, height(x1, z0), z0),
                                 vec3(x0, height(x0, z1), z1), vec3(x1, height(x1, z1), z1), 4.0f);
    EXPECT_TRUE(polygon_clip_to_grid(&query));
    // The first cell is the lowest corner divided by the cell size, rounded down: 10.2 / 4 = 2.55
    // gives 2 and 20.4 / 4 = 5.1 gives 5.
    EXPECT_EQ(query.min_cell_x, 2.0f);
    EXPECT_EQ(query.min_cell_z, 5.0f);

    // Every pattern point of the cell (8 .. 12, 20 .. 24) inside the rectangle.
    unsigned inside = 0;
    for (const vec3& p : scatter_pattern) {
        // Adding the cell number and then scaling by the cell size takes a pattern point to the
        // world: a p.x of 0.6 becomes (2 + 0.6) * 4 = 10.4, which lies inside 10.2 .. 11.4.
        const float x = (2.0f + p.x) * 4.0f, z = (5.0f + p.z) * 4.0f;
        inside += x >= x0 && x <= x1 && z >= z0 && z <= z1;
    }
    // Keeps the comparison below from passing on two counts of zero. The rectangle covers 1.32 of
    // the cell's 16 square units, so about 50 of the 625 points are expected.
    ASSERT_GT(inside, 10u);
    EXPECT_EQ(query.points.count(), inside);
    for (const vec3& p : query.points) {
        EXPECT_GE(p.x, x0);
        EXPECT_LE(p.x, x1);
        EXPECT_GE(p.z, z0);
        EXPECT_LE(p.z, z1);
        EXPECT_NEAR(p.y, height(p.x, p.z), 1e-4f);
    }
}

TEST_F(scatter_test_t, the_side_of_the_diagonal_picks_the_triangle_and_the_flip_flag_the_other_one)
{
    // c1 (1, 0) and c2 (0, 1) split the unit square; c0 at height 2, c3 at height 4.
    scatter_query_t query = quad(vec3(0, 2, 0), vec3(1, 0, 0), vec3(0, 0, 1), vec3(1, 4, 1), 1.0f);
    // The plane through c0, c1 and c2 is y = 2 - 2x - 2z, which is 1 at (0.25, 0.25). Beyond the
    // diagonal the plane through c3 is y = 4(x + z - 1), which is 2 at (0.75, 0.75). The y of 0
    // passed in is replaced by the height found.
    vec3 near_c0(0.25f, 0.0f, 0.25f);
    ASSERT_TRUE(point_on_quad(&near_c0, query));
    EXPECT_FLOAT_EQ(near_c0.y, 1.0f) << "half way between c0 and the diagonal";
    vec3 near_c3(0.75f, 0.0f, 0.75f);
    ASSERT_TRUE(point_on_quad(&near_c3, query));
    EXPECT_FLOAT_EQ(near_c3.y, 2.0f);

    // With the flag set each point is tested against the triangle on the other side of the
    // diagonal, so both fail although they lie inside the quad.
    query.flip_diagonal_side = true;
    vec3 flipped(0.25f, 0.0f, 0.25f);
    EXPECT_FALSE(point_on_quad(&flipped, query)) << "tested against (c3, c1, c2), which does not hold it";
    vec3 flipped_far(0.75f, 0.0f, 0.75f);
    EXPECT_FALSE(point_on_quad(&flipped_far, query));
}

TEST_F(scatter_test_t, a_quad_three_cells_wide_gets_no_point_beyond_the_two_by_two_block)
{
    // The first cell is 0 on both axes and the block is two cells wide, so the points end at 2
    // although the quad goes on to 3.5.
    scatter_query_t query = quad(vec3(0.5f, 0, 0.5f), vec3(3.5f, 0, 0.5f), vec3(0.5f, 0, 3.5f), vec3(3.5f, 0, 3.5f),
                                 1.0f);
    EXPECT_TRUE(polygon_clip_to_grid(&query));
    // The reachable part measures 1.5 x 1.5 cells of 625 points each, about 1400 points, so a
    // limit of 1000 leaves room for uneven scatter.
    ASSERT_GT(query.points.count(), 1000u);
    for (const vec3& p : query.points) {
        EXPECT_GE(p.x, 0.5f);
        EXPECT_LT(p.x, 2.0f);
        EXPECT_GE(p.z, 0.5f);
        EXPECT_LT(p.z, 2.0f);
    }
    // The query starts each time with no points.
    const unsigned first = query.points.count();
    // Running the same query object again would double the count if the old points were kept.
    polygon_clip_to_grid(&query);
    EXPECT_EQ(query.points.count(), first);
}

TEST_F(world_utility_test_t, without_a_pattern_tree_the_query_reaches_no_leaf)
{
    // The plain fixture builds no tree and scatter_test_t frees its own after each test, so there
    // is no root here whatever ran before.
    scatter_query_t query;
    query.corners[1] = vec3(1, 0, 0);
    query.corners[2] = vec3(0, 0, 1);
    query.corners[3] = vec3(1, 0, 1);
    EXPECT_FALSE(polygon_clip_to_grid(&query));
    EXPECT_EQ(query.points.count(), 0u);
}

// --- render batches ---

TEST_F(world_utility_test_t, a_batch_gets_a_proto_whose_packets_read_the_streams_and_counts)
{
    render_batch_t batch;
    // This makes the proto and its packets only. The memory for the streams comes with
    // render_batch_prepare, once the capacities are set.
    render_proto_batch_init(&batch, nullptr);
    ASSERT_NE(batch.proto, nullptr);
    EXPECT_EQ(batch.block, nullptr);
    EXPECT_EQ(batch.vertex_capacity, 0u);
    r_packet_t* vertices = batch.proto->vpacket[0];
    r_packet_t* indices = batch.proto->ipacket;
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(vertices->ref_count, 1) << "the proto holds the packets alone";
    EXPECT_EQ(indices->ref_count, 1);
    const r_packet_layout_t* layout = vertices->vertex_layout;
    ASSERT_NE(layout, nullptr);
    // The formats must agree with the bytes the block reserves per vertex: 12 for each float3, 4
    // for the colours and 8 for the float2. Fibre 1 is not used by a batch and has no format.
    EXPECT_EQ(*layout->fibres[0].format, packet_float3);
    EXPECT_EQ(*layout->fibres[2].format, packet_float3);
    EXPECT_EQ(*layout->fibres[3].format, packet_ubyte4);
    EXPECT_EQ(*layout->fibres[8].format, packet_float2);
    EXPECT_EQ(layout->fibres[1].format, nullptr);
    EXPECT_EQ(*indices->index_layout->format, packet_ushort1);

    // The capacities are larger than the counts set below, so a count function that returned the
    // capacity would give 4 and 6 instead of 3 and 5.
    batch.vertex_capacity = 4;
    batch.index_capacity = 6;
    ASSERT_TRUE(render_batch_prepare(&batch));
    batch.vertex_count = 3;
    batch.index_count = 5;
    // An accessor returns a pointer to the stream's address rather than the address itself, so
    // each result is dereferenced. The packets were made before the streams existed and must still
    // report the batch's present pointers and counts.
    uintptr_t scratch = 0;
    EXPECT_EQ(*layout->fibres[0].accessor(&scratch, vertices), reinterpret_cast<uintptr_t>(batch.positions));
    EXPECT_EQ(*layout->fibres[2].accessor(&scratch, vertices), reinterpret_cast<uintptr_t>(batch.second));
    EXPECT_EQ(*layout->fibres[3].accessor(&scratch, vertices), reinterpret_cast<uintptr_t>(batch.colours));
    EXPECT_EQ(*layout->fibres[8].accessor(&scratch, vertices), reinterpret_cast<uintptr_t>(batch.texcoords));
    EXPECT_EQ(*indices->index_layout->accessor(&scratch, indices), reinterpret_cast<uintptr_t>(batch.indices));
    EXPECT_EQ(layout->count(vertices), 3u);
    EXPECT_EQ(indices->index_layout->count(indices), 5u);

    render_batch_release(&batch);
    EXPECT_EQ(batch.proto, nullptr);
    EXPECT_EQ(batch.block, nullptr);
    EXPECT_EQ(batch.positions, nullptr);
}

TEST_F(world_utility_test_t, preparing_lays_the_streams_out_in_one_block_that_only_grows)
{
    render_batch_t batch;
    render_proto_batch_init(&batch, nullptr);
    batch.vertex_capacity = 10;
    batch.index_capacity = 30;
    ASSERT_TRUE(render_batch_prepare(&batch));
    // A vertex takes 12 + 12 + 8 + 4 = 36 bytes and an index 2, written here as 18 and 1 units of
    // two bytes: (180 + 30) * 2 = 420 bytes.
    EXPECT_EQ(batch.block_size, size_t((18 * 10 + 30) * 2));
    const uint8_t* block = static_cast<const uint8_t*>(batch.block);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.positions), block);
    // Each stream begins where the one before it ends at full capacity, in the order positions,
    // second, texcoords, colours, indices. For 10 vertices the offsets are 0, 120, 240, 320 and
    // 360.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.second), block + 12 * 10);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.texcoords), block + 24 * 10);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.colours), block + 32 * 10);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.indices), block + 36 * 10);

    // Smaller capacities fit: block and streams stay.
    const vec3* second = batch.second;
    // This needs only (90 + 12) * 2 = 204 of the 420 bytes. The streams keep the offsets of the
    // larger layout, so they are not packed again for 5 vertices.
    batch.vertex_capacity = 5;
    batch.index_capacity = 12;
    ASSERT_TRUE(render_batch_prepare(&batch));
    EXPECT_EQ(batch.block, block);
    EXPECT_EQ(batch.second, second);
    EXPECT_EQ(batch.block_size, size_t((18 * 10 + 30) * 2));

    batch.vertex_capacity = 100;
    batch.index_capacity = 300;
    ASSERT_TRUE(render_batch_prepare(&batch));
    // Now 4200 bytes are needed and the block has to grow. The offsets follow the new capacity,
    // with the indices at 36 * 100 = 3600. The check reads batch.block afresh because the grown
    // block may have another address.
    EXPECT_EQ(batch.block_size, size_t((18 * 100 + 300) * 2));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.indices), static_cast<const uint8_t*>(batch.block) + 3600);
    render_batch_release(&batch);
}

}  // namespace
