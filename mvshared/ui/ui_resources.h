// entity resources: the resource classes of entity files, their blocks and the entities embedded in them
#pragma once
#include "mvshared/resource/resource_unit.h"
#include "mvshared/ui/font/font.h"

namespace morva {

class entity_t;
struct entity_reg_t;

// The kind words of entity items and of loaded entity structures.
constexpr int32_t ENTITY_ITEM_KIND = 2;
constexpr int32_t ENTITY_STRUCT_KIND = 3;

// The head of a block's memory; the entity objects follow it and, in running copies, the
// rid table (one item pointer per rid) follows them.
struct eblock_header_t {
    uint32_t size;         // bytes used, this header included
    uint32_t both_sides;   // running copies: the source structure has both blocks
    c_item_t* source;      // running copies: the source structure (a reference held)
    uint32_t rid_count;    // the highest rid of the file plus one
    c_item_t** rid_table;  // running copies only
};

// A loaded entity file: the client block item, then the server block item (either null).
struct entity_struct_data_t {
    c_item_t* client;
    c_item_t* server;
};

// One entity: the item's data is the entity object. An embedded entity lies inside its
// block's memory at an offset from its parent (the block or the parent entity); another
// one has memory of its own.
class entity_u : public resource_unit_u {
    MV_UNIT_CLASS(entity_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    // An embedded entity's data belong to its block: the item forgets them.
    void unbind_item(c_item_t* item) override;
    // An embedded entity is reached again inside its parent's data while it is built.
    bool load_memory() override;
    // Destroys the entity (and first the entities below it) before its memory goes.
    void unload_memory() override;
    void pre_move(void* old_data, void* new_data) override;

    // The entity, or null while its memory is not valid or it is not built.
    entity_t* get_entity() const;
    // Records an entity built in this item's memory (or in the staging memory that will
    // become it) so that unloading destroys it.
    void set_built(bool built) { m_built = built; }
    bool is_built() const { return m_built; }
    // Places an embedded entity's memory inside its parent's loaded data; the address.
    void* place_in_parent();

    entity_reg_t* eclass = nullptr;
    uint32_t size = 0;
    uint32_t offset = 0;          // from the parent's object (or the block start)
    uint32_t block_position = 0;  // from the block start
    bool embedded = false;
    uint32_t sequence = 0;  // order of creation
    uint8_t proc_list = 0;  // the process list that holds the item (entity_list_t)

private:
    bool m_built = false;
};

// One block: header, entity objects, and in running copies the rid table.
class eblock_u : public resource_unit_u {
    MV_UNIT_CLASS(eblock_u, resource_unit_u)
public:
    bool load_memory() override;
    void unload_memory() override;
    void pre_move(void* old_data, void* new_data) override;
    eblock_header_t* header() const;
};

// A loaded ".esc" file.
class entity_struct_u : public resource_unit_u {
    MV_UNIT_CLASS(entity_struct_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    bool load_memory() override;
    void unload_memory() override;
    entity_struct_data_t* get_data() const;
};

// The entity of an entity item, or null.
entity_t* entity_of_item(c_item_t* item);
// A new anonymous entity item, kept out of the memory LRU, with one reference for the caller.
c_item_t* entity_item_create(entity_reg_t* eclass, bool embedded);
// A new anonymous block item, kept out of the memory LRU, with one reference for the caller.
c_item_t* eblock_item_create();
// Work lists of entity items hold at most this many.
constexpr unsigned ENTITY_WORK_MAX = 10000;
// Collects every entity item below root into out, parents before children and siblings
// in the order they were built (at most max). The number collected, or -1 when there
// are more than max (out then holds the first max).
int entity_tree_collect(c_item_t* root, c_item_t** out, unsigned max);

}  // namespace morva
