// the binder compiled into every module: its pointers to the host's interface and the group functions that fill them
#include "host_api/host_api_binder.h"

#include "platform/dl/dl.h"

#pragma GCC visibility push(hidden)

namespace morva {

#define MORVA_HOST_API_POINTER(group, family, ret, name, params) ret(*name) params = nullptr;
MORVA_HOST_API_BOUND(MORVA_HOST_API_POINTER)
#undef MORVA_HOST_API_POINTER

void* host_api_lookup(void* host, const char* name)
{
    // Looked up from the program's handle, a name may also be found in a library of the
    // global scope; only the program's own definition is the host's.
    return plat::dl_lookup(host, name);
}

#define MORVA_HOST_API_BIND(group, family, ret, name, params) \
    name = reinterpret_cast<ret(*) params>(host_api_lookup(host, #name));

void host_api_bind_cmd(void* host)
{
    MORVA_HOST_API_CMD(MORVA_HOST_API_BIND)
}

void host_api_bind_dll(void* host)
{
    MORVA_HOST_API_DLL(MORVA_HOST_API_BIND)
}

void host_api_bind_hw(void* host)
{
    MORVA_HOST_API_HW(MORVA_HOST_API_BIND)
}

void host_api_bind_inp(void* host)
{
    MORVA_HOST_API_INP(MORVA_HOST_API_BIND)
}

void host_api_bind_mm(void* host)
{
    MORVA_HOST_API_MM(MORVA_HOST_API_BIND)
}

void host_api_bind_net(void* host)
{
    MORVA_HOST_API_NET(MORVA_HOST_API_BIND)
}

void host_api_bind_oswindow(void* host)
{
    MORVA_HOST_API_OSWINDOW(MORVA_HOST_API_BIND)
}

void host_api_bind_gfx(void* host)
{
    MORVA_HOST_API_GFX(MORVA_HOST_API_BIND)
}

void host_api_bind_snd(void* host)
{
    MORVA_HOST_API_SND(MORVA_HOST_API_BIND)
}

void host_api_bind_sys(void* host)
{
    MORVA_HOST_API_SYS(MORVA_HOST_API_BIND)
}

void host_api_bind_process(void* host)
{
    MORVA_HOST_API_PROCESS(MORVA_HOST_API_BIND)
}

#undef MORVA_HOST_API_BIND

#define MORVA_HOST_API_SLOT(group, family, ret, name, params) \
    {#group, #name, []() -> void* { return reinterpret_cast<void*>(name); }},
const host_api_slot_t host_api_slots[] = {
    MORVA_HOST_API_BOUND(MORVA_HOST_API_SLOT)
};
#undef MORVA_HOST_API_SLOT
const unsigned host_api_slot_count = sizeof host_api_slots / sizeof host_api_slots[0];

}  // namespace morva

#pragma GCC visibility pop
