// global operator new and delete of a module, routed through the host's allocation hooks
//
// Compiled into mvcore and into every program and plug-in. The definition in the
// program wins for the whole process (it precedes every library, sanitizer runtimes
// included, in symbol lookup), so Mesa, ODE, FLTK and their threads allocate
// through the hooks too.
#include "mvcore/alloc_hooks.h"

#include <cstdlib>
#include <new>

namespace {

// The hooks are read at every call, atomically: threads of other libraries allocate
// while the host stores them.
void* hooked_alloc(mvcore_alloc_fn_t& slot, size_t size)
{
    if (size == 0)
        size = 1;
    mvcore_alloc_fn_t hook = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    return hook ? hook(size) : malloc(size);
}

void hooked_free(mvcore_free_fn_t& slot, void* block)
{
    if (!block)
        return;
    mvcore_free_fn_t hook = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    if (hook)
        hook(block);
    else
        free(block);
}

void* checked(void* block)
{
    // The engine builds without exceptions: running out of memory ends the process.
    if (!block)
        abort();
    return block;
}

void* aligned(size_t size, std::align_val_t align)
{
    size_t a = static_cast<size_t>(align);
    size = (size + a - 1) / a * a;
    return aligned_alloc(a, size ? size : a);
}

}  // namespace

void* operator new(size_t size) { return checked(hooked_alloc(mvcore_system_new, size)); }
void* operator new[](size_t size) { return checked(hooked_alloc(mvcore_system_new_vector, size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return hooked_alloc(mvcore_system_new, size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return hooked_alloc(mvcore_system_new_vector, size); }
void operator delete(void* block) noexcept { hooked_free(mvcore_system_delete, block); }
void operator delete[](void* block) noexcept { hooked_free(mvcore_system_delete_vector, block); }
void operator delete(void* block, size_t) noexcept { hooked_free(mvcore_system_delete, block); }
void operator delete[](void* block, size_t) noexcept { hooked_free(mvcore_system_delete_vector, block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { hooked_free(mvcore_system_delete, block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { hooked_free(mvcore_system_delete_vector, block); }

// Over-aligned objects bypass the hooks, which take no alignment.
void* operator new(size_t size, std::align_val_t a) { return checked(aligned(size, a)); }
void* operator new[](size_t size, std::align_val_t a) { return checked(aligned(size, a)); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return aligned(size, a); }
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return aligned(size, a); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { free(block); }
