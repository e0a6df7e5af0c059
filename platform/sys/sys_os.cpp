// platform operating-system description: kernel name, version numbers and release text
#include "platform/sys/sys_os.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace plat {

bool sys_os_version(int* major, int* minor, char* release, size_t release_size)
{
    struct utsname name;
    if (uname(&name) != 0)
        return false;
    int a = 0;
    int b = 0;
    sscanf(name.release, "%d.%d", &a, &b);
    *major = a;
    *minor = b;
    if (release_size > 0)
        snprintf(release, release_size, "%s", name.release);
    return true;
}

}  // namespace plat
