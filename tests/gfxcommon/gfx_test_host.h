// the test host of the graphics tests: a resource manager and a process list behind the host's names
#pragma once
#include <vector>

namespace morva {
class mm_manager_t;
class vprocess_t;
}  // namespace morva

// The manager that the host's memory functions of this program serve from.
extern morva::mm_manager_t* gfx_host_manager;
// The processes added, in order.
extern std::vector<morva::vprocess_t*> gfx_host_processes;
