// the test host of the resource tests: the host's own "mm" process on a small pool
#include "tests/mvshared/resource_test_host.h"

#include <cstdlib>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"

using namespace morva;

mm_manager_t* test_host_mm_start(size_t pool_size)
{
    sys_startup();
    mm_pool_memory_t memory;
    memory.memory = malloc(pool_size);
    memory.size = pool_size;
    memory.from_heap = true;
    mm_proc_t* mm = new mm_proc_t(memory);
    process_add(mm, nullptr);
    return &mm->manager();
}

void test_host_mm_stop()
{
    process_terminate_all();
    for (unsigned frame = 0; frame < 100 && host_frame() > 0; ++frame) {
    }
    sys_shutdown();
}
