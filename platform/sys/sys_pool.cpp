// platform memory for the host's resource pool: anonymous private mappings
#include "platform/sys/sys_pool.h"

#include <sys/mman.h>

#include <cerrno>

namespace plat {

void* sys_pool_reserve(size_t size, int* error_code)
{
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        if (error_code)
            *error_code = errno;
        return nullptr;
    }
    return memory;
}

void sys_pool_release(void* memory, size_t size)
{
    if (memory)
        munmap(memory, size);
}

}  // namespace plat
