// library table: 31 slots of registered plug-in libraries and the queue of those to unload
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"

using namespace morva;

namespace {

// Each slot owns one bit of the 32-bit mask, bits 0 to 30, so this may not grow past 32 without a
// wider mask.
constexpr unsigned DLL_SLOTS = 31;

// A slot's library and name count only while its bit in mask is set. The queue holds slot numbers,
// and a queued slot stays occupied until dll_unload_queued frees it. Callers receive pointers into
// slots, which don't move but may hold another library once the slot is reused.
struct library_table_t {
    dl_lib_t slots[DLL_SLOTS];
    string_fixed_t<DL_PATH_SIZE> names[DLL_SLOTS];
    uint32_t mask = 0;
    array_dyn_t<unsigned> unload_queue;
};

library_table_t& table()
{
    static library_table_t libraries;
    return libraries;
}

bool occupied(unsigned slot)
{
    return (table().mask >> slot) & 1u;
}

int find_by_name(const string& name)
{
    for (unsigned i = 0; i < DLL_SLOTS; ++i)
        if (occupied(i) && table().names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// The lowest free slot, or -1 (reported) when the table is full.
int free_slot(const string& name)
{
    for (unsigned i = 0; i < DLL_SLOTS; ++i)
        if (!occupied(i))
            return static_cast<int>(i);
    error("[sys] Too many libraries in the system - can not add '%s'", name.c_str());
    return -1;
}

// Called after loading has succeeded, so a failed load leaves the table untouched. The returned
// address is that of the table's copy, which outlives the caller's local object.
dl_lib_t* take_slot(int slot, const string& name, const dl_lib_t& library)
{
    library_table_t& libraries = table();
    libraries.mask |= 1u << slot;
    libraries.slots[slot] = library;
    libraries.names[slot] = name;
    return &libraries.slots[slot];
}

void free_slot_at(unsigned slot)
{
    library_table_t& libraries = table();
    // Clears one bit and keeps the rest: with slots 0, 1 and 3 taken, mask 11, freeing slot 1
    // leaves 9.
    libraries.mask &= ~(1u << slot);
    libraries.slots[slot] = dl_lib_t();
    libraries.names[slot] = string::EMPTY;
}

}  // namespace

// A full table refuses a library before it is loaded, so nothing of it ever runs.
dl_lib_t* dll_register(string const& name)
{
    // A name already in the table gets its existing entry, with no second load and no count kept,
    // so one unload ends it for every holder.
    int slot = find_by_name(name);
    if (slot >= 0)
        return &table().slots[slot];
    slot = free_slot(name);
    if (slot < 0)
        return nullptr;
    dl_lib_t library(name);
    if (!library.register_only())
        return nullptr;
    return take_slot(slot, name, library);
}

// Unlike dll_register, a known name is an error here: handing back the existing entry would skip
// the execution with code and data.
dl_lib_t* dll_register_and_execute(string const& name, int32_t code, void* data)
{
    if (find_by_name(name) >= 0) {
        error("[sys] Tried to register and execute library that is already registered - '%s'", name.c_str());
        return nullptr;
    }
    int slot = free_slot(name);
    if (slot < 0)
        return nullptr;
    dl_lib_t library(name);
    if (!library.register_and_execute(static_cast<unsigned>(code), data))
        return nullptr;
    return take_slot(slot, name, library);
}

// Null stands for the main program here, whereas the two lookups below answer null for it.
void* dll_handle(dl_lib_t* lib)
{
    return lib ? lib->get_handle() : dl_lib_t::get_main_handle();
}

void* dll_lookup_data(dl_lib_t* lib, string const& name)
{
    return lib ? lib->lookup_data(name) : nullptr;
}

void* dll_lookup_code(dl_lib_t* lib, string const& name)
{
    return lib ? lib->lookup_code(name) : nullptr;
}

// Takes the module's handle, not its table entry, and merely queues the slot; the library stays
// registered until dll_unload_queued runs. A null handle fails silently, an unknown one is
// reported.
bool dll_ready_to_unload(void* module)
{
    if (!module)
        return false;
    library_table_t& libraries = table();
    for (unsigned i = 0; i < DLL_SLOTS; ++i) {
        if (occupied(i) && libraries.slots[i].get_handle() == module) {
            // A second request in the same frame is already honoured by the first.
            for (unsigned queued : libraries.unload_queue)
                if (queued == i)
                    return true;
            libraries.unload_queue.append(i);
            return true;
        }
    }
    error("[sys] There is no library with supplied handle.");
    return false;
}

namespace morva {

void dll_unload_queued()
{
    library_table_t& libraries = table();
    // A module's dl_unregister may queue again: work on a copy.
    array_dyn_t<unsigned> queue(libraries.unload_queue);
    // Cleared before the loop, so requests made during an unregister remain for the next call;
    // clearing afterwards would lose them.
    libraries.unload_queue.clear();
    // A slot whose unregister fails stays occupied and is no longer queued, so it needs a new
    // dll_ready_to_unload.
    for (unsigned slot : queue)
        if (occupied(slot) && libraries.slots[slot].unregister())
            free_slot_at(slot);
}

}  // namespace morva
