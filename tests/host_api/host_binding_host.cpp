// the test host's exports: whole groups of stub functions, one name left out on purpose
#include "host_api/host_api_exports.h"
#include "mvcore/dl/dl_lib.h"
#include "tests/host_api/host_binding_host.h"
#include "tests/host_api/testmod.h"

#include <type_traits>

namespace {

template <typename T>
T stub_result()
{
    if constexpr (!std::is_void_v<T>)
        return T{};
}

}  // namespace

#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STUB(group, family, ret, name, params) \
    ret name params { return stub_result<ret>(); }

// This host exports the groups mm, cmd, process and inp whole, dll without
// dll_lookup_data, and sys without sys_version (which a library beside the program
// exports instead). The stub made for the left-out name gets another name, so that the
// name itself is exported by nobody in the program.
MORVA_HOST_API_MM(STUB)
MORVA_HOST_API_CMD(STUB)
MORVA_HOST_API_PROCESS(STUB)
MORVA_HOST_API_INP(STUB)
#define dll_lookup_data test_host_lacks_dll_lookup_data
MORVA_HOST_API_DLL(STUB)
#undef dll_lookup_data
#define sys_version test_host_lacks_sys_version
MORVA_HOST_API_SYS(STUB)
#undef sys_version
#undef STUB

std::vector<std::string> test_host_events;
bool test_host_allow_unregister = true;

void test_host_event(const char* event)
{
    test_host_events.push_back(event);
}

namespace {

// A module linked into the host program: found here without loading a file.
class host_module_ops_t : public morva::dl_ops_t {
public:
    bool dl_symbols(void*, void*) override
    {
        test_host_event("symbols");
        return true;
    }
    bool dl_register(void*, void*) override
    {
        test_host_event("register");
        return true;
    }
    bool dl_unregister(void*, void*) override
    {
        test_host_event("unregister");
        return true;
    }
};

host_module_ops_t host_module_ops;

}  // namespace

extern "C" morva::dl_ops_t* testmod_host_get_dl_ops()
{
    return &host_module_ops;
}
