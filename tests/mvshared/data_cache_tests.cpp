// data cache: first-fit slots in equal blocks from the host's allocator, reset and reuse
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/process/data_cache.h"
#include "tests/mvshared/process_test_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using morva::data_cache_t;

class data_cache_fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { morva::mvshared_init(morva::dl_lib_t::get_main_handle()); }
    void SetUp() override
    {
        // The counters are globals of the test host and outlive a test, so each test starts them
        // afresh. The largest unsigned value puts the failure limit out of reach.
        test_host_block_allocs = 0;
        test_host_fail_allocs_after = ~0u;
    }
};

uintptr_t address(void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

TEST_F(data_cache_fixture, slots_fill_blocks_first_fit)
{
    data_cache_t cache(16);
    EXPECT_EQ(cache.get_head(), nullptr);
    // Sizes are rounded up to a multiple of 4, so 5 bytes take 8 and the next slot starts at a +
    // 8.
    auto* a = static_cast<uint8_t*>(cache.alloc(5, nullptr));  // 8 bytes of block 1
    auto* b = static_cast<uint8_t*>(cache.alloc(8, nullptr));  // fits behind: 16 used
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(cache.get_block_count(), 1u);
    auto* c = static_cast<uint8_t*>(cache.alloc(4, nullptr));  // opens block 2
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cache.get_block_count(), 2u);
    // Blocks come from separate allocations, so the test asks just that c lies outside the 16
    // bytes of block 1, on either side.
    EXPECT_TRUE(c < a || c >= a + 16);
    // A request larger than a block can't be met by opening another one: it gives null and the
    // block count stays at 2.
    EXPECT_EQ(cache.alloc(17, nullptr), nullptr);
    EXPECT_EQ(cache.get_block_count(), 2u);
    EXPECT_EQ(cache.get_head(), a);
    // A slot that fits an earlier block goes there: block 2 has 12 bytes left.
    EXPECT_EQ(static_cast<uint8_t*>(cache.alloc(12, nullptr)), c + 4);
    EXPECT_EQ(address(a) % 4, 0u);
}

TEST_F(data_cache_fixture, free_all_reuses_the_same_memory_in_order)
{
    data_cache_t cache(16);
    void* first = cache.alloc(16, nullptr);
    void* second = cache.alloc(16, nullptr);
    cache.free_all();
    // The 3 bytes take 4 of the first block and leave 12, so the following 16 must go to the
    // second block.
    EXPECT_EQ(cache.alloc(3, nullptr), first);
    EXPECT_EQ(cache.get_head(), first);
    EXPECT_EQ(cache.alloc(16, nullptr), second);
    EXPECT_EQ(cache.get_block_count(), 2u);
    // Still the two allocations made before free_all, which keeps the blocks for reuse.
    EXPECT_EQ(test_host_block_allocs, 2u);
}

TEST_F(data_cache_fixture, source_is_copied_and_default_blocks_are_128_kib)
{
    data_cache_t cache;
    EXPECT_EQ(cache.get_block_size(), 0x20000u);
    const char text[] = "abcdefg";
    // The size includes the terminator, 8 bytes in all, so the slot can be read as a string.
    auto* slot = static_cast<char*>(cache.alloc(sizeof text, text));
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot, text);
    // The text already sits in the first block, so a slot of exactly one block's size needs a
    // fresh block. One byte more is refused.
    EXPECT_EQ(cache.alloc(0x20000, nullptr) != nullptr, true);
    EXPECT_EQ(cache.alloc(0x20001, nullptr), nullptr);
}

TEST_F(data_cache_fixture, a_block_the_host_cannot_give_is_reported)
{
    struct capture_t : morva::message_handler_t {
        void process_message(const morva::string&, morva::message_t::type_t type) override
        {
            // The comparison adds 1 for an error and 0 for other message types.
            errors += type == morva::message_t::ERROR;
        }
        int errors = 0;
    } messages;
    data_cache_t cache(16);
    ASSERT_NE(cache.alloc(16, nullptr), nullptr);
    // One block has been given so far and it is full. Setting the limit to that count makes the
    // host refuse the next one, which the 4-byte slot needs.
    test_host_fail_allocs_after = test_host_block_allocs;
    EXPECT_EQ(cache.alloc(4, nullptr), nullptr);
    EXPECT_EQ(messages.errors, 1);
    EXPECT_EQ(cache.get_block_count(), 1u);
    test_host_fail_allocs_after = ~0u;
    // The refusal leaves the cache usable: once the host gives memory again, the same request
    // succeeds.
    EXPECT_NE(cache.alloc(4, nullptr), nullptr);
    EXPECT_EQ(cache.get_block_count(), 2u);
}

}  // namespace
