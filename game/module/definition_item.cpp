// definition resources held by the game: obtaining, loading, locking and letting go of a .def item
#include "game/module/definition_item.h"

#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/def/def_unit.h"

namespace morva {

c_item_t* definition_take(const char* path, uint32_t item_flags, int32_t obtain_flags)
{
    if (!_mm_obtain_resource || !path)
        return nullptr;
    c_item_t* item = _mm_obtain_resource(3, string(path), nullptr, obtain_flags);
    if (!item)
        return nullptr;
    // Only a definition resource holds a pool; any other kind is not handed out.
    if (!item->unit || !unit_system_t::inherits_from(item->unit->get_descriptor(), &def_u::unit_descriptor) ||
        !item->add_ref())
        return nullptr;
    item->flags |= item_flags;
    if (!item->has(CI_MEM_VALID) && !item->unit->load_memory()) {
        item->release();
        return nullptr;
    }
    if (!item->data) {
        item->release();
        return nullptr;
    }
    item->lock();
    return item;
}

def_pool_t* definition_pool(c_item_t* item)
{
    return item ? static_cast<def_pool_t*>(item->data) : nullptr;
}

void definition_drop(c_item_t* item)
{
    if (!item)
        return;
    item->unlock();
    item->release();
}

}  // namespace morva
