// resource units: the unit that loads, unloads and refreshes one memory-manager item
#pragma once
#include "host_api/c_item.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The base of every resource class. The host creates one for each item from the class a
// loader names, binds it to the item and calls the operations below as memory is needed.
class resource_unit_u : public unit_t {
    MV_UNIT_CLASS(resource_unit_u, unit_t)
public:
    // Remembers the item; it belongs to no particular hardware kind.
    virtual void bind_item(c_item_t* item);
    // Detaches the item's children and the item from its parent, then forgets it.
    virtual void unbind_item(c_item_t* item);
    // The base loads only a child whose data lie inside its parent's data.
    virtual bool load_memory();
    // A child turns its data back into an offset; any other item unloads its loaded
    // children and frees its memory.
    virtual void unload_memory();
    // Told around a move of the item's data in the pool.
    virtual void pre_move(void* old_data, void* new_data);
    virtual void post_move(void* old_data, void* new_data);
    virtual void hw_load();
    // Clears the hardware copy's flag and size.
    virtual void hw_unload();
    // The base does not support refreshing.
    virtual int32_t refresh_item();

    c_item_t* get_item() const { return m_item; }

protected:
    c_item_t* m_item = nullptr;
};

// The item's whole file as its memory copy: a child is loaded from its parent; any
// other item reads the file its name gives from the union file system. The data, or
// null with a message.
void* ufs_plain_load(c_item_t* item);

}  // namespace morva
