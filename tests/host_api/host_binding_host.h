// the test host's record of module operations
#pragma once
#include <string>
#include <vector>

// Every operation a test module ran, in order ("symbols", "register", ...).
extern std::vector<std::string> test_host_events;
