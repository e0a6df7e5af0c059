// containers: arrays, block pools and pooled lists
#include <gtest/gtest.h>

#include <vector>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"
#include "mvcore/collections/list_links.h"
#include "mvcore/strings/string.h"

using namespace morva;

// Each growth takes the capacity from n to 2n + 2, so an empty array goes 0, 2, 6, 14. The loop
// records a capacity only when it changes: the first append allocates 2, the third needs 6 and the
// seventh needs 14.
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
    // The second template argument is the whole room. A resize to exactly 8 fits, while 9 is
    // refused with false and leaves the count at 8.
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
    // Removing index 0 returns 0 - 1, which wraps to ~0u in unsigned arithmetic. The ++i of a loop
    // wraps it back to 0, so the element that slid into the hole is looked at next.
    EXPECT_EQ(a.remove(0), ~0u);
    // Remove every 1 in one pass that advances after each removal.
    for (unsigned i = 0; i < a.count(); ++i) {
        // After the removal above the array holds 1, 2, 1, 3. At i = 0 the 1 goes and i restarts
        // at 0 on the 2; at i = 1 the next 1 goes, remove returns 0, and i = 1 then finds the 3.
        // Without assigning the result to i, the element after each removed one would be skipped.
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
    // Changing the source after the assignment shows whether the two arrays share storage: b[0]
    // must still be 4.
    a[0] = 9;
    ASSERT_EQ(b.count(), 3u);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[2], 6);
}

TEST(arrays, elements_with_storage_are_built_moved_and_destroyed)
{
    // Sanitizers report leaks or double frees if growth, removal or clearing mishandle them.
    array_dyn_t<string_dyn_t<>> a;
    // By the 2n + 2 rule, twenty appends pass through capacities 2, 6, 14 and 30, so strings
    // already stored are carried into new storage three times.
    for (int i = 0; i < 20; ++i) {
        string_dyn_t<> text;
        text.printf("item %d", i);
        ASSERT_TRUE(a.append(text));
    }
    EXPECT_STREQ(a[19].c_str(), "item 19");
    a.remove(0);
    EXPECT_STREQ(a[0].c_str(), "item 1");
    ASSERT_TRUE(a.append(a[0]));  // an element of the array itself, while it grows
    EXPECT_STREQ(a.last().c_str(), "item 1");
    // The capacity is taken before clear, which must destroy the strings but keep the room they
    // used. The resize to 3 then has to build fresh elements there, so that a[2] reads as an empty
    // string instead of an old text.
    unsigned capacity = a.get_capacity();
    a.clear();
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.get_capacity(), capacity);
    EXPECT_TRUE(a.resize(3));
    EXPECT_STREQ(a[2].c_str(), "");
}

TEST(arrays, fixed_array_copies_into_its_own_storage)
{
    array_fixed_t<int, 4> a;
    a.append(1);
    a.append(2);
    // The elements live inside the object, so the copy constructor must give b its own. Writing 5
    // to b[0] therefore leaves a[0] at 1.
    array_fixed_t<int, 4> b(a);
    b[0] = 5;
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b[1], 2);
    int sum = 0;
    // Iteration covers the elements in use, not the room of four: 5 + 2 = 7.
    for (int v : b)
        sum += v;
    EXPECT_EQ(sum, 7);
}

class arrays_death : public testing::Test {
protected:
    // The threadsafe style runs the test program afresh for each death test instead of only
    // forking, which avoids inheriting locks held by other threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(arrays_death, index_overflow_stops)
{
    // With one element, index 1 equals the count and is the first bad index. The console handler
    // is built inside the statement, so it exists in the child process, whose error output is
    // matched against the pattern.
    EXPECT_DEATH(
        {
            morva::message_stdio_t console;
            array_dyn_t<int> a;
            a.append(1);
            (void)a[1];
        },
        "\\[array_t\\] boundary check failed - index overflow");
}

TEST_F(arrays_death, iterator_outside_the_elements_stops)
{
    using small_t = array_fixed_t<int, 4>;
    // One element makes begin() the only position that can be read. The step before it must be
    // reported as an underflow.
    EXPECT_DEATH(
        {
            morva::message_stdio_t console;
            small_t a;
            a.append(1);
            a.check_iterator(a.begin());
            a.check_iterator(a.begin() - 1);
        },
        "iterator underflow");
    // The accepted range is half open. Here end() is one past the single element and is refused,
    // although the array has room for four.
    EXPECT_DEATH(
        {
            morva::message_stdio_t console;
            small_t a;
            a.append(1);
            a.check_iterator(a.end());
        },
        "iterator overflow");
}

TEST(block_pool, blocks_round_to_the_pointer_size_and_pages_fill_in_order)
{
    bmem_manager_t pool;
    // With 8-byte pointers a request for 10 bytes is rounded up to 16, and 4 blocks to a page make
    // a page of 64 bytes.
    pool.set_pars(10, 4);
    EXPECT_EQ(pool.get_block_size(), 16u);
    char* blocks[5];
    for (auto& b : blocks)
        b = static_cast<char*>(pool.alloc());
    // Blocks from a fresh page are handed out at rising addresses, 16 bytes apart, with nothing
    // between them.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocks[i], blocks[0] + 16 * i);
    // The fifth block comes from a second page.
    EXPECT_TRUE(blocks[4] < blocks[0] || blocks[4] >= blocks[0] + 64);
    // A freed block is reused before untouched ones: the second page still has three unused
    // blocks, yet the next alloc returns the block just freed.
    pool.free(blocks[2]);
    EXPECT_EQ(pool.alloc(), blocks[2]);
}

TEST(block_pool, tiny_blocks_hold_a_pointer)
{
    bmem_manager_t pool;
    pool.set_pars(1, 2);
    // A block is never smaller than a pointer, so 1 byte becomes sizeof(void*). A size that is
    // already a multiple, such as 24, is left as it is.
    EXPECT_EQ(pool.get_block_size(), sizeof(void*));
    pool.set_pars(24, 2);
    EXPECT_EQ(pool.get_block_size(), 24u);
}

namespace {

// Follows the forward links and reads each int through the stored pointer. The list holds only
// addresses, so the ints must outlive this call.
std::vector<int> values(const vptrlist_t& list)
{
    std::vector<int> out;
    for (vptrlist_node_t* n = list.get_first(); n; n = n->next)
        out.push_back(*static_cast<int*>(n->ptr));
    return out;
}

// The sort passes the addresses of slots that hold node pointers, hence the double indirection:
// slot, node, then the int its ptr refers to. A comparator that took its arguments as nodes would
// read the wrong memory.
int compare_pointed_ints(const void* a, const void* b)
{
    int x = *static_cast<int*>((*static_cast<vptrlist_node_t* const*>(a))->ptr);
    int y = *static_cast<int*>((*static_cast<vptrlist_node_t* const*>(b))->ptr);
    // Gives 1, 0 or -1 without subtracting the values, which could overflow for ints far apart.
    return (x > y) - (x < y);
}

}  // namespace

TEST(ptr_list, positional_insert_and_append_with_no_node)
{
    // The pool is declared before the list, so it is destroyed after it. Keep this order wherever
    // a list takes its nodes from a local pool.
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(8, &pool);
    int v[] = {1, 2, 3};
    // The contents go from 2 to 2, 3 and then 1, 2, 3. A null position is thus valid for both
    // calls, and each treats it as the opposite end.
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
    // Nodes are remembered in insertion order, to be compared with the order of the chain after
    // the sort.
    for (int& x : v)
        nodes.push_back(list.append(&x));
    // The nodes stay where they are and their ptr values are rearranged. The first node held the
    // address of 5 before and holds that of 1 afterwards, so a node pointer kept across a sort may
    // lead to another item.
    list.sort(compare_pointed_ints);
    EXPECT_EQ(values(list), (std::vector<int>{1, 3, 5, 9}));
    unsigned i = 0;
    for (vptrlist_node_t* n = list.get_first(); n; n = n->next)
        EXPECT_EQ(n, nodes[i++]);
    list.remove_all();
}

TEST(ptr_list, relinking_removing_and_finding)
{
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(4, &pool);
    // Handing the pool to the list also sets its block size, here to exactly one node.
    EXPECT_EQ(pool.get_block_size(), sizeof(vptrlist_node_t));
    int v[] = {0, 1, 2, 3, 4};
    vptrlist_node_t* n1 = list.append(&v[1]);
    list.append(&v[2]);
    vptrlist_node_t* n3 = list.append(&v[3]);
    // Insert without a position goes to the front and append with a node goes right after it, so
    // 1, 2, 3 becomes 0, 1, 2, 3, 4.
    list.insert(&v[0]);
    list.append(n3, &v[4]);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3, 4}));
    // The same address may be stored twice. The second copy of &v[4] goes in front of n1 and sets
    // up the searches below.
    list.insert(n1, &v[4]);
    EXPECT_EQ(values(list), (std::vector<int>{0, 4, 1, 2, 3, 4}));

    vptrlist_node_t* first4 = list.find_ptr(&v[4]);
    ASSERT_NE(first4, nullptr);
    EXPECT_EQ(first4->next, n1);
    // The search begins at the node given, that node included. Passing first4 itself would find it
    // again, so the search for the second copy starts at its successor.
    EXPECT_EQ(list.find_ptr(&v[4], first4->next), list.get_last());
    EXPECT_EQ(list.find_ptr(&list), nullptr);

    // Removal returns the stored pointer, not the node. What is left is 0, 1, 2, 3, 4; moving n1
    // to the end gives 0, 2, 3, 4, 1 and moving n3 to the start gives 3, 0, 2, 4, 1.
    EXPECT_EQ(list.remove_pos(first4), &v[4]);
    list.move_to_end(n1);
    list.move_to_start(n3);
    EXPECT_EQ(values(list), (std::vector<int>{3, 0, 2, 4, 1}));
    EXPECT_EQ(list.remove_first(), &v[3]);
    EXPECT_EQ(list.remove_last(), &v[1]);
    EXPECT_EQ(values(list), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.get_count(), 3u);
    list.remove_all();
    // Both ends must be null after emptying, or a later append could link to a node that is gone.
    EXPECT_EQ(list.get_first(), nullptr);
    EXPECT_EQ(list.get_last(), nullptr);
}

TEST(ptr_list, moving_all_nodes_between_lists_keeps_their_order)
{
    bmem_manager_t pool;
    vptrlist_t a, b;
    // Both lists use the same pool, so a node that changes lists still belongs to the pool of the
    // list that later removes it.
    a.init_mm(4, &pool);
    b.init_mm(4, &pool);
    int v[] = {0, 1, 2, 3, 4, 5};
    a.append(&v[2]);
    a.append(&v[3]);
    b.append(&v[0]);
    b.append(&v[1]);
    // The whole chain of b goes in front of the nodes of a with its own order kept. Moving the
    // nodes one by one to the front would give 1, 0, 2, 3 instead.
    a.minsert_all(&b);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(b.get_count(), 0u);
    EXPECT_EQ(b.get_first(), nullptr);
    // A drained list stays usable: b takes two new nodes, which then go to the back of a.
    b.append(&v[4]);
    b.append(&v[5]);
    a.mappend_all(&b);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(a.get_count(), 6u);
    a.remove_all();
}

namespace {

// The int, the char and the padding for alignment make 8 bytes, the figure the block size check
// below relies on.
struct record_t {
    int key;
    char tag;
};

// The records lie inside the nodes, so data() is cast directly to the record and no stored pointer
// is followed.
std::vector<int> keys(const vdatalist_t& list)
{
    std::vector<int> out;
    for (vdatalist_node_t* n = list.get_first(); n; n = n->next)
        out.push_back(static_cast<record_t*>(n->data())->key);
    return out;
}

// The tag is derived from the key, key 4 giving 'e', so a test can tell whether a record travelled
// whole. The node is returned for use as a position later.
vdatalist_node_t* add(vdatalist_t& list, int key, bool back = true)
{
    vdatalist_node_t* node = back ? list.append() : list.insert();
    *static_cast<record_t*>(node->data()) = {key, static_cast<char>('a' + key)};
    return node;
}

// Takes slots holding node pointers, like the comparator for pointer lists, but reads the key from
// the record inside the node.
int compare_records(const void* a, const void* b)
{
    int x = static_cast<record_t*>((*static_cast<vdatalist_node_t* const*>(a))->data())->key;
    int y = static_cast<record_t*>((*static_cast<vdatalist_node_t* const*>(b))->data())->key;
    return (x > y) - (x < y);
}

}  // namespace

TEST(data_list, records_live_inside_their_nodes)
{
    bmem_manager_t pool;
    vdatalist_t list;
    list.init_mm(sizeof(record_t), 3, &pool);
    // One pool block holds the node's links and the record together, so a record needs no
    // allocation of its own.
    EXPECT_EQ(pool.get_block_size(), sizeof(vdatalist_node_t) + 8);
    vdatalist_node_t* n2 = add(list, 2);
    add(list, 0, false);
    add(list, 3);
    // The list is 0, 2, 3 at this point, and inserting before n2 puts key 1 in its place.
    vdatalist_node_t* n1 = list.insert(n2);
    *static_cast<record_t*>(n1->data()) = {1, 'b'};
    EXPECT_EQ(keys(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.find_data(n2->data()), n2);
    EXPECT_EQ(list.find_data(&list), nullptr);
    // Two ways lead from a record to its node: find_data searches this list and gives null for an
    // address it does not hold, while of_data needs no list at all.
    EXPECT_EQ(vdatalist_node_t::of_data(n2->data()), n2);

    list.remove_first();
    list.remove_last();
    EXPECT_EQ(keys(list), (std::vector<int>{1, 2}));
    list.remove_pos(n1);
    EXPECT_EQ(list.get_count(), 1u);
    list.remove_all();
    EXPECT_EQ(list.get_first(), nullptr);
}

TEST(data_list, transfers_move_nodes_without_the_pool)
{
    bmem_manager_t pool;
    vdatalist_t a, b;
    a.init_mm(sizeof(record_t), 4, &pool);
    b.init_mm(sizeof(record_t), 4, &pool);
    vdatalist_node_t* n[6];
    for (int i = 0; i < 6; ++i)
        n[i] = add(a, i);

    // The removals with a t hand back the node itself, record included, instead of discarding it.
    // The caller then holds it until it links it again.
    vdatalist_node_t* first = a.tremove_first();
    vdatalist_node_t* last = a.tremove_last();
    EXPECT_EQ(first, n[0]);
    EXPECT_EQ(last, n[5]);
    a.tremove_pos(n[2]);
    EXPECT_EQ(keys(a), (std::vector<int>{1, 3, 4}));
    // The held nodes go back at the opposite ends: 1, 3, 4 becomes 1, 3, 4, 0 and then 5, 1, 3, 4,
    // 0.
    a.tappend(first);
    a.tinsert(last);
    EXPECT_EQ(keys(a), (std::vector<int>{5, 1, 3, 4, 0}));
    a.tinsert(n[3], n[2]);
    // The argument is evaluated first, so node 0 is already unlinked when it is linked again. The
    // list goes from 5, 1, 2, 3, 4, 0 to 0, 5, 1, 2, 3, 4.
    a.tappend(nullptr, a.tremove_last());  // after none: at the front
    EXPECT_EQ(keys(a), (std::vector<int>{0, 5, 1, 2, 3, 4}));
    a.tinsert(nullptr, a.tremove_first());  // before none: at the back
    // Node 0 has just gone to the back, so the first node is now 5, and it is placed after n[1].
    a.tappend(n[1], a.tremove_first());
    EXPECT_EQ(keys(a), (std::vector<int>{1, 5, 2, 3, 4, 0}));

    // These calls unlink a node from a and link it into b in one step. In turn b holds 3, then 3,
    // 4, then 0, 3, 4, and the two counts still add up to 6.
    b.minsert(&a, n[3]);
    b.mappend(&a, n[4]);
    b.minsert(&a, n[0]);
    EXPECT_EQ(keys(b), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(keys(a), (std::vector<int>{1, 5, 2}));
    EXPECT_EQ(a.get_count() + b.get_count(), 6u);
    // From 1, 5, 2 the first move gives 5, 1, 2 and the second 5, 2, 1.
    a.move_to_start(n[5]);
    a.move_to_end(n[1]);
    EXPECT_EQ(keys(a), (std::vector<int>{5, 2, 1}));
    a.remove_all();
    b.remove_all();
}

TEST(data_list, sort_moves_the_nodes_with_their_records)
{
    bmem_manager_t pool;
    vdatalist_t list;
    list.init_mm(sizeof(record_t), 2, &pool);
    vdatalist_node_t* nodes[5];
    int order[] = {4, 1, 3, 0, 2};
    for (int i = 0; i < 5; ++i)
        nodes[i] = add(list, order[i]);
    // Unlike the pointer list, this sort relinks the nodes, so a node pointer kept by a caller
    // still leads to the same record. Key 0 was added fourth, hence nodes[3] comes first; key 4
    // was added first, hence nodes[0] comes last.
    list.sort(compare_records);
    EXPECT_EQ(keys(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.get_first(), nodes[3]);
    EXPECT_EQ(list.get_last(), nodes[0]);
    EXPECT_EQ(list.get_first()->prev, nullptr);
    EXPECT_EQ(static_cast<record_t*>(nodes[0]->data())->tag, 'e');
    // Links run both ways after the sort.
    std::vector<int> backwards;
    for (vdatalist_node_t* n = list.get_last(); n; n = n->prev)
        backwards.push_back(static_cast<record_t*>(n->data())->key);
    EXPECT_EQ(backwards, (std::vector<int>{4, 3, 2, 1, 0}));
    list.remove_all();
}

TEST(lists, sorting_a_long_list_uses_no_stack_array)
{
    // Far more nodes than a stack array could hold safely.
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(4096, &pool);
    std::vector<int> v(200000);
    for (size_t i = 0; i < v.size(); ++i) {
        // 7919 shares no factor with 200000, so the products modulo the size hit each value from 0
        // to 199999 once, in scattered order: index 1 gives 7919 and index 26 gives 5894. The
        // vector is already at its full size, so the addresses stored in the list stay valid.
        v[i] = static_cast<int>((i * 7919) % v.size());
        list.append(&v[i]);
    }
    list.sort(compare_pointed_ints);
    int previous = -1;
    for (vptrlist_node_t* n = list.get_first(); n; n = n->next) {
        int value = *static_cast<int*>(n->ptr);
        // The values are distinct, so the comparison can be strict, and starting from -1 lets 0
        // pass. The assertion ends the test at the first mistake instead of reporting thousands.
        ASSERT_LT(previous, value);
        previous = value;
    }
    list.remove_all();
}

namespace {

// A node on two lists at once: an ordered list with first and last, and a head-only list.
struct two_list_node_t {
    // The value comes first and has no default, so a node can be written as {1} with all its links
    // null.
    int value;
    two_list_node_t* older = nullptr;
    two_list_node_t* newer = nullptr;
    two_list_node_t* up = nullptr;
    two_list_node_t* down = nullptr;
    two_list_node_t* queued = nullptr;
};
using age_links = list_links::chain_t<&two_list_node_t::newer, &two_list_node_t::older>;
using stack_links = list_links::chain_t<&two_list_node_t::up, &two_list_node_t::down>;
using queue_links = list_links::queue_t<&two_list_node_t::queued>;

// The link to follow is a template argument, so one helper can walk a chain in either direction or
// along any of the lists a node is on.
template <auto Next>
std::vector<int> walk(two_list_node_t* first)
{
    std::vector<int> out;
    for (two_list_node_t* n = first; n; n = n->*Next)
        out.push_back(n->value);
    return out;
}

}  // namespace

TEST(list_links, named_links_keep_one_node_on_several_lists)
{
    two_list_node_t a{1}, b{2}, c{3};
    two_list_node_t *newest = nullptr, *oldest = nullptr, *top = nullptr;
    for (two_list_node_t* n : {&a, &b, &c}) {
        // After no node means at the newest end, so each node added becomes the newest and a, the
        // first one, stays the oldest.
        age_links::link_after(newest, oldest, nullptr, n);  // newest first
        stack_links::push_front(top, n);
    }
    EXPECT_EQ(walk<&two_list_node_t::older>(newest), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(walk<&two_list_node_t::newer>(oldest), (std::vector<int>{1, 2, 3}));

    // Taking out the end node must also move oldest to b and clear the links of a, otherwise walks
    // from the old end would still reach it.
    EXPECT_TRUE(age_links::unlink(newest, oldest, &a));  // the oldest
    EXPECT_EQ(oldest, &b);
    EXPECT_EQ(a.newer, nullptr);
    // Only the head pointer is kept for this list, so removing the head has to advance top to the
    // next node down. The age list is untouched and still holds c.
    EXPECT_TRUE(stack_links::unlink_head(top, &c));  // the head
    EXPECT_EQ(top, &b);
    EXPECT_EQ(walk<&two_list_node_t::down>(top), (std::vector<int>{2, 1}));
    EXPECT_EQ(walk<&two_list_node_t::older>(newest), (std::vector<int>{3, 2}));

    // A node on no list, or on another, is refused and nothing moves.
    two_list_node_t stranger{9};
    two_list_node_t* other = &stranger;
    EXPECT_FALSE(stack_links::unlink_head(top, &c));
    EXPECT_FALSE(age_links::unlink(newest, oldest, &a));
    // Here b is on a list, but one with another head. It has nothing above it, just like a real
    // head, and must still be refused without changing other.
    EXPECT_FALSE(stack_links::unlink_head(other, &b));
    EXPECT_EQ(walk<&two_list_node_t::down>(top), (std::vector<int>{2, 1}));
    EXPECT_EQ(other, &stranger);

    age_links::link_before(newest, oldest, &b, &a);  // between 3 and 2
    EXPECT_EQ(walk<&two_list_node_t::older>(newest), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(walk<&two_list_node_t::newer>(oldest), (std::vector<int>{2, 1, 3}));
}

TEST(list_links, queue_appends_at_the_back_and_takes_from_the_front)
{
    two_list_node_t a{1}, b{2};
    two_list_node_t *first = nullptr, *last = nullptr;
    // Taking from an empty queue is allowed and gives null.
    EXPECT_EQ(queue_links::take_first(first, last), nullptr);
    queue_links::append(first, last, &a);
    queue_links::append(first, last, &b);
    EXPECT_EQ(walk<&two_list_node_t::queued>(first), (std::vector<int>{1, 2}));
    EXPECT_EQ(queue_links::take_first(first, last), &a);
    // The link is cleared on the way out, so the node carries no trace of the queue and can be
    // appended again.
    EXPECT_EQ(a.queued, nullptr);
    EXPECT_EQ(queue_links::take_first(first, last), &b);
    // Taking the final node must reset last as well as first. With a stale last, the next append
    // would hang its node behind one that has left, and first would stay null.
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);
    queue_links::append(first, last, &a);  // an emptied queue starts again
    EXPECT_EQ(first, &a);
    EXPECT_EQ(last, &a);
}
