// entity registry: the start-up, shutdown and cvar of the registry of entity classes
#include "mvshared/ui/entity_reg.h"

#include "mvcore/collections/block_pool.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

// One entry of the registry: a registered entity class.
struct entity_reg_entry_t {
    entity_reg_entry_t* next;
    const void* entity_class;
};

constexpr unsigned ENTITY_REG_BLOCKS = 128;

bmem_manager_t entries;
entity_reg_entry_t* first = nullptr;

cvar_t p_profile_handlers = {"p_profile_handlers", "0", CVAR_INT, nullptr, 0, 0};

}  // namespace

void entity_reg_init()
{
    entries.set_pars(sizeof(entity_reg_entry_t), ENTITY_REG_BLOCKS);
}

void entity_reg_shutdown()
{
    while (first) {
        entity_reg_entry_t* next = first->next;
        entries.free(first);
        first = next;
    }
}

unsigned entity_reg_count()
{
    unsigned count = 0;
    for (entity_reg_entry_t* entry = first; entry; entry = entry->next)
        ++count;
    return count;
}

bool entity_bind_cvars(bindery_t& bindery)
{
    bindery.update_cvar(p_profile_handlers);
    return true;
}

}  // namespace morva
