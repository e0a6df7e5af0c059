// k-DOP tree resource tests: leaves and inner nodes in the block, bounds, relocation, damaged files, the guard hold and the purge
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/management/kdop_resource.h"
#include "game/module/game_guard.h"
#include "morvane/mm_manager.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/game/models/model_test_fixture.h"

using namespace morva;

namespace {

// Builds ".btr" bytes.
struct btr_t {
    // Nodes are written parent first: an inner node is one byte, followed by its two subtrees.
    // Calls can be chained in that order because inner() and leaf() return the builder.
    std::string bytes;
    btr_t& inner()
    {
        bytes += char(1);
        return *this;
    }
    // A leaf takes 27 bytes plus 4 per entry: the tag, two corners of 12 bytes each and a 16-bit
    // count. A negative count writes the real number of entries; any other value is written as
    // given, so a test can announce more entries than follow.
    btr_t& leaf(std::vector<float> a, std::vector<float> b, std::vector<uint32_t> entries, int count = -1)
    {
        bytes += char(0);
        for (float f : a)
            put(&f, 4);
        for (float f : b)
            put(&f, 4);
        const uint16_t n = uint16_t(count < 0 ? entries.size() : unsigned(count));
        put(&n, 2);
        for (uint32_t e : entries)
            put(&e, 4);
        return *this;
    }
    void put(const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); }
};

// The callbacks are plain functions without a context argument, so their balance lives at
// namespace scope and SetUp resets it for each test.
int locks = 0;
void count_lock() { ++locks; }
void count_unlock() { --locks; }

class kdop_resource_test_t : public model_fixture_t {
protected:
    void SetUp() override
    {
        model_fixture_t::SetUp();
        locks = 0;
        console_set_lock_callbacks(count_lock, count_unlock);
        ASSERT_TRUE(kdop_register_loader());
    }
    void TearDown() override
    {
        // The order matters: the purge takes only trees without references, so the held ones are
        // released first, and the callbacks stay set until the purge has given back its locks.
        for (c_item_t* item : held)
            item->release();
        held.clear();
        kdop_purge_unreferenced();
        kdop_unregister_loader();
        console_set_lock_callbacks(nullptr, nullptr);
        model_fixture_t::TearDown();
    }
    // The loaded tree of the file, or null.
    kdop_u* load(const std::string& name, const btr_t& file)
    {
        write_file(name, file.bytes);
        c_item_t* item = mm_obtain(MM_LOAD | MM_KEEP_REF, string(("/" + name).c_str()), &kdop_u::unit_descriptor, 0);
        if (!item)
            return nullptr;
        // Stored before the validity check, so that TearDown also releases the reference to an
        // item whose load failed.
        held.push_back(item);
        return item->unit && item->has(CI_MEM_VALID) ? static_cast<kdop_u*>(item->unit) : nullptr;
    }
    std::vector<c_item_t*> held;
};

const uint8_t* byte_at(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

TEST_F(kdop_resource_test_t, one_leaf_loads_into_a_leaf_sized_block)
{
    kdop_u* tree = load("one.btr", btr_t().leaf({0, 0, 0}, {1, 1, 1}, {}));
    ASSERT_TRUE(tree) << messages.all();
    const kdop_node_t* root = tree->root();
    ASSERT_TRUE(root);
    EXPECT_EQ(tree->get_item()->data_size, kdop_leaf_size(0));
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_EQ(root->count, 0u);
}

TEST_F(kdop_resource_test_t, nodes_follow_one_another_with_their_bounds)
{
    // Inner: first an empty leaf, then a leaf with corners (0, 0, 5) and (2, 2, 1).
    kdop_u* tree = load("two.btr", btr_t().inner().leaf({-4, -1, 0}, {-3, 0, 1}, {}).leaf({0, 0, 5}, {2, 2, 1}, {7, 9}));
    ASSERT_TRUE(tree) << messages.all();
    const kdop_node_t* root = tree->root();
    ASSERT_TRUE(root && root->left && root->right);
    EXPECT_EQ(tree->get_item()->data_size, KDOP_INNER_SIZE + kdop_leaf_size(0) + kdop_leaf_size(2));
    // The subtree that comes first in the file becomes the right child, and the second becomes the
    // left.
    const kdop_node_t* empty = root->right;  // the first subtree
    const kdop_node_t* full = root->left;    // the second
    EXPECT_EQ(byte_at(empty), byte_at(root) + KDOP_INNER_SIZE);
    EXPECT_EQ(byte_at(full), byte_at(empty) + kdop_leaf_size(0)) << "right behind the empty leaf";
    EXPECT_EQ(empty->count, 0u);
    ASSERT_EQ(full->count, 2u);
    EXPECT_EQ(full->objects()[0], 7u);
    EXPECT_EQ(full->objects()[1], 9u);
    // The third axis holds negated z, so z from 1 to 5 becomes -5 to -1. The last two are (x - z)
    // / 2 and (x + z) / 2 over the whole box: (0 - 5) / 2 = -2.5 up to (2 - 1) / 2 = 0.5, and (0 +
    // 1) / 2 = 0.5 up to (2 + 5) / 2 = 3.5.
    const float low[5] = {0.0f, 0.0f, -5.0f, -2.5f, 0.5f}, high[5] = {2.0f, 2.0f, -1.0f, 0.5f, 3.5f};
    for (unsigned axis = 0; axis < 5; ++axis) {
        EXPECT_FLOAT_EQ(full->minimum[axis], low[axis]) << axis;
        EXPECT_FLOAT_EQ(full->maximum[axis], high[axis]) << axis;
        // An empty leaf still counts with its corners: on the first axis it brings the root's
        // minimum down to -4.
        EXPECT_EQ(root->minimum[axis], std::min(empty->minimum[axis], full->minimum[axis])) << axis;
        EXPECT_EQ(root->maximum[axis], std::max(empty->maximum[axis], full->maximum[axis])) << axis;
    }
}

TEST_F(kdop_resource_test_t, a_moved_block_keeps_every_child_on_its_node)
{
    // Allocated ahead of the tree so that freeing it later opens a gap, which lets compact() move
    // the tree's block.
    c_item_t* filler = mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &resource_unit_u::unit_descriptor, 0);
    ASSERT_TRUE(filler && manager->alloc_data(filler, 4096));
    btr_t file;
    // The second inner() opens the root's first subtree, which takes leaves 1 and 2; leaf 3 is the
    // root's second subtree.
    file.inner().inner().leaf({0, 0, 0}, {1, 1, 1}, {1}).leaf({2, 0, 0}, {3, 1, 1}, {2}).leaf({5, 0, 0}, {6, 1, 1}, {3});
    kdop_u* tree = load("moved.btr", file);
    ASSERT_TRUE(tree) << messages.all();
    const void* was = tree->get_item()->data;
    manager->release_data(filler);
    filler->release();
    manager->pool().compact(SIZE_MAX);
    // Node pointers do not outlive a move, so the root is fetched again after compact().
    const kdop_node_t* root = tree->root();
    // Without a real move the checks below would prove nothing.
    ASSERT_NE(static_cast<const void*>(root), was);
    const kdop_node_t* first = root->right;
    ASSERT_EQ(byte_at(first), byte_at(root) + KDOP_INNER_SIZE);
    EXPECT_EQ(first->right->objects()[0], 1u);
    EXPECT_EQ(first->left->objects()[0], 2u);
    EXPECT_EQ(root->left->objects()[0], 3u);
}

TEST_F(kdop_resource_test_t, damaged_files_fail_with_path_and_offset_and_extra_bytes_are_ignored)
{
    // Offsets name the node that could not be read. In orphan.btr the inner byte and a leaf of 27
    // bytes end at 28, where the second subtree should start. In short.btr the count of 3 asks for
    // 39 bytes and 35 are there, yet the message gives byte 0, where the leaf begins.
    struct case_t {
        const char* name;
        std::string bytes;
        const char* message;  // null: loads
    } cases[] = {
        {"empty.btr", "", "ends inside its tree at byte 0"},
        {"orphan.btr", btr_t().inner().leaf({0, 0, 0}, {1, 1, 1}, {}).bytes, "ends inside its tree at byte 28"},
        {"short.btr", btr_t().leaf({0, 0, 0}, {1, 1, 1}, {1, 2}, 3).bytes, "truncated leaf at byte 0"},
        {"head.btr", btr_t().leaf({0, 0, 0}, {1, 1, 1}, {}).bytes.substr(0, 20), "truncated leaf at byte 0"},
        {"extra.btr", btr_t().leaf({0, 0, 0}, {1, 1, 1}, {4}).bytes + "trailing words", nullptr},
    };
    for (const case_t& c : cases) {
        // Cleared so that a message from an earlier case cannot satisfy this one.
        messages.entries.clear();
        kdop_u* tree = load(c.name, btr_t{c.bytes});
        if (!c.message) {
            ASSERT_TRUE(tree) << c.name << messages.all();
            EXPECT_EQ(tree->root()->objects()[0], 4u);
            continue;
        }
        EXPECT_FALSE(tree) << c.name;
        EXPECT_TRUE(messages.has(std::string("/") + c.name)) << c.name << messages.all();
        EXPECT_TRUE(messages.has(c.message)) << c.name << messages.all();
    }
}

TEST_F(kdop_resource_test_t, a_bound_tree_holds_the_guard_and_the_purge_frees_unreferenced_trees)
{
    kdop_u* tree = load("held.btr", btr_t().leaf({0, 0, 0}, {1, 1, 1}, {}));
    ASSERT_TRUE(tree);
    EXPECT_EQ(locks, 1);
    held.back()->release();
    // Dropped from the list as well, or TearDown would release the same reference twice.
    held.pop_back();
    // Losing its last reference does not unload the tree; it stays findable until the purge, which
    // also gives back the lock. The tree pointer must not be used after that.
    ASSERT_NE(manager->find(string("/held.btr")), nullptr);
    kdop_purge_unreferenced();
    EXPECT_EQ(manager->find(string("/held.btr")), nullptr);
    EXPECT_EQ(locks, 0);
}

}  // namespace
