// road network: whether two map items are joined by roads and prefabs through their nodes, and the network item nearest a point
#include "game/management/item/road_network.h"

#include <unordered_set>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"

namespace morva {

namespace {

// A live road or prefab, the items the network is made of.
bool is_network_item(kdop_item_u* item)
{
    return item && item->is_alive() && (as_road(item) || as_prefab(item));
}

}  // namespace

bool road_network_joins(kdop_item_u* from, kdop_item_u* to, uint32_t limit)
{
    if (!is_network_item(from) || !is_network_item(to))
        return false;
    std::unordered_set<const kdop_item_u*> seen{from};
    std::vector<kdop_item_u*> pending{from};
    while (!pending.empty()) {
        kdop_item_u* item = pending.back();
        pending.pop_back();
        if (item == to)
            return true;
        const uint32_t count = item->get_node_count();
        for (uint32_t i = 0; i < count; ++i) {
            const node_item_u* node = item->get_node(i);
            if (!node)
                continue;
            for (kdop_item_u* next : {node->backward_item.get(), node->forward_item.get()}) {
                if (!is_network_item(next) || !seen.insert(next).second)
                    continue;
                if (seen.size() > limit)
                    return false;
                pending.push_back(next);
            }
        }
    }
    return false;
}

kdop_item_u* nearest_network_item(const base_ctrl_u& world, const vec3& point)
{
    kdop_item_u* nearest = nullptr;
    float best = 0.0f;
    for (unsigned i = 0; i < world.nodes.count(); ++i) {
        const node_item_u* node = world.nodes.get(i);
        if (!node)
            continue;
        kdop_item_u* item = node->forward_item.get();
        if (!is_network_item(item))
            item = node->backward_item.get();
        if (!is_network_item(item))
            continue;
        const float distance = (node->position - point).length_squared();
        if (!nearest || distance < best) {
            nearest = item;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace morva
