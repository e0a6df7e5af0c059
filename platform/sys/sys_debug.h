// platform debugger output: texts for a debugger attached to the process
#pragma once

namespace plat {

// True when a debugger (a tracing process) is attached.
bool sys_debugger_attached();
// Hands a text to an attached debugger: written to standard error while one is
// attached, dropped otherwise.
void sys_debug_output(const char* text);

}  // namespace plat
