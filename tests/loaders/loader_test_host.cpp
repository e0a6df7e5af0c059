// the test host of the image loader tests: a resource manager and a process list behind the host's names
#include "tests/loaders/loader_test_host.h"

#include <cstdlib>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"

// Stands in for the host in a test program: the memory functions pass their arguments on to the
// one manager set here, and added processes are collected in a list. The program has to set the
// manager before a loader registers or a free function runs, as those use it unchecked.
morva::mm_manager_t* loader_host_manager = nullptr;
std::vector<morva::vprocess_t*> loader_host_processes;

morva::c_item_t* _mm_obtain_resource(uint32_t kind, morva::string const& name, morva::unit_descriptor_t const* type,
                                     int32_t flags)
{
    // Without a manager a request gives null, the same as an item that was not obtained.
    return loader_host_manager ? loader_host_manager->obtain(kind, name, type, flags) : nullptr;
}

bool mm_register_loader(morva::resource_loader_t* loader) { return loader_host_manager->register_loader(loader); }

bool mm_unregister_loader(morva::resource_loader_t* loader) { return loader_host_manager->unregister_loader(loader); }

void _mm_hw_free_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    loader_host_manager->hw_free_unreferenced(kind, type);
}

void _mm_mem_free_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    loader_host_manager->mem_free_unreferenced(kind, type);
}

void _mm_remove_unreferenced(int32_t kind, morva::unit_descriptor_t const* type)
{
    loader_host_manager->remove_unreferenced(kind, type);
}

// Paired with mm_free_mem, which gives the block to free().
void* mm_alloc_mem(size_t size) { return malloc(size); }

void mm_free_mem(void* data) { free(data); }

morva::vprocess_t* process_add(morva::vprocess_t* process, morva::vprocess_t*)
{
    // A null process is handed back but not listed, so the list holds real processes only.
    if (process)
        loader_host_processes.push_back(process);
    return process;
}

void process_mm_lock() {}

void process_mm_unlock() {}

bool dll_ready_to_unload(void*) { return true; }
