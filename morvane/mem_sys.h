// system allocation: the running total of the C heap blocks the host's allocators hold
#pragma once
#include <cstddef>

namespace morva {

// The heap's own sizes of every live block handed out by mem_sys_alloc, mem_sys_calloc
// and mem_sys_realloc, as "mm_sys" reports it.
size_t mem_sys_total();

}  // namespace morva
