// platform memory for the host's resource pool: committed read-write pages from the system
#pragma once
#include <cstddef>

namespace plat {

// Maps size bytes of read-write memory; null on failure with the system's error code in
// *error_code.
void* sys_pool_reserve(size_t size, int* error_code);
// Returns memory that sys_pool_reserve gave.
void sys_pool_release(void* memory, size_t size);

}  // namespace plat
