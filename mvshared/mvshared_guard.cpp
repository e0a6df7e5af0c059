// the shared library's guard process: registering, freeing and unregistering the library's resources
#include "mvshared/mvshared_guard.h"

#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/entity/entity_file.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Ties the library's resource loaders to the life of one process in the host. The constructor
// takes a hold on "mm", registers the loaders and starts the effect manager. system() undoes this
// in steps picked by the process state: the effect manager ends first, unreferenced resources are
// freed next, and the loaders are unregistered last. The host's functions are reached through
// pointers that may be null, so each is tested before its call.
mvshared_guard_proc_t* guard = nullptr;

resource_loader_t font_loader(".font", &font_u::unit_descriptor);
resource_loader_t mat_loader(".mat", &material_u::unit_descriptor);
resource_loader_t def_loader(".def", &def_u::unit_descriptor);
resource_loader_t tobj_loader(".tobj", &r_texobj_u::unit_descriptor);
resource_loader_t rfx_loader(".rfx", &rfx_u::unit_descriptor);
resource_loader_t ts_loader(".ts", &t_state_u::unit_descriptor);

// In the order of registration.
resource_loader_t* const loaders[] = {&entity_esc_loader, &font_loader, &mat_loader, &def_loader,
                                      &tobj_loader, &rfx_loader,  &ts_loader};
// mvshared_loader checks its index against this count, so the table and the constant must change
// together. A new loader also needs its entry in unregister_order.
static_assert(sizeof loaders / sizeof loaders[0] == MVSHARED_LOADER_COUNT);

// In the order of unregistration.
resource_loader_t* const unregister_order[] = {&tobj_loader, &def_loader, &mat_loader, &font_loader,
                                               &entity_esc_loader,  &ts_loader,  &rfx_loader};

// The host's results are not needed: a refusal is reported by the host.
void register_loader(resource_loader_t* loader)
{
    if (mm_register_loader)
        mm_register_loader(loader);
}

void unregister_loader(resource_loader_t* loader)
{
    if (mm_unregister_loader)
        mm_unregister_loader(loader);
}

enum free_order_t { MEMORY_ONLY, HARDWARE_FIRST, MEMORY_FIRST };

// Frees what nobody references of one class: the copies in the given order, then the
// items themselves.
void free_class(const unit_descriptor_t* type, free_order_t order)
{
    // At most one of the two hardware calls runs, here or after the memory copies. The items
    // themselves are removed last in either order.
    if (order == HARDWARE_FIRST && _mm_hw_free_unreferenced)
        _mm_hw_free_unreferenced(-1, type);
    if (_mm_mem_free_unreferenced)
        _mm_mem_free_unreferenced(-1, type);
    if (order == MEMORY_FIRST && _mm_hw_free_unreferenced)
        _mm_hw_free_unreferenced(-1, type);
    if (_mm_remove_unreferenced)
        _mm_remove_unreferenced(-1, type);
}

void free_unreferenced()
{
    // One pass may not free everything: what loses its last reference later is left for the next
    // system() call in the terminating state.
    entity_free_unreferenced();
    free_class(&font_u::unit_descriptor, HARDWARE_FIRST);
    free_class(&r_texobj_u::unit_descriptor, HARDWARE_FIRST);
    free_class(&material_u::unit_descriptor, MEMORY_FIRST);
    free_class(&def_u::unit_descriptor, HARDWARE_FIRST);
    free_class(&rfx_u::unit_descriptor, HARDWARE_FIRST);
    free_class(&t_state_u::unit_descriptor, HARDWARE_FIRST);
}

}  // namespace

resource_loader_t* mvshared_loader(unsigned index)
{
    // Index 0 gives the ".esc" loader and 6 the ".ts" loader; 7 and above give null.
    return index < MVSHARED_LOADER_COUNT ? loaders[index] : nullptr;
}

mvshared_guard_proc_t* mvshared_guard_proc_t::get()
{
    return guard;
}

mvshared_guard_proc_t::mvshared_guard_proc_t() : dlguard_proc_t(nullptr)
{
    // Set first, so get() already answers while the loaders are being registered.
    guard = this;
    // "mm" must not finish before the loaders are unregistered again.
    if (process_mm_lock)
        process_mm_lock();
    for (resource_loader_t* loader : loaders)
        register_loader(loader);
    r_effect_manager_init();
}

mvshared_guard_proc_t::~mvshared_guard_proc_t()
{
    guard = nullptr;
}

void mvshared_guard_proc_t::system()
{
    // The library's own step comes before the base class's, which runs in every state, also in
    // those without a case here.
    switch (state) {
    case VPROCESS_TERMINATE_REQUESTED:
        r_effect_manager_shutdown();
        break;
    case VPROCESS_TERMINATING:
        free_unreferenced();
        break;
    case VPROCESS_FINISHED:
        for (resource_loader_t* loader : unregister_order)
            unregister_loader(loader);
        if (process_mm_unlock)
            process_mm_unlock();
        break;
    default:
        break;
    }
    dlguard_proc_t::system();
}

void mvshared_guard_start()
{
    mvshared_guard_proc_t* process = new (std::nothrow) mvshared_guard_proc_t();
    if (!process) {
        error("[mvshared] Can not create the guard process.");
        return;
    }
    // By now the constructor has registered the loaders, so they are in place before the host runs
    // the process. Once added, the process is the host's to destroy.
    if (process_add)
        process_add(process, nullptr);
}

}  // namespace morva
