// platform memory status from sysinfo, /proc/meminfo, the address-space limit and /proc/self/status
#include "platform/sys/sys_memory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace plat {

namespace {

// The user half of the x86-64 address space (47 bits), the most a process can map.
constexpr uint64_t USER_ADDRESS_SPACE = 1ull << 47;

// A "<key>: <n> kB" line of a /proc status file, in bytes; false when missing.
bool proc_kib_value(const char* file, const char* key, uint64_t* bytes)
{
    FILE* f = fopen(file, "re");
    if (!f)
        return false;
    char line[256];
    const size_t key_len = strlen(key);
    bool found = false;
    while (fgets(line, sizeof(line), f)) {
        unsigned long long kib;
        if (strncmp(line, key, key_len) == 0 && line[key_len] == ':' &&
            sscanf(line + key_len + 1, "%llu", &kib) == 1) {
            *bytes = static_cast<uint64_t>(kib) * 1024;
            found = true;
            break;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

bool sys_memory_status(sys_memory_status_t* status)
{
    struct sysinfo si;
    if (sysinfo(&si) != 0)
        return false;
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->total_physical = static_cast<uint64_t>(si.totalram) * unit;
    uint64_t available;
    status->free_physical = proc_kib_value("/proc/meminfo", "MemAvailable", &available)
                                ? available
                                : static_cast<uint64_t>(si.freeram + si.bufferram) * unit;

    uint64_t total_virtual = USER_ADDRESS_SPACE;
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < total_virtual)
        total_virtual = rl.rlim_cur;
    uint64_t used = 0;
    proc_kib_value("/proc/self/status", "VmSize", &used);
    status->total_virtual = total_virtual;
    status->free_virtual = used < total_virtual ? total_virtual - used : 0;
    return true;
}

}  // namespace plat
