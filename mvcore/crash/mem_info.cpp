// memory status in the 32-bit form callers expect
#include "mvcore/crash/crash_dumper.h"

#include "platform/sys/sys_memory.h"

namespace morva {

void mem_info(unsigned* total_physical, unsigned* free_physical, unsigned* total_virtual, unsigned* free_virtual)
{
    // The figure given when the system cannot be asked.
    const uint64_t unknown = 0x4000000;
    plat::sys_memory_status_t s{unknown, unknown, unknown, unknown};
    plat::sys_memory_status(&s);
    if (total_physical)
        *total_physical = mem_clamp(s.total_physical);
    if (free_physical)
        *free_physical = mem_clamp(s.free_physical);
    if (total_virtual)
        *total_virtual = mem_clamp(s.total_virtual);
    if (free_virtual)
        *free_virtual = mem_clamp(s.free_virtual);
}

}  // namespace morva
