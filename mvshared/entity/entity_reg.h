// entity registry: the classes that entity files and processes create by name, with their sizes per side
#pragma once
#include <cstdint>
#include <new>

namespace morva {

class bindery_t;
class cvar_t;
class entity_t;
class vptrlist_t;

using entity_create_fn = entity_t* (*)(void* placement);
using entity_reg_destroy_fn = void (*)(entity_t* entity, void* placement);

// One class: its name (compared with case) and, for the server and the client side, the
// bytes its object takes in a block and the functions that build it at a placement and
// tear it down again.
struct entity_reg_t {
    const char* name;
    uint32_t server_size;
    entity_create_fn server_create;
    entity_reg_destroy_fn server_destroy;
    uint32_t client_size;
    entity_create_fn client_create;
    entity_reg_destroy_fn client_destroy;
};

// The record of a class T that is the same on both sides.
template <class T>
entity_reg_t entity_reg_of(const char* name)
{
    entity_create_fn create = [](void* placement) -> entity_t* { return new (placement) T(); };
    entity_reg_destroy_fn destroy = [](entity_t* entity, void*) { static_cast<T*>(entity)->~T(); };
    return {name, uint32_t(sizeof(T)), create, destroy, uint32_t(sizeof(T)), create, destroy};
}

// Sets up the registry's node pool (128 nodes per block).
void entity_reg_init();
// Empties the registry.
void entity_reg_shutdown();
// Registers or unregisters (by the bindery's phase) the cvar "p_profile_handlers"
// (default "0", a whole number, not stored in the configuration); true.
bool entity_bind_cvars(bindery_t& bindery);
// The cvar that turns the measuring of the slowest entity handlers on.
cvar_t& entity_profile_cvar();
// The number of entity classes registered.
unsigned entity_reg_count();

// Appends a class record (kept by pointer; it must outlive its registration).
void entity_register(entity_reg_t* record);
// Takes a class record out of the registry; nothing when it is not registered.
void entity_unregister(entity_reg_t* record);
// The first record of that exact name, or null.
entity_reg_t* entity_get_struct(const char* name);
vptrlist_t* entity_list_structs();

// Builds an entity of the class at the placement for the side, with a hold on the
// library, its destroy function stored and its edit_init run.
entity_t* entity_create(entity_reg_t* record, bool server, void* placement);
// The same by class name; null with an error when the class is not registered.
entity_t* entity_create(const char* name, bool server, void* placement);
// Tears an entity down: pre_destructor, its destroy function, then the library's hold goes.
void entity_destroy(entity_t* entity, void* placement);

}  // namespace morva
