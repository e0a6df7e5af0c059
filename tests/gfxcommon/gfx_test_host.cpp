// the test host of the graphics tests: a resource manager and a process list behind the host's names
#include "tests/gfxcommon/gfx_test_host.h"

#include <cstdlib>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"

// Implements the host's resource, memory and process entry points over plain globals. Resource,
// loader and free-unreferenced calls are passed on to gfx_host_manager, which a test has to point
// at a manager first, while added processes, window sizes and free-all kinds are only appended to
// vectors in call order. Nothing here empties those vectors, so entries carry over from one test
// to the next unless a test clears them.
morva::mm_manager_t* gfx_host_manager = nullptr;
std::vector<morva::vprocess_t*> gfx_host_processes;
std::vector<int> gfx_host_hw_free_all_kinds;
std::vector<std::pair<int, int>> gfx_host_window_sizes;

morva::c_item_t* _mm_obtain_resource(uint32_t kind, morva::string const& name, morva::unit_descriptor_t const* type,
                                     int32_t flags)
{
    // With no manager set the request yields null, so a caller sees the same result type as for a
    // failed lookup.
    return gfx_host_manager ? gfx_host_manager->obtain(kind, name, type, flags) : nullptr;
}

bool mm_register_loader(morva::resource_loader_t* loader) { return gfx_host_manager->register_loader(loader); }

bool mm_unregister_loader(morva::resource_loader_t* loader) { return gfx_host_manager->unregister_loader(loader); }

void _mm_hw_free_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    gfx_host_manager->hw_free_unreferenced(kind, type);
}

void _mm_mem_free_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    gfx_host_manager->mem_free_unreferenced(kind, type);
}

void _mm_remove_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    gfx_host_manager->remove_unreferenced(kind, type);
}

void* mm_alloc_mem(size_t size) { return malloc(size); }

void mm_free_mem(void* data) { free(data); }

morva::vprocess_t* process_add(morva::vprocess_t* process, morva::vprocess_t*)
{
    // A null process is returned but not recorded, which keeps the list free of null entries; the
    // second argument has no effect.
    if (process)
        gfx_host_processes.push_back(process);
    return process;
}

void process_mm_lock() {}

void process_mm_unlock() {}

// Only the kind is kept: nothing is freed and the type is dropped, so a test can check the request
// but not its effect.
void _mm_hw_free_all(int32_t kind, morva::unit_descriptor_t const*) { gfx_host_hw_free_all_kinds.push_back(kind); }

void* mem_sys_alloc(size_t size) { return malloc(size); }

void mem_sys_free(void* block) { free(block); }

void oswindow_set_properties(morva::oswindow_t*, int32_t width, int32_t height)
{
    gfx_host_window_sizes.emplace_back(width, height);
}
