// platform debugger output: standard error while a tracer is attached
#include "platform/sys/sys_debug.h"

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
    if (sys_debugger_attached())
        fputs(text, stderr);
}

}  // namespace plat
