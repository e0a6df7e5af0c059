// road network: whether two map items are joined by roads and prefabs through their nodes, and the network item nearest a point
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"

namespace morva {

class base_ctrl_u;
class kdop_item_u;

// Whether a walk from `from` reaches `to` over roads and prefabs: every node of an item
// leads to the items that end and start there. Items that are neither roads nor prefabs
// join nothing (a yard item, a dead item); the walk gives up, answering false, after
// `limit` items.
bool road_network_joins(kdop_item_u* from, kdop_item_u* to, uint32_t limit = 1u << 20);

// The road or prefab at the node of the world nearest the point, or null without one.
kdop_item_u* nearest_network_item(const base_ctrl_u& world, const vec3& point);

}  // namespace morva
