// the host's system heap as the shared library uses it: the C heap while no host is bound
#pragma once
#include <cstddef>

namespace morva {

// A block from the host's system allocator, or from the C heap while the host has not
// bound one (the host's allocator is the C heap as well, so blocks stay interchangeable);
// null when there is no room.
void* system_alloc(size_t size);
// Frees a block of system_alloc the same way.
void system_free(void* block);

}  // namespace morva
