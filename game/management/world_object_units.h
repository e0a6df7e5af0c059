// world-object classes: the unit classes of the things a world places besides its map items
#pragma once

namespace morva {

class bindery_t;

// Registers (or, in the unregister phase, unregisters) the world-object unit classes in
// their order. True when every class was handled.
// Registering also hands roads and prefabs the factory of their signs and traffic lights;
// unregistering takes it back.
bool register_world_object_units(bindery_t& bindery);
// Sets (or clears) that factory.
void world_objects_set_factories(bool on);

}  // namespace morva
