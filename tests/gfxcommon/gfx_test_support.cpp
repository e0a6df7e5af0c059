// graphics test support: the real host started in the test program with its "mm" process on a small pool
#include "tests/gfxcommon/gfx_test_support.h"

#include <cstdlib>

#include "drivers/gfxcommon/gfx_common.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_process.h"

using namespace morva;

namespace {
constexpr size_t TEST_POOL_SIZE = 1 << 20;
}

void gfx_host_test_t::SetUp()
{
    host_test_t::SetUp();
    gfx_common_init(dll_handle(nullptr));
    mm_pool_memory_t memory;
    memory.memory = malloc(TEST_POOL_SIZE);
    memory.size = TEST_POOL_SIZE;
    memory.from_heap = true;
    process_add(new mm_proc_t(memory), nullptr);
}

void gfx_host_test_t::TearDown()
{
    host_test_t::TearDown();
}

mm_manager_t& gfx_host_test_t::manager() { return mm_process()->manager(); }
