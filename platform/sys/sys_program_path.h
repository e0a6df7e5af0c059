// platform program path: the full path of the running program's file
#pragma once
#include <cstddef>

namespace plat {

// False when it cannot be found or does not fit the buffer.
bool sys_program_path(char* out, size_t size);

}  // namespace plat
