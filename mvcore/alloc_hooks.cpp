// allocation hooks: storage of the four host allocators
#include "mvcore/alloc_hooks.h"

#include "mvcore/strings/string.h"

extern "C" {
mvcore_alloc_fn_t mvcore_system_new = nullptr;
mvcore_alloc_fn_t mvcore_system_new_vector = nullptr;
mvcore_free_fn_t mvcore_system_delete = nullptr;
mvcore_free_fn_t mvcore_system_delete_vector = nullptr;
}

namespace morva {
const char* mvcore_allocation_file = string::NUL_CHAR;
const char* mvcore_allocation_fn = string::NUL_CHAR;
uint32_t mvcore_allocation_line = 0;
}  // namespace morva
