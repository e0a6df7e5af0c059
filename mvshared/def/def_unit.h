// definition resources: the resource unit that loads a .def file into a pool through the data cipher
#pragma once
#include "mvshared/resource/resource_unit.h"

namespace morva {

class def_pool_t;

// The item's data is the def_pool_t read from the file the item names; scrambled and
// plain files are both read.
class def_u : public resource_unit_u {
    MV_UNIT_CLASS(def_u, resource_unit_u)
public:
    // Marks the item as kept in memory while bound.
    void bind_item(c_item_t* item) override;
    bool load_memory() override;
    void unload_memory() override;
    // 0 refreshed (or nothing loaded), 5 locked in memory, 6 the new text did not parse
    // (the old pool stays).
    int32_t refresh_item() override;

    // Whether a definition resource of that name is being loaded now (an external
    // source naming a file that is loading would never end).
    static bool is_loading(const char* name);
};

}  // namespace morva
