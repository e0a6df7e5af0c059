// platform debugger output: standard error while a tracer is attached
#include "platform/sys/sys_debug.h"

#include "platform/sys/sys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

bool sys_debugger_attached()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof(line), status)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            attached = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(status);
    return attached;
}

void sys_debug_output(const char* text)
{
    // Looking the tracer up costs a file read: do it at most once a second.
    static uint32_t checked_at;
    static bool checked, attached;
    uint32_t now = sys_milliseconds();
    if (!checked || now - checked_at >= 1000) {
        attached = sys_debugger_attached();
        checked_at = now;
        checked = true;
    }
    if (attached)
        fputs(text, stderr);
}

}  // namespace plat
