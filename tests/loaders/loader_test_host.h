// the test host of the image loader tests: a resource manager and a process list behind the host's names
#pragma once
#include <vector>

namespace morva {
class mm_manager_t;
class vprocess_t;
}  // namespace morva

// The manager that the host's memory functions of this program serve from.
extern morva::mm_manager_t* loader_host_manager;
// The processes modules added, in order.
extern std::vector<morva::vprocess_t*> loader_host_processes;
