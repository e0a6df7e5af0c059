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

// Blocks taken from the heap before the host's allocators were installed may be given
// back through them: the total stops at zero instead of wrapping round.
void subtract(size_t size)
{
    size_t total = system_total.load(std::memory_order_relaxed);
    while (!system_total.compare_exchange_weak(total, total > size ? total - size : 0, std::memory_order_relaxed)) {
    }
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
    subtract(old_size);
    system_total.fetch_add(heap_size(moved), std::memory_order_relaxed);
    return moved;
}

void mem_sys_free(void* block)
{
    if (!block)
        return;
    subtract(heap_size(block));
    free(block);
}
