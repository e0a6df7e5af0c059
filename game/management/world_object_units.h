// world-object classes: the unit classes of the things a world places besides its map items
#pragma once

namespace morva {

class bindery_t;

// Registers (or, in the unregister phase, unregisters) the world-object unit classes in
// their order. True when every class was handled.
bool register_world_object_units(bindery_t& bindery);

}  // namespace morva
