// crash dumper: a report appended to the crash log when the process dies of a fault
#include "mvcore/crash/crash_dumper.h"

#include "platform/crash/crash_handler.h"
#include "platform/sys/sys_program_path.h"

#include <cstring>

namespace morva {

namespace {

const char CRASH_EXTENSION[] = "crash";

void set_default_name()
{
    char exe[plat::CRASH_PATH_SIZE];
    char name[plat::CRASH_PATH_SIZE];
    if (!plat::sys_program_path(exe, sizeof(exe)))
        strcpy(exe, "morvane");
    dumper_default_file_name(exe, name, sizeof(name));
    plat::crash_handler_set_file(name);
}

}  // namespace

void dumper_default_file_name(const char* exe_path, char* out, size_t size)
{
    if (size == 0)
        return;
    const char* slash = strrchr(exe_path, '/');
    const char* file = slash ? slash + 1 : exe_path;
    const char* dot = strrchr(file, '.');
    // Keep the path up to and including the extension's '.', or all of it plus a '.'.
    size_t keep = dot ? static_cast<size_t>(dot - exe_path) + 1 : strlen(exe_path);
    const bool add_dot = dot == nullptr;
    if (keep + add_dot + strlen(CRASH_EXTENSION) >= size) {
        // Too long for a crash name: fall back to a name in the working folder.
        strncpy(out, "morvane.crash", size - 1);
        out[size - 1] = 0;
        return;
    }
    memcpy(out, exe_path, keep);
    if (add_dot)
        out[keep++] = '.';
    strcpy(out + keep, CRASH_EXTENSION);
}

void dumper_init()
{
    set_default_name();
    plat::crash_handler_install();
}

void dumper_set_file_name(const char* name)
{
    if (name && *name)
        plat::crash_handler_set_file(name);
    else
        set_default_name();
}

void dumper_shutdown()
{
    plat::crash_handler_remove();
}

}  // namespace morva
