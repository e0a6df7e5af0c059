// platform process priority: raising the program's scheduling priority, best effort
#include "platform/sys/sys_priority.h"

#include <sys/resource.h>

namespace plat {

namespace {
// A nice value of a high-priority program.
constexpr int HIGH_PRIORITY_NICE = -10;
}  // namespace

bool sys_raise_priority()
{
    if (getpriority(PRIO_PROCESS, 0) <= HIGH_PRIORITY_NICE)
        return true;
    return setpriority(PRIO_PROCESS, 0, HIGH_PRIORITY_NICE) == 0;
}

}  // namespace plat
