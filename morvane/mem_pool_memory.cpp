// the memory behind the host's pool: its size from the physical memory, and where it comes from
#include "morvane/mem_pool_memory.h"

#include <cstdlib>

#include "mvcore/messages.h"
#include "platform/sys/sys_pool.h"

namespace morva {

// Chooses how large the host's pool should be, gets that memory and gives it back. The size
// computed here is where mm_pool_obtain starts, and mm_pool_obtain_or_exit joins the two and ends
// the process on failure. The record it fills carries the size and the origin, and mm_pool_return
// needs both unchanged to pick the matching release call.
uint64_t mm_pool_size_for(uint64_t total_physical)
{
    // Two thirds without overflow: of the whole thirds, then of the remainder.
    const uint64_t size = total_physical / 3 * 2 + total_physical % 3 * 2 / 3;
    return size < MM_POOL_SIZE_MAX ? size : MM_POOL_SIZE_MAX;
}

namespace {

void* heap_source(size_t size)
{
    return malloc(size);
}

}  // namespace

mm_pool_sources_t mm_pool_default_sources()
{
    return {plat::sys_pool_reserve, heap_source};
}

bool mm_pool_obtain(uint64_t first_size, const mm_pool_sources_t& sources, mm_pool_memory_t* out)
{
    // Both sources are tried at one size before the next smaller one. From 150 MiB the sizes run
    // 150, 134, 118 and so on to 38; a first size below 32 MiB is not tried at all. The lower
    // limit exceeds the step, so the subtraction cannot wrap.
    for (uint64_t size = first_size; size >= MM_POOL_SIZE_MIN; size -= MM_POOL_SIZE_STEP) {
        message("[mm] Trying to allocate memory pool (%uK)", static_cast<unsigned>(size / 1024));
        int code = 0;
        void* memory = sources.system(size, &code);
        bool from_heap = false;
        if (!memory) {
            error("[mm] Virtual memory allocation failed... error code %d", code);
            message("[mm] Using malloc fallback.");
            memory = sources.heap(size);
            from_heap = true;
        }
        if (memory) {
            out->memory = memory;
            out->size = static_cast<size_t>(size);
            out->from_heap = from_heap;
            return true;
        }
    }
    return false;
}

mm_pool_memory_t mm_pool_obtain_or_exit(uint64_t total_physical)
{
    mm_pool_memory_t memory;
    if (!mm_pool_obtain(mm_pool_size_for(total_physical), mm_pool_default_sources(), &memory)) {
        error("[mm] Memory allocation failed.");
        exit(MM_POOL_EXIT_CODE);
    }
    return memory;
}

void mm_pool_return(const mm_pool_memory_t& memory)
{
    if (!memory.memory)
        return;
    if (memory.from_heap)
        free(memory.memory);
    else
        plat::sys_pool_release(memory.memory, memory.size);
}

}  // namespace morva
