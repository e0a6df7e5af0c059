// entity registry: the start-up, shutdown and cvar of the registry of entity classes
#pragma once

namespace morva {

class bindery_t;

// Sets up the registry's block pool (one block per entry, 128 blocks per allocation).
void entity_reg_init();
// Empties the registry's list of entity classes.
void entity_reg_shutdown();
// Registers or unregisters (by the bindery's phase) the cvar "p_profile_handlers"
// (default "0", a whole number, not stored in the configuration); true.
bool entity_bind_cvars(bindery_t& bindery);
// The number of entity classes registered.
unsigned entity_reg_count();

}  // namespace morva
