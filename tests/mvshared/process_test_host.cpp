// the test host's few exports that the shared library's processes and data cache call
#include "host_api/host_api_exports.h"
#include "tests/mvshared/process_test_host.h"

#include <cstdlib>

std::vector<void*> test_host_unload_requests;
unsigned test_host_block_allocs = 0;
unsigned test_host_fail_allocs_after = ~0u;

void* mem_sys_alloc(size_t size)
{
    if (test_host_block_allocs >= test_host_fail_allocs_after)
        return nullptr;
    ++test_host_block_allocs;
    return malloc(size);
}

void* mem_sys_realloc(void* block, size_t size)
{
    return realloc(block, size);
}

void mem_sys_free(void* block)
{
    free(block);
}

bool dll_ready_to_unload(void* module)
{
    test_host_unload_requests.push_back(module);
    return true;
}
