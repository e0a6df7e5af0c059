// the test host of the resource tests: a resource manager behind the host's resource functions
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "tests/mvshared/resource_test_host.h"

morva::mm_manager_t* test_host_manager = nullptr;

morva::c_item_t* _mm_obtain_resource(uint32_t kind, morva::string const& name, morva::unit_descriptor_t const* type,
                                     int32_t flags)
{
    return test_host_manager ? test_host_manager->obtain(kind, name, type, flags) : nullptr;
}

void process_mm_lock() {}

void process_mm_unlock() {}
