// definition pools: external definition sources held as definition resources
#include <cstdio>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_unit.h"

namespace morva {

// Connects a pool to definitions held in other definition resources. add_extdefs obtains the item,
// takes a reference, loads its unit if the data is not valid yet, locks it and records it in the
// next free slot. A return of 0 means nothing was recorded, and release_extdefs gives back the
// lock and reference of each recorded source.
unsigned def_pool_t::add_extdefs(const char* path)
{
    if (m_extdefs_count >= DEF_EXTDEFS_MAX || !_mm_obtain_resource)
        return 0;
    // A file that is loading now cannot be its own (or its includer's) external source.
    if (def_u::is_loading(path))
        return 0;
    c_item_t* item = _mm_obtain_resource(3, string(path), nullptr, 0);
    if (!item || !item->add_ref())
        return 0;
    if (!item->has(CI_MEM_VALID) && (!item->unit || !item->unit->load_memory())) {
        item->release();
        return 0;
    }
    item->lock();
    auto* pool = static_cast<def_pool_t*>(item->data);
    // The data is used as a pool, so the item's unit must be of def_u's kind.
    if (!pool || !item->unit || !item->unit->get_descriptor() ||
        !unit_system_t::inherits_from(item->unit->get_descriptor(), &def_u::unit_descriptor)) {
        item->unlock();
        item->release();
        return 0;
    }
    def_extdefs_t& source = m_extdefs[m_extdefs_count];
    source.item = item;
    source.pool = pool;
    snprintf(source.name, sizeof source.name, "%s", item->get_name());
    return ++m_extdefs_count;
}

void def_pool_t::release_extdefs()
{
    // Last added goes first, and the lock is dropped while the reference is still held.
    while (m_extdefs_count > 0) {
        def_extdefs_t& source = m_extdefs[--m_extdefs_count];
        source.item->unlock();
        source.item->release();
        source.item = nullptr;
        source.pool = nullptr;
    }
}

}  // namespace morva
