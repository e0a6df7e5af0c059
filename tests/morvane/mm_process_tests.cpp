// the "mm" process in a real host: its commands, the engine unit system, tear-down under holds, the garbage list
#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/process/vprocess.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

using mm_process_test_t = host_test_t;

// Follows one process from creation to its end. The unit system and the commands exist exactly as
// long as the process does, and a request that comes after it gets null and a message instead of a
// crash.
TEST_F(mm_process_test_t, start_up_makes_the_pool_the_unit_system_and_the_commands)
{
    EXPECT_EQ(get_engine_usystem(), nullptr);
    mm_process_create();
    ASSERT_NE(process_get("mm"), nullptr);
    ASSERT_NE(get_engine_usystem(), nullptr);
    EXPECT_EQ(&get_engine_usystem()->get_bank(), get_engine_ubank());
    // The bounds are 150 MiB and 32 MiB, the lower one with 64 bytes of slack.
    EXPECT_LE(mm_process()->manager().pool().pool_size(0), 157286400u);
    EXPECT_GE(mm_process()->manager().pool().pool_size(0), 33554432u - 64);

    // True here means that the command was found and run; "mm_dump x" counts as well, although it
    // just prints the usage.
    const char* lines[] = {"mm_check", "mm_dump ic", "mm_sys", "mm_dump x", "mm_defrag", "mm_flush ?"};
    for (const char* line : lines)
        EXPECT_TRUE(_cmd_execute(string(line), CMD_IMMEDIATE)) << line;
    EXPECT_TRUE(m_messages.has("[mem] integrity check passed!", message_t::MESSAGE)) << m_messages.all();
    EXPECT_TRUE(m_messages.has("Items in memory manager ", message_t::MESSAGE));
    EXPECT_TRUE(m_messages.has("system memory usage : ", message_t::MESSAGE));
    EXPECT_TRUE(m_messages.has("Usage: mm_dump [?bim]", message_t::MESSAGE));
    EXPECT_TRUE(m_messages.has("usage: mm_flush [hw-type]", message_t::MESSAGE));

    void* block = mm_alloc_mem(1000);
    ASSERT_NE(block, nullptr);
    // Freed before the shutdown, since a pool with live blocks is not released.
    mm_free_mem(block);

    process_terminate_all();
    run_until_empty();
    EXPECT_EQ(get_engine_usystem(), nullptr);
    EXPECT_EQ(get_engine_ubank(), nullptr);
    EXPECT_EQ(cmd_get(string("mm_check")), nullptr);
    EXPECT_EQ(_mm_obtain_resource(5, string("/late.txt"), nullptr, 0), nullptr);
    EXPECT_TRUE(m_messages.has("without the memory manager"));
}

// Termination is a request: the process stays in the list for as long as a resource holds it.
TEST_F(mm_process_test_t, a_resource_still_held_at_shutdown_is_listed_once_and_waited_for)
{
    write_file("held.txt", "held data");
    mm_process_create();
    c_item_t* item = _mm_obtain_resource(7, string("/held.txt"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->data, nullptr);

    // The bound plain resource holds "mm": it stays in state 2 past the safe frame count.
    process_terminate_all();
    // Runs 50 frames past the limit, so a report repeated in each frame would show up in the
    // count.
    for (unsigned frame = 0; frame < MM_SAFE_TEARDOWN_FRAMES + 50; ++frame)
        host_frame();
    vprocess_t* mm = process_get("mm");
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->state, VPROCESS_TERMINATING);
    EXPECT_EQ(m_messages.count_of("[mem] Number of safe iterations exceeded"), 1u);
    EXPECT_TRUE(m_messages.has("/held.txt", message_t::MESSAGE));

    // Dropping the last reference ends the hold, and the process finishes within a few frames.
    item->release();
    EXPECT_LT(run_until_empty(), 10u);
    EXPECT_EQ(process_get("mm"), nullptr);
    EXPECT_EQ(m_messages.count_of("[mem] Number of safe iterations exceeded"), 1u);
}

TEST_F(mm_process_test_t, a_pool_still_in_use_at_the_end_is_kept_with_its_memory)
{
    const size_t size = 1 << 16;
    mm_pool_memory_t memory;
    memory.memory = malloc(size);
    memory.size = size;
    memory.from_heap = true;
    // Built directly on 64 KiB of the test's own memory; from then on mm_alloc_mem takes its
    // blocks from this pool.
    mm_proc_t* mm = new mm_proc_t(memory);
    char* block = static_cast<char*>(mm_alloc_mem(100));
    ASSERT_NE(block, nullptr);
    memset(block, 0x5a, 100);
    delete mm;
    EXPECT_TRUE(m_messages.has("[mem] The memory pool is still in use and is not released."));
    // Still readable: the memory was not handed back while a block lived in it.
    EXPECT_EQ(block[99], 0x5a);
    // The process left the memory alone, so the test has to free it, after its last read of the
    // block.
    free(memory.memory);
}

class garbage_probe_u : public unit_t {
    MV_UNIT_CLASS(garbage_probe_u, unit_t)
};

}  // namespace

MV_UNIT_DEFINE(garbage_probe_u)

namespace {

// Dropping the last reference does not free a unit at once. It goes to a garbage list that the
// host empties in its frame, so code still running in that frame does not lose the object.
TEST_F(mm_process_test_t, units_released_in_a_frame_are_freed_at_its_end)
{
    unit_bank_t bank;
    unit_system_t usystem(bank);
    unit_base_t* unit = usystem.create_unit(garbage_probe_u::unit_descriptor);
    ASSERT_NE(unit, nullptr);
    // The pair takes the count up and back to zero, which is what sends the unit to the list.
    unit->add_ref();
    unit->release_ref();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    host_frame();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
}

}  // namespace
