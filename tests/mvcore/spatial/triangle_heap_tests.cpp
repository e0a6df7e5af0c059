// triangle heap: triangle words, exact mesh leaves, slots and the root tree
#include "mvcore/spatial/triangle_heap.h"
#include "../image/message_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace morva;

namespace {

// The using-declaration makes build_root_tree public, so the tests can rebuild the root tree
// directly.
struct heap_t : triangle_heap_t {
    using triangle_heap_t::build_root_tree;
};

// Goes depth first, left before right, and appends the leaves it meets. A null node adds nothing,
// so an empty tree yields no leaves.
void collect(kdop_node_t const* n, std::vector<kdop_node_t const*>* out)
{
    if (!n) return;
    if (n->is_leaf()) {
        out->push_back(n);
        return;
    }
    collect(n->left, out);
    collect(n->right, out);
}

// Sorts the words because the build may spread triangles over the leaves in any order; the tests
// compare only which words exist.
std::vector<uint32_t> words_of(kdop_tree_t const& tree)
{
    std::vector<kdop_node_t const*> leaves;
    collect(tree.root, &leaves);
    std::vector<uint32_t> words;
    for (kdop_node_t const* leaf : leaves) words.insert(words.end(), leaf->objects(), leaf->objects() + leaf->count);
    std::sort(words.begin(), words.end());
    return words;
}

// A row of n unit triangles along x, as a strip of n + 2 vertices.
std::vector<float> strip(unsigned n, float y = 0)
{
    std::vector<float> v;
    for (unsigned i = 0; i < n + 2; ++i) {
        // y alternates between y and y + 1, and triangle k uses vertices k to k + 2, so it spans x
        // from k to k + 2.
        v.insert(v.end(), {float(i), y + float(i % 2), 0});
    }
    return v;
}

}  // namespace

// A word holds the slot number above bit 24 and a position below it. In a strip the position
// counts triangles; in an index list it is the place of the triangle's first index, so the second
// triangle of slot 1 is 1 << 24 | 3.
TEST(triangle_heap, strip_and_list_words)
{
    heap_t heap;
    std::vector<float> const s = strip(2);  // 4 vertices: 2 triangles
    ASSERT_TRUE(heap.append(4, s.data(), 0, nullptr, 7));
    EXPECT_EQ(words_of(heap.get_slot(0).tree), (std::vector<uint32_t>{0, 1}));

    unsigned short const list[6] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(heap.append(4, s.data(), 6, list, 8));
    EXPECT_EQ(words_of(heap.get_slot(1).tree), (std::vector<uint32_t>{1u << 24 | 0, 1u << 24 | 3}));

    // fewer than three strip vertices: no triangle, an empty tree
    ASSERT_TRUE(heap.append(2, s.data(), 0, nullptr, 9));
    // The append succeeds and takes slot 2 even though there is nothing to bound.
    EXPECT_EQ(heap.get_slot(2).tree.root, nullptr);
    EXPECT_TRUE(heap.is_root_tree_changed());
}

TEST(triangle_heap, mesh_leaves_bound_the_vertices_exactly)
{
    heap_t heap;
    // stride 20: each vertex carries two floats besides x, y, z
    float const v[15] = {0, 0, 0, 99, 99, 1, 0, 0, 99, 99, 0, 2, 3, 99, 99};
    ASSERT_TRUE(heap.append(3, v, 0, nullptr, 1, 20));
    kdop_node_t const* leaf = heap.get_slot(0).tree.root;
    ASSERT_TRUE(leaf && leaf->is_leaf());
    EXPECT_EQ(heap.get_slot(0).tree.size, kdop_leaf_size(1));
    // The last two bounds agree with (x + z) / 2 and (x - z) / 2: the vertex (0, 2, 3) gives 1.5
    // and -1.5, and (1, 0, 0) gives 0.5 for both.
    float const lo[5] = {0, 0, 0, 0, -1.5f}, hi[5] = {1, 2, 3, 1.5f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(leaf->minimum[i], lo[i]) << i;
        EXPECT_FLOAT_EQ(leaf->maximum[i], hi[i]) << i;
    }

    // a long strip splits into leaves of at most four triangles, every one bounded
    std::vector<float> const s = strip(40);
    ASSERT_TRUE(heap.append(42, s.data(), 0, nullptr, 2));
    std::vector<kdop_node_t const*> leaves;
    collect(heap.get_slot(1).tree.root, &leaves);
    EXPECT_GT(leaves.size(), 1u);
    for (kdop_node_t const* l : leaves) {
        EXPECT_LE(l->count, 4);
        for (unsigned i = 0; i < l->count; ++i) {
            uint32_t const k = l->objects()[i] & TRIANGLE_POSITION_MASK;
            EXPECT_FLOAT_EQ(std::min(l->minimum[0], float(k)), l->minimum[0]);
            EXPECT_GE(l->maximum[0], float(k + 2));
            // Four neighbouring triangles from k on end at k + 5. The limit of k + 8 leaves some
            // slack but catches a leaf that gathers distant triangles.
            EXPECT_LE(l->maximum[0], float(k + 2) + 6);
        }
    }
    EXPECT_EQ(words_of(heap.get_slot(1).tree).size(), 40u);
}

TEST(triangle_heap, removed_slots_are_reused_last_freed_first)
{
    heap_t heap;
    std::vector<float> const s = strip(1);
    for (unsigned id : {10, 20, 30}) ASSERT_TRUE(heap.append(3, s.data(), 0, nullptr, id));
    EXPECT_EQ(heap.remove(20), 1u);
    EXPECT_EQ(heap.get_slot(1).identifier, triangle_mesh_t::FREE);
    EXPECT_EQ(heap.get_slot(1).tree.root, nullptr);
    ASSERT_TRUE(heap.append(3, s.data(), 0, nullptr, 40));
    EXPECT_EQ(heap.get_slot_count(), 3u);
    EXPECT_EQ(heap.get_slot(1).identifier, 40u);
    EXPECT_EQ(words_of(heap.get_slot(1).tree), (std::vector<uint32_t>{1u << 24}));

    // an identifier shared by two meshes removes both; the later freed slot is used first
    ASSERT_TRUE(heap.append(3, s.data(), 0, nullptr, 10));
    // Frees slot 0 and then slot 3, so the next append takes slot 3 and slot 0 stays free.
    EXPECT_EQ(heap.remove(10), 2u);
    ASSERT_TRUE(heap.append(3, s.data(), 0, nullptr, 50));
    EXPECT_EQ(heap.get_slot(3).identifier, 50u);
    // Slot 0 carries FREE as its identifier at this point, yet it must not be counted as a removed
    // mesh.
    EXPECT_EQ(heap.remove(triangle_mesh_t::FREE), 0u);
    EXPECT_EQ(heap.remove(12345), 0u);
}

TEST(triangle_heap, root_tree_links_the_mesh_roots)
{
    heap_t heap;
    std::vector<float> const a = strip(3, 0), b = strip(3, 100), c = strip(3, 200);
    ASSERT_TRUE(heap.append(5, a.data(), 0, nullptr, 1));
    heap.build_root_tree();
    EXPECT_FALSE(heap.is_root_tree_changed());
    // one mesh: the root tree's root is that mesh's own root node
    EXPECT_EQ(heap.get_root_tree().root, heap.get_slot(0).tree.root);

    ASSERT_TRUE(heap.append(5, b.data(), 0, nullptr, 2));
    ASSERT_TRUE(heap.append(5, c.data(), 0, nullptr, 3));
    // Leaves an empty slot between two used ones, which the root tree has to skip.
    heap.remove(2);
    heap.build_root_tree();
    std::vector<kdop_node_t const*> leaves;
    // Three triangles fit in one leaf, so each mesh root is itself a leaf and collect stops there.
    // With larger meshes it would walk on into their own trees, and the comparison below would
    // fail.
    collect(heap.get_root_tree().root, &leaves);
    std::vector<kdop_node_t const*> const roots = {heap.get_slot(0).tree.root, heap.get_slot(2).tree.root};
    EXPECT_EQ(leaves.size(), 2u);
    for (kdop_node_t const* leaf : leaves) EXPECT_NE(std::find(roots.begin(), roots.end(), leaf), roots.end());
    // The strip at 200 has its odd vertices at 201.
    EXPECT_FLOAT_EQ(heap.get_root_tree().root->maximum[1], 201);

    heap.remove(1);
    heap.remove(3);
    heap.build_root_tree();
    EXPECT_EQ(heap.get_root_tree().root, nullptr);
}

TEST(triangle_heap, at_most_255_slots)
{
    heap_t heap;
    std::vector<float> const s = strip(1);
    for (unsigned i = 0; i < TRIANGLE_HEAP_SLOTS_MAX; ++i) ASSERT_TRUE(heap.append(3, s.data(), 0, nullptr, i));
    EXPECT_FALSE(heap.append(3, s.data(), 0, nullptr, 999));
    EXPECT_EQ(heap.get_slot_count(), 255u);
    // a freed slot does not make room: the limit counts free slots too
    heap.remove(5);
    EXPECT_FALSE(heap.append(3, s.data(), 0, nullptr, 999));
    // The last slot is number 254, so its word is 0xFE000000 and the slot number still fits the
    // top eight bits.
    EXPECT_EQ(words_of(heap.get_slot(254).tree), (std::vector<uint32_t>{254u << 24}));
}
