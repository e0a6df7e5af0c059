// allocation hooks: the four host allocators behind every module's operator new and delete
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
typedef void* (*mvcore_alloc_fn_t)(size_t size);
typedef void (*mvcore_free_fn_t)(void* block);

// Empty until the host stores its allocators at start-up; every module's global
// operators read them at each call and fall back to malloc/free while they are empty.
// The host's allocators are malloc-based, so a block taken before the hooks were
// stored is still released correctly after.
extern mvcore_alloc_fn_t mvcore_system_new;
extern mvcore_alloc_fn_t mvcore_system_new_vector;
extern mvcore_free_fn_t mvcore_system_delete;
extern mvcore_free_fn_t mvcore_system_delete_vector;
}

namespace morva {
// Reserved for allocation-site tracking; nothing sets or reads them.
extern const char* mvcore_allocation_file;
extern const char* mvcore_allocation_fn;
extern uint32_t mvcore_allocation_line;
}  // namespace morva
