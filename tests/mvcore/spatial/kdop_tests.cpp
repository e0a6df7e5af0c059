// k-DOP trees: building, node layout, leaf bounds, callbacks and the file record
#include "mvcore/alloc_hooks.h"
#include "mvcore/spatial/kdop.h"
#include "../image/memory_file.h"
#include "../image/message_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace morva;

namespace {

using vec3 = kdop_vec3_t;

// Builds k-DOP trees from boxes and checks the resulting block of nodes, its bounds and the
// callbacks. A build runs from build_start through build_object calls, wrapped by this helper, to
// build_end, which fills the tree; the same builder can then start again. Inner nodes and leaves
// lie in one block whose size is the sum of theirs, so the size checks count nodes. The last test
// writes the bounds of a node to an in-memory file and reads them back.
void add(kdop_builder_t& b, uint32_t word, vec3 lo, vec3 hi)
{
    kdop_bobj_t* o = b.build_object();
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_NE(o, nullptr);
    o->word = word;
    o->minimum = lo;
    o->maximum = hi;
    o->centre = (lo + hi) * 0.5f;
}

// Leaves in tree order (left first) with the depth of each.
void leaves(kdop_node_t const* n, unsigned depth, std::vector<std::pair<kdop_node_t const*, unsigned>>* out)
{
    if (n->is_leaf()) {
        out->push_back({n, depth});
        return;
    }
    leaves(n->left, depth + 1, out);
    leaves(n->right, depth + 1, out);
}

}  // namespace

TEST(kdop_builder, empty_build_gives_a_null_root)
{
    kdop_builder_t b;
    kdop_tree_t tree;
    // The arguments are the user pointer, the minimum node size, the wanted objects per leaf, and
    // the leaf, size and split callbacks; null callbacks leave the work to the builder.
    b.build_start(nullptr, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(b.state, kdop_builder_t::STATE_COLLECTING);
    EXPECT_TRUE(b.build_end(&tree));
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.block, nullptr);
    EXPECT_EQ(tree.size, 0u);
    EXPECT_EQ(b.state, kdop_builder_t::STATE_IDLE);
}

TEST(kdop_builder, leaf_is_the_box_widened_by_one_on_every_plane)
{
    kdop_builder_t b;
    kdop_tree_t tree;
    // Settings below the range are raised to its lower end: -5 to 0 and 0 to 1.
    b.build_start(nullptr, -5.0f, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(b.minimum_size, 0.0f);
    EXPECT_EQ(b.leaf_size, 1);
    // the corners given the wrong way round still bound the same box
    add(b, 77, vec3(1, 1, 1), vec3(0, 0, 0));
    ASSERT_TRUE(b.build_end(&tree));
    kdop_node_t const* leaf = tree.root;
    ASSERT_TRUE(leaf->is_leaf());
    EXPECT_EQ(tree.size, kdop_leaf_size(1));
    EXPECT_EQ(leaf->count, 1);
    EXPECT_EQ(leaf->objects()[0], 77u);
    // Before widening by 1 the box spans 0 to 1 on the first four planes and -0.5 to 0.5 on the
    // last.
    float const lo[5] = {-1, -1, -1, -1, -1.5f}, hi[5] = {2, 2, 2, 2, 1.5f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(leaf->minimum[i], lo[i]) << i;
        EXPECT_FLOAT_EQ(leaf->maximum[i], hi[i]) << i;
    }
}

TEST(kdop_builder, two_objects_layout)
{
    kdop_builder_t b;
    kdop_tree_t tree;
    b.build_start(nullptr, 0, 1, nullptr, nullptr, nullptr);
    add(b, 1, vec3(-1, 0, 0), vec3(1, 1, 1));   // centre x 0
    add(b, 2, vec3(9, 0, 0), vec3(11, 1, 1));   // centre x 10, beyond the split value 5
    ASSERT_TRUE(b.build_end(&tree));
    ASSERT_EQ(tree.size, KDOP_INNER_SIZE + 2 * kdop_leaf_size(1));
    kdop_node_t const* root = tree.root;
    EXPECT_EQ(reinterpret_cast<uint8_t const*>(root), tree.block);
    // the second child's leaf directly follows the inner node, then the first child's
    EXPECT_EQ(reinterpret_cast<uint8_t const*>(root->right), tree.block + KDOP_INNER_SIZE);
    EXPECT_EQ(reinterpret_cast<uint8_t const*>(root->left), tree.block + KDOP_INNER_SIZE + kdop_leaf_size(1));
    EXPECT_EQ(root->right->objects()[0], 2u);
    EXPECT_EQ(root->left->objects()[0], 1u);
    // The leaves are widened already (-1 - 1 = -2 and 11 + 1 = 12), and the inner node encloses
    // them without widening again.
    EXPECT_FLOAT_EQ(root->minimum[0], -2);
    EXPECT_FLOAT_EQ(root->maximum[0], 12);
    EXPECT_FLOAT_EQ(root->maximum[1], 2);
}

TEST(kdop_builder, identical_centres_split_by_halves)
{
    kdop_builder_t b(3, 2);  // small pages: the pools grow while building
    kdop_tree_t tree;
    b.build_start(nullptr, 0, 1, nullptr, nullptr, nullptr);
    // No split value can part equal centres, so the objects are halved by number: 64, 32, 16 and
    // so on down to 1 takes 6 levels.
    for (uint32_t i = 0; i < 64; ++i) add(b, i, vec3(-1, -1, -1), vec3(1, 1, 1));
    ASSERT_TRUE(b.build_end(&tree));
    std::vector<std::pair<kdop_node_t const*, unsigned>> found;
    leaves(tree.root, 0, &found);
    ASSERT_EQ(found.size(), 64u);
    std::vector<bool> seen(64);
    for (auto const& [leaf, depth] : found) {
        EXPECT_EQ(depth, 6u);
        EXPECT_EQ(leaf->count, 1);
        seen[leaf->objects()[0]] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 64);
    // A binary tree with 64 leaves has 63 inner nodes.
    EXPECT_EQ(tree.size, 63 * KDOP_INNER_SIZE + 64 * kdop_leaf_size(1));
}

TEST(kdop_builder, small_boxes_and_refusing_split_callbacks_make_leaves)
{
    kdop_builder_t b;
    kdop_tree_t tree;
    // extent 0.5 on every axis, minimum node size 1: one leaf of all ten objects
    b.build_start(nullptr, 1.0f, 1, nullptr, nullptr, nullptr);
    for (uint32_t i = 0; i < 10; ++i) add(b, i, vec3(i * 0.05f, 0, 0), vec3(i * 0.05f, 0.5f, 0.5f));
    ASSERT_TRUE(b.build_end(&tree));
    ASSERT_TRUE(tree.root->is_leaf());
    // Ten objects share a leaf although 1 was asked for, because a node below the minimum size is
    // not split.
    EXPECT_EQ(tree.root->count, 10);
    EXPECT_EQ(tree.size, kdop_leaf_size(10));
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(tree.root->objects()[i], i);

    auto refuse = [](float*, unsigned*, unsigned, vec3 const&, vec3 const&, void* user, kdop_builder_t*) {
        ++*static_cast<int*>(user);
        return false;
    };
    int calls = 0;
    // Five objects exceed the leaf size of 2, so a split is tried; one refusal settles it and the
    // node becomes a leaf.
    b.build_start(&calls, 0, 2, nullptr, nullptr, refuse);
    for (uint32_t i = 0; i < 5; ++i) add(b, i, vec3(i * 10.0f, 0, 0), vec3(i * 10.0f + 1, 1, 1));
    ASSERT_TRUE(b.build_end(&tree));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tree.root->count, 5);
}

namespace {

// A leaf callback that writes only the words and counts its calls through the user word.
struct leaf_probe_t {
    unsigned leaves = 0;
    unsigned extra = 0;  // bytes taken beyond what the size callback announced
};

// Announces the bytes a leaf will take. The block is sized from these figures, so the leaf
// callback must not take more.
unsigned probe_size(kdop_bnod_t* leaf, void*) { return unsigned(kdop_leaf_size(leaf->count)); }

kdop_node_t* probe_leaf(kdop_bnod_t* leaf, void* user, kdop_builder_t* b)
{
    leaf_probe_t* probe = static_cast<leaf_probe_t*>(user);
    ++probe->leaves;
    EXPECT_EQ(b->current_leaf, leaf);
    EXPECT_EQ(b->state, kdop_builder_t::STATE_WRITING);
    kdop_node_t* node = b->take(kdop_leaf_size(leaf->count) + probe->extra);
    *node = kdop_node_t{nullptr, nullptr, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, uint16_t(leaf->count)};
    uint32_t* words = node->objects();
    // Visits the objects of the current leaf; their number has to match leaf->count, for which the
    // space was taken.
    for (vdatalist_node_t* n = b->visit_first(); n != b->visit_end(); n = n->next)
        *words++ = kdop_builder_t::object_of(n)->word;
    return node;
}

}  // namespace

TEST(kdop_builder, leaf_callback_writes_the_leaves)
{
    kdop_builder_t b;
    kdop_tree_t tree;
    leaf_probe_t probe;
    b.build_start(&probe, 0, 1, probe_leaf, probe_size, nullptr);
    for (uint32_t i = 0; i < 3; ++i) add(b, 100 + i, vec3(i * 10.0f, 0, 0), vec3(i * 10.0f + 1, 1, 1));
    ASSERT_TRUE(b.build_end(&tree));
    EXPECT_EQ(probe.leaves, 3u);
    EXPECT_EQ(tree.size, 2 * KDOP_INNER_SIZE + 3 * kdop_leaf_size(1));
    EXPECT_FLOAT_EQ(tree.root->maximum[4], 1.0f);  // inner nodes take the callback's bounds
}

TEST(kdop_builder_death, a_leaf_callback_past_the_block_asserts)
{
    auto overrun = [] {
        // Lets the assertion text reach standard error, where the death test looks for it.
        message_stdio_t console;
        kdop_builder_t b;
        kdop_tree_t tree;
        leaf_probe_t probe;
        // Both leaves ask for 8 bytes beyond their announced size. The first eats into the
        // second's share, and the second would run past the end of the block.
        probe.extra = 8;
        b.build_start(&probe, 0, 1, probe_leaf, probe_size, nullptr);
        for (uint32_t i = 0; i < 2; ++i) add(b, i, vec3(i * 10.0f, 0, 0), vec3(i * 10.0f + 1, 1, 1));
        b.build_end(&tree);
    };
    EXPECT_DEATH(overrun(), "Assertion `");
}

namespace {
size_t refused_size;
// Refuses exactly one size, so the builder's other allocations can succeed. The size is a global
// because the hook is a plain function without a user pointer.
void* refusing_new_vector(size_t size) { return size == refused_size ? nullptr : malloc(size); }
}  // namespace

TEST(kdop_builder, a_block_that_cannot_be_allocated_fails_and_empties_the_lists)
{
    message_capture_t log;
    kdop_builder_t b;
    kdop_tree_t tree;
    b.build_start(nullptr, 0, 1, nullptr, nullptr, nullptr);
    add(b, 1, vec3(0, 0, 0), vec3(1, 1, 1));
    add(b, 2, vec3(5, 0, 0), vec3(6, 1, 1));
    // This must equal the block size of one inner node and two one-object leaves; with another
    // value the block would not be refused and the build would succeed.
    refused_size = KDOP_INNER_SIZE + 2 * kdop_leaf_size(1);
    mvcore_system_new_vector = refusing_new_vector;
    bool const built = b.build_end(&tree);
    // The hook is taken out before the checks, so it affects nothing but build_end.
    mvcore_system_new_vector = nullptr;
    EXPECT_FALSE(built);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(b.objects.get_count(), 0u);
    EXPECT_EQ(b.nodes.get_count(), 0u);

    // the builder starts again cleanly, with no marker taken for an object
    b.build_start(nullptr, 0, 1, nullptr, nullptr, nullptr);
    add(b, 3, vec3(0, 0, 0), vec3(1, 1, 1));
    ASSERT_TRUE(b.build_end(&tree));
    EXPECT_EQ(tree.root->count, 1);
    EXPECT_EQ(tree.root->objects()[0], 3u);
}

TEST(kdop_node, record_round_trip_and_short_file)
{
    kdop_node_t node{nullptr, nullptr, {-1.5f, 2, 3, 4, 5}, {6, 7, 8, 9, 1e30f}, 0};
    memory_file_t file;
    ASSERT_TRUE(node.write(file));
    // Ten floats of 4 bytes make the record; the child pointers and the count are not in it.
    ASSERT_EQ(file.bytes.size(), 40u);
    EXPECT_EQ(file.bytes[0], 0x00);  // -1.5f is 0xBFC00000, little-endian
    EXPECT_EQ(file.bytes[2], 0xC0);
    EXPECT_EQ(file.bytes[3], 0xBF);

    kdop_node_t back{};
    ASSERT_TRUE(file.seek(0, FS_SEEK_SET));
    ASSERT_TRUE(back.read(file));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.minimum[i], node.minimum[i]);
        EXPECT_EQ(back.maximum[i], node.maximum[i]);
    }

    // a file that ends after six floats: the seventh becomes 0, the later ones stay
    file.bytes.resize(24);
    ASSERT_TRUE(file.seek(0, FS_SEEK_SET));
    kdop_node_t cut{nullptr, nullptr, {9, 9, 9, 9, 9}, {9, 9, 9, 9, 9}, 0};
    // 24 bytes hold the five minimums and maximum[0]. A failed read thus leaves a partly changed
    // node, which callers must not take for a whole one.
    EXPECT_FALSE(cut.read(file));
    EXPECT_EQ(cut.minimum[4], 5);
    EXPECT_EQ(cut.maximum[0], 6);
    EXPECT_EQ(cut.maximum[1], 0);
    EXPECT_EQ(cut.maximum[2], 9);

    memory_file_t failing;
    failing.fail_after = 12;
    EXPECT_FALSE(node.write(failing));
    // The three floats written before the failure stay in the file.
    EXPECT_EQ(failing.bytes.size(), 12u);
}
