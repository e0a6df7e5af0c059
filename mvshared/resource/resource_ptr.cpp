// the use of an item's data by the shared library: loading on demand, locking while used
#include "mvshared/resource/resource_ptr.h"

#include "host_api/host_api_binder.h"

namespace morva {

c_item_t* mm_obtain(uint32_t kind, const string& name, const unit_descriptor_t* type, int32_t flags)
{
    return _mm_obtain_resource ? _mm_obtain_resource(kind, name, type, flags) : nullptr;
}

void* item_use_data(c_item_t* item)
{
    if (!item)
        return nullptr;
    if (!item->has(CI_MEM_VALID)) {
        if (!item->unit || !item->unit->load_memory() || !item->has(CI_MEM_VALID))
            return nullptr;
    } else {
        item->lru_touch();
    }
    if (!item->data)
        return nullptr;
    item->lock();
    item->lru_remove();
    return item->data;
}

void item_drop_data(c_item_t* item)
{
    if (!item)
        return;
    item->unlock();
    if (!item->is_locked() && item->has(CI_MEM_VALID) && !item->has(CI_NO_MEM_LRU))
        item->lru_insert();
}

}  // namespace morva
