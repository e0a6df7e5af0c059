// the exported resource and pool functions: the "mm" process's manager behind the host's C interface
#include "host_api/host_api_exports.h"
#include "morvane/mm_process.h"
#include "mvcore/messages.h"

using namespace morva;

namespace {

// The manager, or null with a report when "mm" does not exist (before start-up made it
// or after it ended).
mm_manager_t* manager(const char* what)
{
    // The process pointer is cleared only after the last free passes of ~mm_proc_t, so calls made
    // while resources unload still find the manager.
    if (mm_proc_t* mm = mm_process())
        return &mm->manager();
    // The text in what opens the sentence: "Resource refreshed" gives "[mem] Resource refreshed
    // without the memory manager."
    error("[mem] %s without the memory manager.", what);
    return nullptr;
}

}  // namespace

bool mm_register_loader(resource_loader_t* loader)
{
    mm_manager_t* m = manager("Resource loader registered");
    return m && m->register_loader(loader);
}

bool mm_unregister_loader(resource_loader_t* loader)
{
    mm_manager_t* m = manager("Resource loader unregistered");
    return m && m->unregister_loader(loader);
}

c_item_t* _mm_obtain_resource(uint32_t kind, string const& name, unit_descriptor_t const* type, int32_t flags)
{
    mm_manager_t* m = manager("Resource asked for");
    return m ? m->obtain(kind, name, type, flags) : nullptr;
}

int32_t mm_refresh_resource(string const& name)
{
    mm_manager_t* m = manager("Resource refreshed");
    // Without a manager the result equals that for an unknown name; only the report tells them
    // apart.
    return m ? m->refresh(name) : REFRESH_OK;
}

void mm_warn_refresh(int32_t code, c_item_t* item)
{
    // The method is static, so a code can be reported even when "mm" does not exist.
    mm_manager_t::warn_refresh(code, item);
}

void _mm_hw_free_unreferenced(int32_t kind, unit_descriptor_t const* type)
{
    if (mm_manager_t* m = manager("Hardware copies freed"))
        m->hw_free_unreferenced(kind, type);
}

void _mm_mem_free_unreferenced(int32_t kind, unit_descriptor_t const* type)
{
    if (mm_manager_t* m = manager("Memory copies freed"))
        m->mem_free_unreferenced(kind, type);
}

void _mm_hw_free_all(int32_t kind, unit_descriptor_t const* type)
{
    if (mm_manager_t* m = manager("Hardware copies freed"))
        m->hw_free_all(kind, type);
}

void _mm_mem_free_all(int32_t kind, unit_descriptor_t const* type)
{
    if (mm_manager_t* m = manager("Memory copies freed"))
        m->mem_free_all(kind, type);
}

void _mm_remove_unreferenced(int32_t kind, unit_descriptor_t const* type)
{
    if (mm_manager_t* m = manager("Resources removed"))
        m->remove_unreferenced(kind, type);
}

void* mm_alloc_mem(size_t size)
{
    mm_manager_t* m = manager("Pool memory asked for");
    // The null owner means that the block belongs to no item; alloc_data passes its item here
    // instead.
    return m ? m->pool().alloc(size, nullptr) : nullptr;
}

void mm_free_mem(void* data)
{
    // Null returns before the manager is looked up, so it causes no report even when "mm" is gone.
    if (!data)
        return;
    if (mm_manager_t* m = manager("Pool memory given back"))
        m->pool().free(data);
}

unit_system_t* get_engine_usystem()
{
    // A missing process gives null without a report, unlike manager(). The process deletes its
    // unit system when it ends, so the pointer must not be kept longer.
    mm_proc_t* mm = mm_process();
    return mm ? mm->usystem() : nullptr;
}

unit_bank_t* get_engine_ubank()
{
    mm_proc_t* mm = mm_process();
    return mm ? mm->ubank() : nullptr;
}
