// ODE start-up: the library's memory from the host's system allocator, its reports into the log, its one initialisation
#pragma once

namespace morva {

// Installs the allocation adapters over the host's mem_sys_* functions (every call, so a
// later server puts the same adapters back) and the "[phys]" report handlers, then
// initialises the library the first time in the process. Without a bound host
// allocator the library keeps its own, with a warning.
void physics_ode_start();
// Closes the library when it was initialised, freeing its per-process data; the game
// library calls it as it is unregistered, after every physics object is gone. A later
// start initialises it again.
void physics_ode_stop();

}  // namespace morva
