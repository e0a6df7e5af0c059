// the test host of the graphics tests: a resource manager and a process list behind the host's names
#pragma once
#include <utility>
#include <vector>

namespace morva {
class mm_manager_t;
class vprocess_t;
}  // namespace morva

// The manager that the host's memory functions of this program serve from.
extern morva::mm_manager_t* gfx_host_manager;
// Calls of _mm_hw_free_all with their kinds, in order.
extern std::vector<int> gfx_host_hw_free_all_kinds;
// The sizes oswindow_set_properties was given, in order.
extern std::vector<std::pair<int, int>> gfx_host_window_sizes;
// The processes added, in order.
extern std::vector<morva::vprocess_t*> gfx_host_processes;
