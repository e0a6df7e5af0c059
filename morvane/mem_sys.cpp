// system allocation: the C heap behind every module's memory, with a running total of what it holds
#include "morvane/mem_sys.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"

using namespace morva;

namespace {

// The heap's own sizes of the live blocks. Other threads (drivers, libraries) allocate
// through these functions as well, so the total is atomic.
std::atomic<size_t> system_total{0};

size_t heap_size(void* block)
{
    return block ? malloc_usable_size(block) : 0;
}

}  // namespace

namespace morva {

size_t mem_sys_total()
{
    return system_total.load(std::memory_order_relaxed);
}

}  // namespace morva

void* mem_sys_alloc(size_t size)
{
    void* block = malloc(size);
    system_total.fetch_add(heap_size(block), std::memory_order_relaxed);
    return block;
}

void* mem_sys_calloc(size_t size)
{
    void* block = mem_sys_alloc(size);
    if (block)
        memset(block, 0, size);
    return block;
}

void* mem_sys_realloc(void* block, size_t size)
{
    const size_t old_size = heap_size(block);
    void* moved = realloc(block, size);
    // A failed reallocation leaves the old block alive, and so its share of the total.
    if (!moved && block && size != 0)
        return nullptr;
    system_total.fetch_sub(old_size, std::memory_order_relaxed);
    system_total.fetch_add(heap_size(moved), std::memory_order_relaxed);
    return moved;
}

void mem_sys_free(void* block)
{
    if (!block)
        return;
    system_total.fetch_sub(heap_size(block), std::memory_order_relaxed);
    free(block);
}
