// what the test modules report to the test host about their binding and their operations
#pragma once
#include <cstdint>

// The groups in the binder table's order.
constexpr unsigned TESTMOD_GROUPS = 12;
static constexpr const char* testmod_group_names[TESTMOD_GROUPS] = {
    "cmd", "dll", "hw", "inp", "mm", "net", "oswindow", "gfx", "snd", "sys", "process", "message_history"};

// After each group function a module called, how many pointers of every group were set.
struct testmod_binding_t {
    unsigned steps;
    const char* order[TESTMOD_GROUPS];
    unsigned bound[TESTMOD_GROUPS][TESTMOD_GROUPS];
};

extern "C" {
// Exported by the test host: each module operation records "<operation>" here.
void test_host_event(const char* event);
// While false, the modules built to keep themselves refuse dl_unregister.
extern bool test_host_allow_unregister;
}
