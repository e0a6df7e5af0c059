// platform crash handler: fatal signals caught on an alternate stack, a report appended to a log
#pragma once
#include <cstddef>

namespace plat {

// Longest crash log path kept, terminator included.
constexpr size_t CRASH_PATH_SIZE = 260;

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack. The actions
// installed before are kept: after the report the previous action (or the default one)
// runs. Installing twice changes nothing.
bool crash_handler_install();
// Puts the previous actions and the previous alternate stack back.
void crash_handler_remove();
// The file reports are appended to; a path longer than CRASH_PATH_SIZE - 1 is cut.
void crash_handler_set_file(const char* path);
const char* crash_handler_file();

}  // namespace plat
