// the test host of the resource tests: a resource manager behind the host's resource functions
#pragma once

namespace morva {
class mm_manager_t;
}

// The manager that the host's _mm_obtain_resource of this program serves from.
extern morva::mm_manager_t* test_host_manager;
