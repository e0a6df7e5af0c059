// the binder compiled into every module: its pointers to the host's interface and the group functions that fill them
#pragma once
#include "host_api/host_api_table.h"

// Every module has its own copy of these pointers, hidden so that no other module's
// copy (nor a host export of the same name) can stand in for them. They start empty
// and are written only by the group functions. A module calls the host only through
// the pointers of the groups it bound; a name the host does not export stays empty.
#pragma GCC visibility push(hidden)

namespace morva {

#define MORVA_HOST_API_POINTER(group, family, ret, name, params) extern ret(*name) params;
MORVA_HOST_API_BOUND(MORVA_HOST_API_POINTER)
#undef MORVA_HOST_API_POINTER

// Each group function looks every name of its group up in the host program (host is
// the program's handle) in table order and stores the result at once, empty or not.
// An address that does not lie in the host program itself counts as missing. Binding
// again stores the same values again.
void host_api_bind_cmd(void* host);
void host_api_bind_dll(void* host);
void host_api_bind_hw(void* host);
void host_api_bind_inp(void* host);
void host_api_bind_mm(void* host);
void host_api_bind_net(void* host);
void host_api_bind_oswindow(void* host);
void host_api_bind_gfx(void* host);
void host_api_bind_snd(void* host);
void host_api_bind_sys(void* host);
void host_api_bind_process(void* host);

// The address of one exported name of the host program, null when the program itself
// does not export it. The game binds message_history_count and message_history_get
// with this, outside every group.
void* host_api_lookup(void* host, const char* name);

// One row per pointer of this module: its group, its name and a reader of its value,
// in table order. For modules that report what they bound.
struct host_api_slot_t {
    const char* group;
    const char* name;
    void* (*read)();
};
extern const host_api_slot_t host_api_slots[];
extern const unsigned host_api_slot_count;

}  // namespace morva

#pragma GCC visibility pop
