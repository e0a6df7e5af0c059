// test module: binds its groups in a fixed order and records each operation in the host
#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "tests/host_api/testmod.h"

#include <cstring>

// Built several times: TESTMOD_NAME names the module (its entry point follows it) and
// TESTMOD_FAIL picks the operation that refuses: 0 none, 1 register, 2 execute,
// 3 unregister while the host does not allow it.
#ifndef TESTMOD_FAIL
#define TESTMOD_FAIL 0
#endif
#define TESTMOD_JOIN2(a, b) a##b
#define TESTMOD_JOIN(a, b) TESTMOD_JOIN2(a, b)

namespace {

testmod_binding_t binding;

void count_bound(const char* group_name)
{
    unsigned step = binding.steps++;
    binding.order[step] = group_name;
    for (unsigned g = 0; g < TESTMOD_GROUPS; ++g) {
        unsigned n = 0;
        for (unsigned i = 0; i < morva::host_api_slot_count; ++i) {
            const morva::host_api_slot_t& slot = morva::host_api_slots[i];
            if (strcmp(slot.group, testmod_group_names[g]) == 0 && slot.read())
                ++n;
        }
        binding.bound[step][g] = n;
    }
}

class testmod_ops_t : public morva::dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        test_host_event("symbols");
        // The order of a loaders-like module, with dll put in the middle.
        morva::host_api_bind_mm(host);
        count_bound("mm");
        morva::host_api_bind_sys(host);
        count_bound("sys");
        morva::host_api_bind_dll(host);
        count_bound("dll");
        morva::host_api_bind_cmd(host);
        count_bound("cmd");
        morva::host_api_bind_process(host);
        count_bound("process");
        return true;
    }
    bool dl_register(void*, void*) override
    {
        test_host_event("register");
        return TESTMOD_FAIL != 1;
    }
    bool dl_execute(void*, void*, unsigned, void*) override
    {
        test_host_event("execute");
        return TESTMOD_FAIL != 2;
    }
    bool dl_unregister(void*, void*) override
    {
        test_host_event("unregister");
        return TESTMOD_FAIL != 3 || test_host_allow_unregister;
    }
};

testmod_ops_t ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) morva::dl_ops_t* TESTMOD_JOIN(TESTMOD_NAME, _get_dl_ops)()
{
    return &ops;
}

extern "C" __attribute__((visibility("default"))) const testmod_binding_t* testmod_binding()
{
    return &binding;
}

// The module's pointer for a name, null when it is empty or the module has none.
extern "C" __attribute__((visibility("default"))) void* testmod_bound(const char* name)
{
    for (unsigned i = 0; i < morva::host_api_slot_count; ++i) {
        if (strcmp(morva::host_api_slots[i].name, name) == 0)
            return morva::host_api_slots[i].read();
    }
    return nullptr;
}
