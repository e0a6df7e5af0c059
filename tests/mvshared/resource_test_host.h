// the test host of the resource tests: the host's own "mm" process on a small pool
#pragma once
#include <cstddef>

namespace morva {
class mm_manager_t;
}

// Starts the host's system services and its "mm" process with a pool of pool_size
// bytes from the heap; the manager serves the host's resource functions.
morva::mm_manager_t* test_host_mm_start(size_t pool_size);
// Terminates every process and runs frames until none is left; "mm" frees what nobody
// holds and gives its pool back.
void test_host_mm_stop();
