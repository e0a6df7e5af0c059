// resource manager items: anonymous and named items and their operations
#include "morvane/mm_items.h"

#include "morvane/mm_manager.h"
#include "mvcore/messages.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

mm_item_t::mm_item_t(mm_manager_t* owner)
{
    manager = owner;
}

mm_manager_t* mm_item_t::owner() const
{
    return static_cast<mm_manager_t*>(manager);
}

void mm_item_t::lru_insert()
{
    owner()->lru_insert(this);
}

void mm_item_t::lru_remove()
{
    owner()->lru_remove(this);
}

void mm_item_t::lru_touch()
{
    // lru_insert ignores an item that is already listed, so moving it to the newest end takes a
    // removal first.
    if (has(CI_IN_MEM_LRU)) {
        owner()->lru_remove(this);
        owner()->lru_insert(this);
    }
}

void mm_item_t::unreferenced()
{
    // A shared item with a valid memory copy outlives its last reference and stays cached for a
    // later obtain.
    if (has(CI_IMM_DESTROY) || has(CI_NOT_SHARED) || !has(CI_MEM_VALID))
        destroy();
}

void mm_item_t::destroy()
{
    if (has(CI_HW_VALID) && unit)
        unit->hw_unload();
    if (has(CI_MEM_VALID) && unit)
        unit->unload_memory();
    // This frees the record of the item itself, so nothing may touch the item afterwards.
    owner()->remove_item(this);
}

void mm_item_t::set_alias(c_item_t* target)
{
    c_item_t* old = alias_target;
    // The new target is referenced before the old one is released: setting the same target again
    // takes its count from 1 to 2 and back, never to 0.
    if (target)
        target->add_ref();
    alias_target = target;
    if (target)
        flags |= CI_ALIAS;
    else
        flags &= ~CI_ALIAS;
    if (old)
        old->release();
}

c_item_t* mm_item_t::resolve_alias()
{
    return has(CI_ALIAS) && alias_target ? alias_target : this;
}

void mm_item_t::debug_break()
{
    error("[mem] Debug break on the resource '%s'.", get_name());
}

int32_t mm_named_item_t::refresh()
{
    if (has(CI_ALIAS))
        return REFRESH_ALIAS;
    if (!unit)
        return REFRESH_UNSUPPORTED;
    // While CI_BUSY is set, walk and evict_step pass over the item and can_move refuses it.
    flags |= CI_BUSY;
    int32_t code = unit->refresh_item();
    flags &= ~CI_BUSY;
    return code;
}

}  // namespace morva
