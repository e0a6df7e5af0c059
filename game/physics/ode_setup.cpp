// ODE start-up: the library's memory from the host's system allocator, its reports into the log, its one initialisation
#include "game/physics/ode_setup.h"

#include <ode/ode.h>

#include <cstdio>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The library hands the old size to reallocation and freeing; the host's allocator
// knows its own sizes, so the adapters drop them.
void* ode_alloc(dsizeint size)
{
    return mem_sys_alloc(size);
}

void* ode_realloc(void* block, dsizeint old_size, dsizeint new_size)
{
    (void)old_size;
    return mem_sys_realloc(block, new_size);
}

void ode_free(void* block, dsizeint size)
{
    (void)size;
    mem_sys_free(block);
}

void format_report(char* text, size_t size, const char* format, va_list args)
{
    vsnprintf(text, size, format, args);
}

// The library stops the process after its error and debug reports; the report reaches
// the log first.
void ode_error(int number, const char* format, va_list args)
{
    char text[512];
    format_report(text, sizeof(text), format, args);
    error("[phys] ODE error %d: %s", number, text);
}

void ode_debug(int number, const char* format, va_list args)
{
    char text[512];
    format_report(text, sizeof(text), format, args);
    error("[phys] ODE internal error %d: %s", number, text);
}

void ode_message(int number, const char* format, va_list args)
{
    char text[512];
    format_report(text, sizeof(text), format, args);
    warning("[phys] ODE message %d: %s", number, text);
}

// The library is initialised once while the game library is registered and closed when it
// is unregistered, so that its per-process data goes before the plug-in is unloaded.
bool ode_initialised = false;

}  // namespace

void physics_ode_start()
{
    if (mem_sys_alloc && mem_sys_realloc && mem_sys_free) {
        dSetAllocHandler(ode_alloc);
        dSetReallocHandler(ode_realloc);
        dSetFreeHandler(ode_free);
    } else if (!ode_initialised) {
        warning("[phys] The host's system allocator is not bound; ODE keeps its own");
    }
    dSetErrorHandler(ode_error);
    dSetDebugHandler(ode_debug);
    dSetMessageHandler(ode_message);
    if (ode_initialised)
        return;
    ode_initialised = true;
    if (!dInitODE2(0) || !dAllocateODEDataForThread(dAllocateMaskAll))
        error("[phys] ODE could not be initialised");
}

void physics_ode_stop()
{
    if (!ode_initialised)
        return;
    dCleanupODEAllDataForThread();
    dCloseODE();
    ode_initialised = false;
}

}  // namespace morva
