// road network: whether two map items are joined by roads and prefabs through their nodes, and the network item nearest a point
#pragma once
#include <cstdint>
#include <unordered_map>

#include "mvcore/math/vec_names.h"

namespace morva {

class base_ctrl_u;
class kdop_item_u;

// Whether a walk from `from` reaches `to` over roads and prefabs: every node of an item
// leads to the items that end and start there. Items that are neither roads nor prefabs
// join nothing (a yard item, a dead item); the walk gives up, answering false, after
// `limit` items.
bool road_network_joins(kdop_item_u* from, kdop_item_u* to, uint32_t limit = 1u << 20);

// The parts of a world's road network: roads and prefabs that the network joins through
// their nodes share a part, so that whether two items are joined is answered without a
// walk. Made from the world's items; it holds until they change.
class road_network_parts_t {
public:
    explicit road_network_parts_t(const base_ctrl_u& world);
    // Whether the network joins the two items, as road_network_joins answers; an item that
    // is not one of the world's (nor joined to one) is answered by the walk.
    bool joins(kdop_item_u* from, kdop_item_u* to) const;
    // Whether the world still has the numbers of items and nodes it had when the parts were
    // made.
    bool fits(const base_ctrl_u& world) const;

private:
    std::unordered_map<const kdop_item_u*, uint32_t> m_part;
    unsigned m_items = 0;
    unsigned m_nodes = 0;
};

// The road or prefab at the node nearest the point (the one that starts there, else the one
// that ends there), found through the world's item tree; null without one.
kdop_item_u* nearest_network_item(const base_ctrl_u& world, const vec3& point);

}  // namespace morva
