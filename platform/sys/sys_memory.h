// platform memory status: physical memory and the process's address space in bytes
#pragma once
#include <cstdint>

namespace plat {

struct sys_memory_status_t {
    uint64_t total_physical;
    uint64_t free_physical;   // available without swapping
    uint64_t total_virtual;   // the address space the process may use
    uint64_t free_virtual;    // of that, not yet mapped
};

// False when the system cannot be asked; the status is then left untouched.
bool sys_memory_status(sys_memory_status_t* status);

}  // namespace plat
