// game registration: everything the game library contributes to the engine, registered and withdrawn by one list
#pragma once

namespace morva {

class bindery_t;

// Holds "mm" once, then registers the profile units: the cvar "p_profile_draws" (not
// stored) with the scene's profile classes and the k-DOP loader. The guard's last state
// undoes it with unregister_profile_units, which lets "mm" go again.
void register_profile_units();
void unregister_profile_units();

// The game's classes and bindings in the bindery's phase: the widget classes, the binding
// table of cvars, commands and unit classes, and in the register phase the template
// manager unit "ui.template.manager" (released in the unregister phase). True.
bool register_game_classes(bindery_t& bindery);

}  // namespace morva
