// world container: the controller that holds the map's items and nodes and the lists the items join
#pragma once
#include <cstdint>

#include "game/management/controller_unit.h"
#include "game/management/resource_server.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_item_u;
class node_item_u;
class registrable_item_u;

// The controller that holds a world: every map item and node read from the binary map,
// the items that asked for an update this frame and the registered items ticked every
// frame. The game, menu and editor controllers derive from it; the items reach it through
// current_controller (base_ctrl_current). Constructing one makes it current; destroying
// one always leaves no current controller, even when another was created after it.
class base_ctrl_u : public controller_u {
    MV_UNIT_CLASS_CORE(base_ctrl_u, controller_u)
public:
    explicit base_ctrl_u(unit_system_t* system);
    ~base_ctrl_u() override;
    // Lets go of the world: the registered items, the update list, the items, the nodes,
    // the world definitions.
    void destroy() override;

    // The map file, segment and actor operations of the world join here, before the indices.

    // The road look record of a road's look index from the world definitions: null for
    // 0xFFFFFFFF, for an index outside the road looks and without definitions. Road items
    // ask with their look index.
    const road_look_t* road_record_of(uint32_t look) const;

    // The item's 24-bit index, -1 for no item.
    virtual int32_t get_item_index(const kdop_item_u* item) const;
    // The node's 24-bit index, -1 for no node.
    virtual int32_t get_node_index(const node_item_u* node) const;

    // Appends a counted reference to the update list; the item has set its queued bit.
    // False when the list cannot grow.
    bool add_active_item(kdop_item_u* item);
    // Clears the queued bit of every listed item, then empties the list.
    void clear_active_items();
    // Appends the item to the registered list and marks it registered (also when the list
    // cannot grow).
    void register_item(registrable_item_u* item);
    // The registered item of that type registered last, or null.
    registrable_item_u* find_registered_item(uint32_t type) const;
    // Ticks the registered items from the last to the first; an item whose tick answers
    // false is marked unregistered and leaves the list at once.
    void tick_registered_items();
    // The first node in array order within 0.1 m of the position, else a new node there
    // appended to the node array. Null (reported) when no node can be made.
    ref_ptr_t<node_item_u> find_or_create_node(const vec3& position);

    // The map items in map-file order (an item's position is its index) and the nodes.
    owner_array_t<kdop_item_u> items;
    owner_array_t<node_item_u> nodes;
    // Items that asked for an update in this frame.
    ref_array_t<kdop_item_u> active_items;
    // Items ticked every frame until their tick answers false.
    ref_array_t<registrable_item_u> registered_items;
    // The world definitions, made afresh and loaded when a world starts.
    owner_ptr_t<resource_server_u> resource_server;
};

// The current controller when it holds a world, else null.
base_ctrl_u* base_ctrl_current();

}  // namespace morva
