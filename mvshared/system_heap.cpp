// the host's system heap as the shared library uses it: the C heap while no host is bound
#include "mvshared/system_heap.h"

#include <cstdlib>

#include "host_api/host_api_binder.h"

namespace morva {

void* system_alloc(size_t size)
{
    return mem_sys_alloc ? mem_sys_alloc(size) : malloc(size);
}

void system_free(void* block)
{
    if (mem_sys_free)
        mem_sys_free(block);
    else
        free(block);
}

}  // namespace morva
