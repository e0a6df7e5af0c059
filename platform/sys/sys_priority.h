// platform process priority: raising the program's scheduling priority, best effort
#pragma once

namespace plat {

// Asks the system to schedule this process ahead of ordinary ones. Without the right to
// do so nothing changes; false then.
bool sys_raise_priority();

}  // namespace plat
