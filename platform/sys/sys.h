// platform system services: program and working folders, clocks, sleeping
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Folder of the running program, without a trailing '/'; false when it cannot be found
// or does not fit the buffer.
bool sys_program_dir(char* out, size_t size);
// Current working folder, without a trailing '/'; false when it does not fit.
bool sys_working_dir(char* out, size_t size);
// Makes the given native folder the working folder.
bool sys_change_dir(const char* path);

// Milliseconds from an unspecified start, monotonic.
uint32_t sys_milliseconds();
// Nanoseconds from an unspecified start, monotonic.
uint64_t sys_nanoseconds();
// The processor's cycle counter where there is one, else nanoseconds.
uint64_t sys_cycles();
void sys_sleep_ms(uint32_t ms);

}  // namespace plat
