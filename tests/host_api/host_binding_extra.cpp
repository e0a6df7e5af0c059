// a library beside the test host that exports one host name the test host itself lacks
#include "host_api/host_api_exports.h"

void sys_version(int32_t* kind, int32_t* minor, int32_t* major)
{
    *kind = 7;
    *minor = 7;
    *major = 7;
}
