// assertions and small wrappers of the C library and the debugger
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "mvcore/messages.h"

namespace morva {

namespace {

// Kept in memory so the compiler cannot see that it is null.
int* volatile zero_address = nullptr;

// Reads address zero: the access fault reaches the crash handler, which writes its report
// and ends the process. Should a handler return, the process ends here.
[[noreturn]] __attribute__((no_sanitize("address", "undefined"))) void fault()
{
    volatile int value = *zero_address;
    (void)value;
    abort();
}

}  // namespace

void v_assert_fail(const char* expression, const char* file, unsigned line, const char* function)
{
    error("%s(%u): %s: Assertion `%s' failed.", file, line, function, expression);
    fault();
}

void v_abort_fail(const char* message, const char* file, unsigned line, const char* function)
{
    error("%s(%u): %s: %s", file, line, function, message);
    fault();
}

const char* v_strerror(int code)
{
    return strerror(code);
}

int* v_errno_addr()
{
    return &errno;
}

void v_debug_break()
{
    raise(SIGTRAP);
}

}  // namespace morva
