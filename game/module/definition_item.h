// definition resources held by the game: a .def file obtained through the memory manager and kept in memory while used
#pragma once
#include <cstdint>

namespace morva {

class c_item_t;
class def_pool_t;

// Obtains the definition file at the union path (with the obtain flags: CI_NOT_SHARED makes
// an item of its own that nobody else finds), adds the item flags, takes one reference
// and, once its memory copy is loaded, one lock: the item, or null (nothing held) when the
// file is missing, does not load or is not a definition file.
c_item_t* definition_take(const char* path, uint32_t item_flags, int32_t obtain_flags = 0);
// The pool of an item held by definition_take.
def_pool_t* definition_pool(c_item_t* item);
// Drops the lock, then the reference of definition_take; null is ignored. The item may be
// gone afterwards.
void definition_drop(c_item_t* item);

}  // namespace morva
