// containers: arrays, block pools and pooled lists
#include <gtest/gtest.h>

#include <vector>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"

using namespace morva;

TEST(arrays, dynamic_capacity_grows_twice_plus_two)
{
    array_dyn_t<int> a;
    std::vector<unsigned> capacities;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(a.append(i));
        if (capacities.empty() || capacities.back() != a.get_capacity())
            capacities.push_back(a.get_capacity());
    }
    EXPECT_EQ(capacities, (std::vector<unsigned>{2, 6, 14}));
    EXPECT_EQ(a.count(), 7u);
    EXPECT_EQ(a[6], 6);
}

TEST(arrays, fixed_array_refuses_to_grow_past_its_room)
{
    array_fixed_t<int, 8> a;
    EXPECT_TRUE(a.resize(8));
    EXPECT_FALSE(a.resize(9));
    EXPECT_EQ(a.count(), 8u);
}

TEST(arrays, remove_returns_the_previous_index_so_loops_continue)
{
    array_dyn_t<int> a;
    for (int v : {1, 1, 2, 1, 3})
        a.append(v);
    EXPECT_EQ(a.remove(0), ~0u);
    // Remove every 1 in one pass that advances after each removal.
    for (unsigned i = 0; i < a.count(); ++i) {
        if (a[i] == 1)
            i = a.remove(i);
    }
    ASSERT_EQ(a.count(), 2u);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 3);
}

TEST(arrays, assignment_copies_elements)
{
    array_dyn_t<int> a, b;
    for (int v : {4, 5, 6})
        a.append(v);
    b = a;
    a[0] = 9;
    ASSERT_EQ(b.count(), 3u);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[2], 6);
}

TEST(arrays_death, index_overflow_stops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            morva::message_stdio_t console;
            array_dyn_t<int> a;
            a.append(1);
            (void)a[1];
        },
        "\\[array_t\\] boundary check failed - index overflow");
}

TEST(block_pool, blocks_round_to_the_pointer_size_and_pages_fill_in_order)
{
    bmem_manager_t pool;
    pool.set_pars(10, 4);
    EXPECT_EQ(pool.get_block_size(), 16u);
    char* blocks[5];
    for (auto& b : blocks)
        b = static_cast<char*>(pool.alloc());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocks[i], blocks[0] + 16 * i);
    // The fifth block comes from a second page.
    EXPECT_TRUE(blocks[4] < blocks[0] || blocks[4] >= blocks[0] + 64);
    pool.free(blocks[2]);
    EXPECT_EQ(pool.alloc(), blocks[2]);
}

namespace {

std::vector<int> values(const vptrlist_t& list)
{
    std::vector<int> out;
    for (vptrlist_node_t* n = list.get_first(); n; n = n->next)
        out.push_back(*static_cast<int*>(n->ptr));
    return out;
}

int compare_pointed_ints(const void* a, const void* b)
{
    int x = *static_cast<int*>((*static_cast<vptrlist_node_t* const*>(a))->ptr);
    int y = *static_cast<int*>((*static_cast<vptrlist_node_t* const*>(b))->ptr);
    return (x > y) - (x < y);
}

}  // namespace

TEST(ptr_list, positional_insert_and_append_with_no_node)
{
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(8, &pool);
    int v[] = {1, 2, 3};
    list.append(&v[1]);
    list.insert(nullptr, &v[2]);  // before none: at the back
    list.append(nullptr, &v[0]);  // after none: at the front
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    list.remove_all();
    EXPECT_EQ(list.get_count(), 0u);
}

TEST(ptr_list, sort_moves_pointers_and_keeps_nodes)
{
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(2, &pool);
    int v[] = {5, 3, 9, 1};
    std::vector<vptrlist_node_t*> nodes;
    for (int& x : v)
        nodes.push_back(list.append(&x));
    list.sort(compare_pointed_ints);
    EXPECT_EQ(values(list), (std::vector<int>{1, 3, 5, 9}));
    unsigned i = 0;
    for (vptrlist_node_t* n = list.get_first(); n; n = n->next)
        EXPECT_EQ(n, nodes[i++]);
    list.remove_all();
}
