// memory pool tests: rounding, splitting, coalescing, compaction, integrity check and pool sizing
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "morvane/mem_pool.h"
#include "morvane/mem_pool_memory.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// Tests the block pool and the code that obtains memory for it. Sizes are built from the header,
// granule and minimum constants, so the layouts stay exact if those change. A fixture lays one
// pool over an aligned buffer, and the tests allocate, free and then walk the block list to
// compare it with the expected layout. Clients written here decide what may be evicted or moved,
// and the last tests swap the allocation functions to record which sizes are tried.
constexpr size_t H = MM_HEADER_SIZE;
constexpr size_t G = MM_GRANULE;
constexpr size_t MIB = 1024 * 1024;

// A pool over an aligned buffer whose single free block has exactly data bytes.
struct pool_fixture_t {
    // The pool is given data + H bytes, as the first block's header takes H of them. The further
    // 64 bytes of buffer cover the alignment, which skips at most 63.
    explicit pool_fixture_t(size_t data, mm_pool_client_t* client = nullptr) : pool(client), buffer(data + H + 64)
    {
        EXPECT_TRUE(pool.add_pool(aligned(), data + H));
    }
    char* aligned()
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(buffer.data());
        // Rounds up to a multiple of 64: an address of 5 gives 68 & ~63 = 64, and 64 gives 127 &
        // ~63 = 64, so an aligned address stays as it is.
        return reinterpret_cast<char*>((a + 63) & ~uintptr_t(63));
    }
    // Follows the next links from the pool's first block, so used and free blocks both appear. The
    // list is a snapshot: an allocation, a free or a compaction makes it stale.
    std::vector<mm_block_t*> blocks()
    {
        std::vector<mm_block_t*> out;
        for (mm_block_t* b = pool.first_block(0); b; b = b->next)
            out.push_back(b);
        return out;
    }
    mm_pool_t pool;
    std::vector<char> buffer;
};

// An invented address that serves as an identity and must not be dereferenced. Numbers start at 1,
// since 0 would give null, and a null owner marks a raw block.
c_item_t* fake_item(uintptr_t n)
{
    return reinterpret_cast<c_item_t*>(n * 64);
}

}  // namespace

// A request of zero bytes is valid and gets the minimum block. One byte above the minimum costs a
// whole further granule.
TEST(mm_pool, rounds_requests_to_whole_granules_with_a_minimum)
{
    EXPECT_EQ(mm_pool_t::block_size_for(0), MM_MIN_DATA);
    EXPECT_EQ(mm_pool_t::block_size_for(1), MM_MIN_DATA);
    EXPECT_EQ(mm_pool_t::block_size_for(MM_MIN_DATA), MM_MIN_DATA);
    EXPECT_EQ(mm_pool_t::block_size_for(MM_MIN_DATA + 1), MM_MIN_DATA + G);
    EXPECT_GE(MM_MIN_DATA, sizeof(mm_free_links_t));
    EXPECT_EQ(MM_SPLIT_MIN, H + MM_MIN_DATA);
}

TEST(mm_pool, splits_only_when_the_remainder_holds_a_block)
{
    const size_t free_size = 4 * MM_SPLIT_MIN;
    // The largest request that still leaves a remainder too small for a block of its own.
    const size_t no_split = free_size - MM_SPLIT_MIN + G;
    {
        pool_fixture_t f(free_size);
        void* p = f.pool.alloc(no_split, fake_item(1));
        ASSERT_NE(p, nullptr);
        auto blocks = f.blocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(mm_pool_t::data_size(blocks[0]), no_split);
        // The remainder is not offered as free memory; it returns together with the block, as the
        // check after the free shows.
        EXPECT_EQ(f.pool.largest_free(), 0u);
        EXPECT_TRUE(f.pool.check());  // the gap is counted with the block
        f.pool.free(p);
        EXPECT_EQ(f.pool.largest_free(), free_size);
    }
    {
        // Now the remainder is exactly MM_SPLIT_MIN: its header takes H and leaves a free block of
        // MM_MIN_DATA.
        const size_t split = free_size - MM_SPLIT_MIN;
        pool_fixture_t f(free_size);
        void* p = f.pool.alloc(split, fake_item(1));
        auto blocks = f.blocks();
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(mm_pool_t::data_of(blocks[0]), p);  // item data take the front
        EXPECT_EQ(mm_pool_t::data_size(blocks[1]), MM_MIN_DATA);
        EXPECT_FALSE(mm_pool_t::in_use(blocks[1]));
    }
    {
        pool_fixture_t f(free_size);
        // A null owner asks for a raw block. Compaction cannot move these, so placing them at the
        // end keeps them out of the way of the items.
        void* p = f.pool.alloc(free_size - MM_SPLIT_MIN, nullptr);
        auto blocks = f.blocks();
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(mm_pool_t::data_of(blocks[1]), p);  // raw blocks take the end
        EXPECT_FALSE(mm_pool_t::in_use(blocks[0]));
        EXPECT_TRUE(f.pool.check());
    }
}

TEST(mm_pool, freeing_three_neighbours_in_any_order_leaves_one_block)
{
    std::array<int, 3> order = {0, 1, 2};
    do {
        const size_t piece = 4 * G + MM_MIN_DATA;
        // Three blocks of piece bytes with their headers fill the pool exactly, because the
        // fixture adds the first header itself. Merging gives the other two headers back, which is
        // why the last block has 3 * piece + 2 * H.
        pool_fixture_t f(3 * piece + 2 * H);
        void* p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = f.pool.alloc(piece, fake_item(i + 1));
        ASSERT_EQ(f.pool.largest_free(), 0u);
        for (int i : order)
            f.pool.free(p[order[i]]);
        auto blocks = f.blocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(mm_pool_t::data_size(blocks[0]), 3 * piece + 2 * H);
        EXPECT_TRUE(f.pool.check());
        // With nothing left in use, the two counters have to agree.
        EXPECT_EQ(f.pool.allocated_bytes(), f.pool.freed_bytes());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(mm_pool, best_fit_takes_the_smallest_block_that_holds_the_request)
{
    pool_fixture_t f(16 * MM_SPLIT_MIN);
    const size_t small = MM_MIN_DATA, big = 4 * MM_MIN_DATA;
    // Free blocks of two sizes separated by used blocks.
    void* a = f.pool.alloc(big, fake_item(1));
    // The keep blocks stop a, b, c and the tail from merging when they are freed.
    void* keep1 = f.pool.alloc(small, fake_item(2));
    void* b = f.pool.alloc(small, fake_item(3));
    void* keep2 = f.pool.alloc(small, fake_item(4));
    void* c = f.pool.alloc(small, fake_item(5));
    void* keep3 = f.pool.alloc(small, fake_item(6));
    f.pool.free(a);
    f.pool.free(b);
    f.pool.free(c);
    // Two equal free blocks form a chain: both are handed out before the big one.
    void* r1 = f.pool.alloc(small, fake_item(7));
    void* r2 = f.pool.alloc(small, fake_item(8));
    EXPECT_TRUE((r1 == b && r2 == c) || (r1 == c && r2 == b));
    // With the small blocks gone, a is the best fit: it has 4 * MM_MIN_DATA, while the untouched
    // tail has 7 * MM_MIN_DATA + 10 * H.
    EXPECT_EQ(f.pool.alloc(small, fake_item(9)), a);
    EXPECT_TRUE(f.pool.check());
    (void)keep1, (void)keep2, (void)keep3;
}

namespace {

// Items whose data the pool may move; records the moves and keeps data pointers current.
struct move_client_t : mm_pool_client_t {
    std::vector<void*> data;        // by item number
    std::vector<bool> fixed;
    std::vector<std::pair<void*, void*>> pre, post;
    // Nothing can be evicted, so compaction is the only way left to make room.
    bool evict_step() override { return false; }
    bool can_move(c_item_t* owner) override { return !fixed[index(owner)]; }
    void pre_move(c_item_t*, void* o, void* n) override { pre.push_back({o, n}); }
    // Runs for each moved item. Without the update of data, the test would go on using the old
    // address.
    void post_move(c_item_t* owner, void* o, void* n) override
    {
        post.push_back({o, n});
        data[index(owner)] = n;
    }
    // Undoes fake_item: number 3 became address 192, and 192 / 64 is 3 again.
    static size_t index(c_item_t* owner) { return reinterpret_cast<uintptr_t>(owner) / 64; }
};

}  // namespace

TEST(mm_pool, compaction_moves_items_and_leaves_fixed_items_and_raw_blocks)
{
    move_client_t client;
    const size_t piece = 2 * MM_MIN_DATA;
    pool_fixture_t f(40 * MM_SPLIT_MIN, &client);
    // Indexed by item number, so slot 0 stays unused and 7 is the highest number.
    client.data.resize(8);
    client.fixed.assign(8, false);
    for (int i = 1; i <= 6; ++i) {
        client.data[i] = f.pool.alloc(piece, fake_item(i));
        // A different letter per item shows whether a move mixed up or cut off the contents.
        memset(client.data[i], 'a' + i, piece);
    }
    client.fixed[4] = true;
    void* raw = f.pool.alloc(piece, nullptr);
    void* fixed_at = client.data[4];
    f.pool.free(client.data[1]);
    f.pool.free(client.data[3]);
    client.data[1] = client.data[3] = nullptr;

    f.pool.compact(SIZE_MAX);
    EXPECT_FALSE(client.pre.empty());
    // Both callbacks saw the same moves, in the same order and with the same addresses.
    EXPECT_EQ(client.pre, client.post);
    EXPECT_EQ(client.data[4], fixed_at);
    // Items 1 and 3 were freed above, so just the remaining four are compared.
    for (int i : {2, 4, 5, 6}) {
        std::vector<char> expect(piece, static_cast<char>('a' + i));
        EXPECT_EQ(memcmp(client.data[i], expect.data(), piece), 0) << i;
    }
    // Item 2 slid to the pool's start; the raw block stayed.
    EXPECT_EQ(client.data[2], mm_pool_t::data_of(f.pool.first_block(0)));
    EXPECT_EQ(mm_pool_t::block_of(raw)->owner, nullptr);
    EXPECT_TRUE(mm_pool_t::in_use(mm_pool_t::block_of(raw)));
    EXPECT_TRUE(f.pool.check());
}

TEST(mm_pool, compaction_makes_room_for_a_request_that_no_free_block_holds)
{
    move_client_t client;
    const size_t piece = 2 * MM_MIN_DATA;
    // Exactly six blocks fit, leaving no free tail that could satisfy the later request.
    pool_fixture_t f(6 * (piece + H) - H, &client);
    client.data.resize(8);
    client.fixed.assign(8, false);
    for (int i = 1; i <= 6; ++i)
        client.data[i] = f.pool.alloc(piece, fake_item(i));
    f.pool.free(client.data[2]);
    f.pool.free(client.data[4]);
    client.data[2] = client.data[4] = nullptr;
    EXPECT_EQ(f.pool.largest_free(), piece);
    // Items 2 and 4 leave two holes of piece bytes with item 3 between them. Moving the items
    // joins the holes, and one of the two headers becomes data, which gives exactly 2 * piece + H.
    void* big = f.pool.alloc(2 * piece + H, fake_item(7));
    EXPECT_NE(big, nullptr);
    EXPECT_TRUE(f.pool.check());
}

TEST(mm_pool, a_pool_too_small_for_a_request_returns_null_and_reports)
{
    message_capture_t messages;
    pool_fixture_t f(8 * MM_SPLIT_MIN);
    EXPECT_EQ(f.pool.alloc(9 * MM_SPLIT_MIN, nullptr), nullptr);
    EXPECT_TRUE(messages.has("[mem] unable to get an empty memory block..."));
    // The failed request must leave the single free block whole.
    EXPECT_EQ(f.pool.largest_free(), 8 * MM_SPLIT_MIN);
}

TEST(mm_pool, evicts_before_compacting)
{
    struct evicting_t : mm_pool_client_t {
        mm_pool_t* pool = nullptr;
        std::vector<void*> victims;
        // Called from inside alloc, and frees a block of the same pool, so the pool must expect
        // its lists to change during the call. True means that something was freed; false means
        // there is nothing left to give up.
        bool evict_step() override
        {
            if (victims.empty())
                return false;
            pool->free(victims.back());
            victims.pop_back();
            return true;
        }
        // Refusing all moves proves that the room came from eviction and not from compaction.
        bool can_move(c_item_t*) override { return false; }
        void pre_move(c_item_t*, void*, void*) override {}
        void post_move(c_item_t*, void*, void*) override {}
    } client;
    pool_fixture_t f(4 * MM_SPLIT_MIN, &client);
    // Set afterwards, because the fixture's constructor needs the client before the pool exists.
    client.pool = &f.pool;
    client.victims.push_back(f.pool.alloc(3 * MM_SPLIT_MIN, fake_item(1)));
    // Two blocks of 3 * MM_SPLIT_MIN cannot share a pool of 4 * MM_SPLIT_MIN, so the first has to
    // go.
    EXPECT_NE(f.pool.alloc(3 * MM_SPLIT_MIN, fake_item(2)), nullptr);
    EXPECT_TRUE(client.victims.empty());
}

TEST(mm_pool, check_reports_a_broken_link)
{
    message_capture_t messages;
    pool_fixture_t f(8 * MM_SPLIT_MIN);
    EXPECT_TRUE(f.pool.check());
    EXPECT_TRUE(messages.has("[mem] integrity check passed!", message_t::MESSAGE));
    f.pool.alloc(MM_MIN_DATA, fake_item(1));
    // The second block should point back to the first; clearing that link by hand is what the
    // check has to notice.
    f.blocks()[1]->prev = nullptr;
    EXPECT_FALSE(f.pool.check());
    EXPECT_TRUE(messages.has("[mem] Memory block sequence corrupted after"));
}

// Removal is refused while a block is in use, and the blocks are listed instead. After the free
// the same call succeeds.
TEST(mm_pool, remove_pool_keeps_a_pool_that_still_holds_blocks)
{
    message_capture_t messages;
    pool_fixture_t f(8 * MM_SPLIT_MIN);
    void* p = f.pool.alloc(MM_MIN_DATA, nullptr);
    EXPECT_FALSE(f.pool.remove_pool(0));
    EXPECT_TRUE(messages.has("1 entries,", message_t::MESSAGE));
    f.pool.free(p);
    EXPECT_TRUE(f.pool.remove_pool(0));
    EXPECT_EQ(f.pool.pool_count(), 0u);
}

TEST(mm_pool_memory, size_is_two_thirds_of_physical_memory_at_most_150_mib)
{
    EXPECT_EQ(mm_pool_size_for(2048 * MIB), 150 * MIB);
    EXPECT_EQ(mm_pool_size_for(96 * MIB), 64 * MIB);
    // The largest 64-bit value would overflow if it were doubled before the division or the limit.
    EXPECT_EQ(mm_pool_size_for(~uint64_t(0)), 150 * MIB);
    // Dividing first loses the remainder, so it is added separately: 41943040 / 3 is 13981013 with
    // 1 left over, giving 27962026 + 1 * 2 / 3 = 27962026.
    EXPECT_EQ(mm_pool_size_for(40 * MIB), 40 * MIB / 3 * 2 + 40 * MIB % 3 * 2 / 3);
}

namespace {

// The two allocation functions below share their state with the test through these globals, so
// each scenario sets them anew.
std::vector<size_t> g_attempts;
size_t g_accept_at = 0;
// Refuses whatever is asked and notes the size, so the list shows the order of the attempts.
void* refusing_system(size_t size, int* code)
{
    g_attempts.push_back(size);
    *code = 12;
    return nullptr;
}
// Succeeds up to g_accept_at bytes; a limit of 0 refuses any real request.
void* heap_from(size_t size)
{
    return size <= g_accept_at ? malloc(size) : nullptr;
}

}  // namespace

TEST(mm_pool_memory, retries_16_mib_smaller_and_keeps_the_first_success)
{
    message_capture_t messages;
    g_attempts.clear();
    // Starting at 150 and going down by 16, 54 MiB is still above this limit and 38 is the first
    // size below it. Each size goes to the system first and then to the heap.
    g_accept_at = 40 * MIB;
    mm_pool_memory_t memory;
    ASSERT_TRUE(mm_pool_obtain(150 * MIB, {refusing_system, heap_from}, &memory));
    EXPECT_EQ(g_attempts, (std::vector<size_t>{150 * MIB, 134 * MIB, 118 * MIB, 102 * MIB, 86 * MIB, 70 * MIB,
                                               54 * MIB, 38 * MIB}));
    EXPECT_EQ(memory.size, 38 * MIB);
    EXPECT_TRUE(memory.from_heap);
    EXPECT_TRUE(messages.has("[mm] Virtual memory allocation failed... error code 12"));
    EXPECT_TRUE(messages.has("Using malloc fallback.", message_t::MESSAGE));
    mm_pool_return(memory);

    g_attempts.clear();
    g_accept_at = 0;
    EXPECT_FALSE(mm_pool_obtain(mm_pool_size_for(40 * MIB), {refusing_system, heap_from}, &memory));
    EXPECT_TRUE(g_attempts.empty());  // 26 MiB is below the minimum: nothing is tried
}

TEST(mm_pool_memory, default_sources_give_a_usable_pool)
{
    mm_pool_memory_t memory = mm_pool_obtain_or_exit(96 * MIB);
    EXPECT_EQ(memory.size, 64 * MIB);
    EXPECT_FALSE(memory.from_heap);
    mm_pool_t pool;
    EXPECT_TRUE(pool.add_pool(memory.memory, memory.size));
    EXPECT_TRUE(pool.check());
    // The pool lets go of the memory before it is returned below.
    EXPECT_TRUE(pool.remove_pool(0));
    mm_pool_return(memory);
}

TEST(mm_pool_memory_death, no_pool_ends_the_program_with_its_exit_code)
{
    // This style runs the test anew in a fresh process, which avoids forking a process that may
    // have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 40 MiB gives a pool size below the minimum, so the call exits. The console object is made
    // inside the statement because the text is matched against the child's error output, and the
    // mask is there because a process reports only the low 8 bits of its exit code.
    EXPECT_EXIT(
        {
            message_stdio_t console;
            mm_pool_obtain_or_exit(40 * MIB);
        },
        ::testing::ExitedWithCode(MM_POOL_EXIT_CODE & 0xff), "Memory allocation failed\\.");
}
