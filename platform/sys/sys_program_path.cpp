// platform program path: the full path of the running program's file
#include "platform/sys/sys_program_path.h"

#include <unistd.h>

namespace plat {

bool sys_program_path(char* out, size_t size)
{
    if (size == 0)
        return false;
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1)
        return false;
    out[n] = 0;
    return true;
}

}  // namespace plat
