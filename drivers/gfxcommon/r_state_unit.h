// render states: the resource unit of ".rs" files and its loader
#pragma once
#include "drivers/gfxcommon/r_state.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// A render-state file as a resource. The state is parsed into the unit itself; the item
// counts as loaded once the text parsed.
class r_state_u : public resource_unit_u {
    MV_UNIT_CLASS(r_state_u, resource_unit_u)
public:
    // Holds the render process while bound.
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    // Reads the file through the union file system and parses it from the starting
    // state (every test off, colour writes on). False with a message when the file cannot
    // be read or does not parse.
    bool load_memory() override;
    // Clears the item's loaded flag.
    void unload_memory() override;

    // The unit of a render-state item, or null for an item of another class.
    static r_state_u* from(c_item_t* item);

    r_state_t state = {};
};

}  // namespace morva
