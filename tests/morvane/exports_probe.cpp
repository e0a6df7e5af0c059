// export probe: a module that binds every group of the host interface and reports what it found
#include "host_api/host_api_binder.h"
#include "tests/morvane/exports_probe.h"

namespace {

void* look_up(void* host, const char* name)
{
    return morva::host_api_lookup(host, name);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned exports_probe_bind(void* host, exports_probe_entry_t* out,
                                                                              unsigned capacity)
{
    morva::host_api_bind_cmd(host);
    morva::host_api_bind_dll(host);
    morva::host_api_bind_hw(host);
    morva::host_api_bind_inp(host);
    morva::host_api_bind_mm(host);
    morva::host_api_bind_net(host);
    morva::host_api_bind_oswindow(host);
    morva::host_api_bind_gfx(host);
    morva::host_api_bind_snd(host);
    morva::host_api_bind_sys(host);
    morva::host_api_bind_process(host);
    // The game binds the message history pair by itself.
    morva::message_history_count = reinterpret_cast<decltype(morva::message_history_count)>(
        look_up(host, "message_history_count"));
    morva::message_history_get = reinterpret_cast<decltype(morva::message_history_get)>(
        look_up(host, "message_history_get"));

    unsigned count = 0;
    for (unsigned i = 0; i < morva::host_api_slot_count && count < capacity; ++i, ++count)
        out[count] = {morva::host_api_slots[i].name, morva::host_api_slots[i].read()};
    // The names no module binds, looked up the same way.
#define EXPORTS_PROBE_UNBOUND(group, family, ret, name, params) \
    if (count < capacity)                                        \
        out[count++] = {#name, look_up(host, #name)};
    MORVA_HOST_API_UNBOUND(EXPORTS_PROBE_UNBOUND)
#undef EXPORTS_PROBE_UNBOUND
    return count;
}
