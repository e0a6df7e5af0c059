// core library start-up and shutdown: hooks, kernels, CRC tables, resource ties, profiler, file systems
#include "mvcore/mvcore_init.h"

#include <new>

#include "mvcore/checksum/checksum.h"
#include "mvcore/cpu/cpu_info.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/timers/profiler.h"
#include "mvcore/units/unit_resource_tie.h"

namespace morva {

namespace {

// Constructing it installs the default resource-tie handler; destroying it destroys
// whichever handler is current.
struct resource_tie_initializer_t {
    resource_tie_initializer_t() { unit_resource_tie_t::create_default(); }
    ~resource_tie_initializer_t() { unit_resource_tie_t::destroy_instance(); }
};

crc_initializer_t* g_crc_initializer = nullptr;
resource_tie_initializer_t* g_tie_initializer = nullptr;
profiler_initializer_t* g_profiler_initializer = nullptr;

// Allocates one start-up object through the core's allocation hook; without memory no
// constructor runs and the pointer stays empty.
template <class T>
void start(T** slot)
{
    if (*slot)
        return;
    void* block = mvcore_system_new(sizeof(T));
    if (block)
        *slot = new (block) T;
}

template <class T>
void stop(T** slot)
{
    if (!*slot)
        return;
    (*slot)->~T();
    mvcore_system_delete(*slot);
    *slot = nullptr;
}

}  // namespace

void mvcore_init(mvcore_alloc_fn_t new_fn, mvcore_alloc_fn_t new_vector_fn, mvcore_free_fn_t delete_fn,
                 mvcore_free_fn_t delete_vector_fn, bool detect_cpu)
{
    __atomic_store_n(&mvcore_system_new, new_fn, __ATOMIC_RELEASE);
    __atomic_store_n(&mvcore_system_new_vector, new_vector_fn, __ATOMIC_RELEASE);
    __atomic_store_n(&mvcore_system_delete, delete_fn, __ATOMIC_RELEASE);
    __atomic_store_n(&mvcore_system_delete_vector, delete_vector_fn, __ATOMIC_RELEASE);
    cpu_init(detect_cpu);
    // The system timer needs no resolution change here: the clocks read monotonic time
    // in nanoseconds.
    start(&g_crc_initializer);
    start(&g_tie_initializer);
    start(&g_profiler_initializer);
    fs_init_roots();
}

void mvcore_shutdown()
{
    fs_shutdown_roots();
    stop(&g_profiler_initializer);
    stop(&g_tie_initializer);
    stop(&g_crc_initializer);
}

}  // namespace morva
