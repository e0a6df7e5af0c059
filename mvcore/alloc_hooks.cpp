// allocation hooks: storage of the four host allocators
#include "mvcore/alloc_hooks.h"

extern "C" {
mvcore_alloc_fn_t mvcore_system_new = nullptr;
mvcore_alloc_fn_t mvcore_system_new_vector = nullptr;
mvcore_free_fn_t mvcore_system_delete = nullptr;
mvcore_free_fn_t mvcore_system_delete_vector = nullptr;
}

namespace morva {
static const char alloc_site_empty[] = "";
const char* mvcore_allocation_file = alloc_site_empty;
const char* mvcore_allocation_fn = alloc_site_empty;
uint32_t mvcore_allocation_line = 0;
}  // namespace morva
