// the test host's record of what the shared library asked of it
#pragma once
#include <vector>

// Handles passed to dll_ready_to_unload, in order.
extern std::vector<void*> test_host_unload_requests;
// Blocks handed out by mem_sys_alloc, and the count after which it fails.
extern unsigned test_host_block_allocs;
extern unsigned test_host_fail_allocs_after;
