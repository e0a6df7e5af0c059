// entity registry: the classes that entity files and processes create by name, with their sizes per side
#include "mvshared/entity/entity_reg.h"

#include <cstring>

#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/entity/entity.h"

namespace morva {

namespace {

// Keeps a list of pointers to class records and, from a record, builds an entity in memory the
// caller supplies. A lookup by name walks the list in order, and the record found gives the
// functions for the wanted side. Each entity built keeps one hold on the library until
// entity_destroy, so the two calls must be paired.
constexpr unsigned ENTITY_REG_NODES = 128;

bmem_manager_t nodes;
vptrlist_t classes;
bool pool_set = false;

cvar_t p_profile_handlers = {"p_profile_handlers", "0", CVAR_INT, nullptr, 0, 0};

void ensure_pool()
{
    // Set up once, by whichever of entity_reg_init and entity_register comes first; a later call
    // leaves the list and its records alone.
    if (!pool_set) {
        classes.init_mm(ENTITY_REG_NODES, &nodes);
        pool_set = true;
    }
}

}  // namespace

void entity_reg_init()
{
    ensure_pool();
}

void entity_reg_shutdown()
{
    if (pool_set)
        classes.remove_all();
}

unsigned entity_reg_count()
{
    return classes.get_count();
}

bool entity_bind_cvars(bindery_t& bindery)
{
    bindery.update_cvar(p_profile_handlers);
    return true;
}

cvar_t& entity_profile_cvar()
{
    return p_profile_handlers;
}

void entity_register(entity_reg_t* record)
{
    ensure_pool();
    // Duplicate names are not refused: with two records of one name, entity_get_struct keeps
    // finding the earlier until it is unregistered.
    if (record && !classes.append(record))
        error("[entity_reg] No memory to register the entity class '%s'.", record->name);
}

void entity_unregister(entity_reg_t* record)
{
    if (vptrlist_node_t* node = classes.find_ptr(record))
        classes.remove_pos(node);
}

entity_reg_t* entity_get_struct(const char* name)
{
    if (!name)
        return nullptr;
    for (vptrlist_node_t* node = classes.get_first(); node; node = node->next) {
        entity_reg_t* record = static_cast<entity_reg_t*>(node->ptr);
        if (strcmp(record->name, name) == 0)
            return record;
    }
    return nullptr;
}

vptrlist_t* entity_list_structs()
{
    return &classes;
}

entity_t* entity_create(entity_reg_t* record, bool server, void* placement)
{
    if (!record || !placement)
        return nullptr;
    entity_create_fn create = server ? record->server_create : record->client_create;
    if (!create)
        return nullptr;
    // The hold is taken before the constructor runs and given back at once when no entity comes
    // out.
    mvshared_dl_lock();
    entity_t* entity = create(placement);
    if (!entity) {
        mvshared_dl_unlock();
        return nullptr;
    }
    // Kept in the entity, so that entity_destroy needs neither the record nor the side.
    entity->destroy_fn = server ? record->server_destroy : record->client_destroy;
    entity->edit_init();
    return entity;
}

entity_t* entity_create(const char* name, bool server, void* placement)
{
    entity_reg_t* record = entity_get_struct(name);
    if (!record) {
        error("[entity_reg] Can't create entity - class '%s' not found!", name ? name : "");
        return nullptr;
    }
    return entity_create(record, server, placement);
}

void entity_destroy(entity_t* entity, void* placement)
{
    if (!entity)
        return;
    // Runs while the object is still whole; destroy_fn then ends it, and the library's hold goes
    // last.
    entity->pre_destructor();
    if (entity->destroy_fn)
        entity->destroy_fn(entity, placement);
    mvshared_dl_unlock();
}

}  // namespace morva
