// menu classes: handing the game's window handler and game view classes to a bindery
#pragma once

namespace morva {

class bindery_t;

// Registers (the bindery's phase 0) or unregisters (phase 1) the window handler and game
// view classes that window files name, in their fixed order. True.
bool register_menu_units(bindery_t& bindery);

}  // namespace morva
