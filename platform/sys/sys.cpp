// platform system services on POSIX
#include "platform/sys/sys.h"

#include <cstring>
#include <ctime>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

// Gives the program's and the working folder, clocks and sleeping through POSIX calls. The
// millisecond clock is derived from the nanosecond one, so both share one start.
bool sys_program_dir(char* out, size_t size)
{
    if (size == 0)
        return false;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    // readlink neither terminates the text nor reports a cut, so a result that fills the space
    // given is taken as cut off.
    if (n <= 0 || static_cast<size_t>(n) >= size - 1)
        return false;
    out[n] = 0;
    char* slash = strrchr(out, '/');
    if (!slash)
        return false;
    if (slash == out)
        slash[1] = 0;  // the program lives in "/"
    else
        *slash = 0;
    return true;
}

bool sys_working_dir(char* out, size_t size)
{
    return size != 0 && getcwd(out, size) != nullptr;
}

bool sys_change_dir(const char* path)
{
    return chdir(path) == 0;
}

uint64_t sys_nanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t sys_milliseconds()
{
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across one wrap.
    return static_cast<uint32_t>(sys_nanoseconds() / 1000000ull);
}

uint64_t sys_cycles()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return sys_nanoseconds();
#endif
}

void sys_sleep_ms(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into ts, so the next round sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace plat
