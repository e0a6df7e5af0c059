// item tree tests: every item in one leaf of its class's tree, touching bounds found, walks that visit each item once
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/game/management/world_fixture.h"

using namespace morva;

namespace {

using item_tree_test_t = world_fixture_t;

// The k-DOP of the box between two corners.
kdop_node_t box(const vec3& low, const vec3& high)
{
    // All eight corners go in, not just low and high, because the diagonal axes of a k-DOP can
    // have their extremes at the other corners. The bits of corner choose high or low for x, y and
    // z: corner 5 is binary 101 and gives (high.x, low.y, high.z).
    kdop_node_t bounds = kdop_empty();
    for (int corner = 0; corner < 8; ++corner)
        kdop_add_point(&bounds, vec3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                     corner & 4 ? high.z : low.z));
    return bounds;
}

// The leaves of a tree with their item lists; checks that each leaf's bounds hold its items'.
void collect(const base_ctrl_u* world, const kdop_node_t* node, std::vector<std::vector<uint32_t>>& leaves)
{
    if (!node)
        return;
    if (!node->is_leaf()) {
        // A failed ASSERT_NE leaves this call alone; the calling test goes on, without the leaves
        // below this node.
        ASSERT_NE(node->left, nullptr);
        ASSERT_NE(node->right, nullptr);
        collect(world, node->left, leaves);
        collect(world, node->right, leaves);
        return;
    }
    // objects() points at count indices into world->items, not at the items themselves.
    leaves.emplace_back(node->objects(), node->objects() + node->count);
    for (uint32_t index : leaves.back()) {
        const kdop_item_u* item = world->items.get(index);
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            // A leaf may reach past its items but must not fall short of them on any axis, slanted
            // ones included: a walk that rejects the leaf by its bounds would lose an item it
            // should have found.
            EXPECT_LE(node->minimum[axis], item->bounds.minimum[axis]);
            EXPECT_GE(node->maximum[axis], item->bounds.maximum[axis]);
        }
    }
}

TEST_F(item_tree_test_t, every_item_stands_in_exactly_one_leaf_of_the_tree_of_its_class)
{
    // The fixed seed makes a failure repeatable with the same build.
    std::mt19937 random(4711);
    std::uniform_real_distribution<float> place(-2000.0f, 2000.0f);
    std::uniform_real_distribution<float> size(0.0f, 40.0f);
    for (unsigned i = 0; i < 300; ++i) {
        // The factor flattens the world to heights from -100 to 100, while x and z spread over
        // -2000 to 2000.
        const vec3 low(place(random), place(random) * 0.05f, place(random));
        add_item(uint8_t(random() % 3), low, low + vec3(size(random), size(random), size(random)));
    }
    world->rebuild_item_trees();

    std::map<uint32_t, unsigned> seen;
    for (unsigned tree = 0; tree < ITEM_TREE_COUNT; ++tree) {
        std::vector<std::vector<uint32_t>> leaves;
        collect(world.get(), world->item_trees[tree].root, leaves);
        for (const std::vector<uint32_t>& leaf : leaves)
            for (uint32_t index : leaf) {
                ++seen[index];
                ASSERT_LT(index, world->items.count());
                EXPECT_EQ(world->items.get(index)->get_tree_index(), tree) << index;
            }
    }
    // Two checks together prove "exactly one": 300 distinct indices mean that no item is missing,
    // and a count of 1 for each means that none stands in two leaves or two trees.
    ASSERT_EQ(seen.size(), 300u);
    for (const auto& entry : seen)
        EXPECT_EQ(entry.second, 1u) << "item " << entry.first;

    // A rebuild replaces the trees whole.
    world->rebuild_item_trees();
    std::vector<std::vector<uint32_t>> leaves;
    collect(world.get(), world->item_trees[0].root, leaves);
    EXPECT_FALSE(leaves.empty());
}

TEST_F(item_tree_test_t, without_cut_planes_the_third_tree_is_empty_and_its_walk_finds_nothing)
{
    counted_row_u* item = add_row_box({0, 0, 0}, {1, 1, 1});
    add_item(1, {0, 0, 0}, {1, 1, 1});
    world->rebuild_item_trees();
    EXPECT_NE(world->item_trees[0].root, nullptr);
    EXPECT_NE(world->item_trees[1].root, nullptr);
    EXPECT_EQ(world->item_trees[2].root, nullptr);
    const kdop_node_t everything = box(vec3(-1e6f, -1e6f, -1e6f), vec3(1e6f, 1e6f, 1e6f));
    // A null root is a valid argument and yields false. The item's single update, checked below,
    // therefore comes from the second walk.
    EXPECT_FALSE(walk_query_visibility(world->item_trees[2].root, everything));
    EXPECT_TRUE(walk_query_visibility(world->item_trees[0].root, everything));
    EXPECT_EQ(item->calls.visibility_updates, 1u);
}

TEST_F(item_tree_test_t, a_near_visit_takes_the_cube_of_half_the_smallest_extent)
{
    // Extents (2, 8, 30) around (100, 0, 100): the cube from 99 to 101 on each axis.
    counted_row_u* touching = add_row_box({101, 0, 99.5f}, {103, 1, 100.5f});
    // Starts 0.01 past the cube's face at x = 101, where the box before it starts exactly on the
    // face and still counts as touched.
    counted_row_u* beyond = add_row_box({101.01f, 0, 99.5f}, {103, 1, 100.5f});
    counted_row_u* above = add_row_box({99.5f, 1.01f, 99.5f}, {100.5f, 2, 100.5f});
    counted_row_u* inside = add_row_box({99.9f, 0, 99.9f}, {100.1f, 0.1f, 100.1f});
    // Fills the cube exactly, y from -1 to 1 included, so bounds alone could not keep it out of
    // the visit.
    item_calls_t* elsewhere = calls_of(add_item(1, {99, -1, 99}, {101, 1, 101}));
    // Far boxes that give the tree something to reject. The one for i = 10 spans x from 100 to 105
    // and meets the cube on x and y, so z has to rule it out.
    for (int i = 0; i < 40; ++i)
        add_row_box({float(i) * 10, 0, -500}, {float(i) * 10 + 5, 3, -495});
    world->rebuild_item_trees();
    world->time_used_ms = 0.0f;

    world->visit_items_near(vec3(100, 0, 100), vec3(2, 8, 30));
    EXPECT_EQ(touching->calls.segment_requests, 1u);
    EXPECT_EQ(inside->calls.segment_requests, 1u);
    EXPECT_EQ(beyond->calls.segment_requests, 0u);
    EXPECT_EQ(above->calls.segment_requests, 0u);
    // Only the static tree is visited.
    EXPECT_EQ(elsewhere->segment_requests, 0u);
    EXPECT_GE(world->time_used_ms, 0.0f);
    // Indices 0 to 4 are the five boxes checked by name above; the far ones start at 5.
    for (unsigned i = 5; i < world->items.count(); ++i)
        EXPECT_EQ(calls_of(world->items.get(i))->segment_requests, 0u) << i;
}

TEST_F(item_tree_test_t, the_visibility_walk_updates_each_overlapping_static_item_once_within_budget)
{
    std::vector<counted_row_u*> row;
    // Box i spans x from 4i to 4i + 3, which leaves gaps of 1 between neighbours.
    for (int i = 0; i < 50; ++i)
        row.push_back(add_row_box({float(i) * 4, 0, 0}, {float(i) * 4 + 3, 2, 3}));
    item_calls_t* place = calls_of(add_item(1, {0, 0, 0}, {400, 5, 5}));
    world->rebuild_item_trees();

    // A volume over x from 10 to 50: items 2 to 12 overlap it (item 2 ends at 11, item 12
    // starts at 48).
    const kdop_node_t volume = box(vec3(10, -1, -1), vec3(50, 3, 4));
    EXPECT_TRUE(walk_query_visibility(world->item_trees[0].root, volume));
    for (int i = 0; i < 50; ++i) {
        // The neighbours just outside are item 1, which ends at 7, and item 13, which starts at
        // 52.
        const unsigned expected = i >= 2 && i <= 12 ? 1u : 0u;
        EXPECT_EQ(row[i]->calls.visibility_updates, expected) << i;
        EXPECT_EQ(row[i]->calls.over_budget_updates, 0u) << i;
    }
    // This box overlaps the volume as well, but the walk began at the root of tree 0 and cannot
    // reach tree 1.
    EXPECT_EQ(place->visibility_updates, 0u);
}

}  // namespace
