// system allocation: the running total of heap blocks, and the shared library's strings counted in it
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/mem_sys.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/text/dstring.h"
#include "platform/dl/dl.h"

using namespace morva;

// Compares mem_sys_total() before and after allocations to show that the accounting balances.
// While blocks are live only lower bounds are checked, because a block may be counted with more
// than the requested size. Once everything is freed the total must be exactly the starting value.
TEST(mem_sys, the_total_follows_every_block_and_returns_to_its_start)
{
    const size_t start = mem_sys_total();
    void* a = mem_sys_alloc(100);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(mem_sys_total(), start + 100);
    unsigned char* b = static_cast<unsigned char*>(mem_sys_calloc(64));
    ASSERT_NE(b, nullptr);
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(b[i], 0) << i;
    a = mem_sys_realloc(a, 5000);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(mem_sys_total(), start + 5000 + 64);
    void* c = mem_sys_realloc(nullptr, 10);
    ASSERT_NE(c, nullptr);
    mem_sys_free(c);
    mem_sys_free(b);
    mem_sys_free(a);
    mem_sys_free(nullptr);
    EXPECT_EQ(mem_sys_total(), start);
}

TEST(mem_sys, a_block_from_before_the_allocators_never_wraps_the_total)
{
    // This block was not counted when allocated. Subtracting its 1 MiB from a smaller unsigned
    // total would wrap to a huge value, which the last check would catch.
    void* outside = malloc(1 << 20);
    ASSERT_NE(outside, nullptr);
    const size_t before = mem_sys_total();
    mem_sys_free(outside);
    EXPECT_LE(mem_sys_total(), before);
}

TEST(mem_sys, dynamic_strings_of_the_shared_library_take_the_host_allocator)
{
    mvshared_init(plat::dl_program());
    // Read after mvshared_init, so that anything allocated there is not charged to the string.
    const size_t start = mem_sys_total();
    {
        // 299 characters and the terminator make 300 bytes. The inner scope destroys the string
        // before the total is compared.
        char text[300];
        memset(text, 'x', sizeof text - 1);
        text[sizeof text - 1] = 0;
        dstring_t s(text);
        EXPECT_GE(mem_sys_total(), start + 300);
    }
    EXPECT_EQ(mem_sys_total(), start);
    mvshared_shutdown();
}
