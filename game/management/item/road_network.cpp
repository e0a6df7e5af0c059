// road network: whether two map items are joined by roads and prefabs through their nodes, and the network item nearest a point
#include "game/management/item/road_network.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"

namespace morva {

namespace {

// The nearest network item is first looked for among the items within this distance of
// the point (along each axis); the distance doubles until a node lies within it.
constexpr float NEAREST_FIRST_REACH = 64.0f;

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

road_network_parts_t::road_network_parts_t(const base_ctrl_u& world)
    : m_items(world.items.count()), m_nodes(world.nodes.count())
{
    // Every item joined through a node to the one before is united with it; the items the
    // world's items lead to are taken in as they are met.
    std::vector<kdop_item_u*> found;
    std::vector<uint32_t> parent;
    auto number_of = [&](kdop_item_u* item) {
        const auto [at, fresh] = m_part.emplace(item, uint32_t(found.size()));
        if (fresh) {
            found.push_back(item);
            parent.push_back(at->second);
        }
        return at->second;
    };
    auto root_of = [&](uint32_t n) {
        while (parent[n] != n)
            n = parent[n] = parent[parent[n]];
        return n;
    };
    for (unsigned i = 0; i < world.items.count(); ++i)
        if (kdop_item_u* item = world.items.get(i); is_network_item(item))
            number_of(item);
    for (size_t k = 0; k < found.size(); ++k) {
        kdop_item_u* item = found[k];
        const uint32_t count = item->get_node_count();
        for (uint32_t i = 0; i < count; ++i) {
            const node_item_u* node = item->get_node(i);
            if (!node)
                continue;
            for (kdop_item_u* next : {node->backward_item.get(), node->forward_item.get()}) {
                if (!is_network_item(next))
                    continue;
                const uint32_t a = root_of(uint32_t(k)), b = root_of(number_of(next));
                parent[a > b ? a : b] = a > b ? b : a;
            }
        }
    }
    for (auto& [item, part] : m_part)
        part = root_of(part);
}

bool road_network_parts_t::joins(kdop_item_u* from, kdop_item_u* to) const
{
    if (!is_network_item(from) || !is_network_item(to))
        return false;
    const auto a = m_part.find(from), b = m_part.find(to);
    if (a == m_part.end() || b == m_part.end())
        return road_network_joins(from, to);
    return a->second == b->second;
}

bool road_network_parts_t::fits(const base_ctrl_u& world) const
{
    return world.items.count() == m_items && world.nodes.count() == m_nodes;
}

bool base_ctrl_u::road_network_joined(kdop_item_u* from, kdop_item_u* to) const
{
    if (!m_road_parts || !m_road_parts->fits(*this))
        m_road_parts.reset(new (std::nothrow) road_network_parts_t(*this));
    return m_road_parts ? m_road_parts->joins(from, to) : road_network_joins(from, to);
}

kdop_item_u* nearest_network_item(const base_ctrl_u& world, const vec3& point)
{
    const kdop_node_t* root = world.item_trees[0].root;
    if (!root)
        return nullptr;
    // The nodes of the roads and prefabs within a reach of the point, the reach doubled
    // until the nearest node found lies within it (a nearer node would lie in the box, and
    // the items it joins with it) or the box holds the whole tree.
    struct search_t {
        const vec3& point;
        const node_item_u* node = nullptr;
        kdop_item_u* item = nullptr;
        float best = 0.0f;
    } search{point};
    const float whole = kdop_reach(*root, point);
    for (float reach = NEAREST_FIRST_REACH;; reach *= 2.0f) {
        const bool last = !(reach < whole);
        search.node = nullptr;
        search.item = nullptr;
        world.visit_tree_items(
            root, kdop_box(point - vec3(reach, reach, reach), point + vec3(reach, reach, reach)),
            [](kdop_item_u* item, void* user) {
                search_t& s = *static_cast<search_t*>(user);
                if (!is_network_item(item))
                    return;
                for (uint32_t i = 0; i < item->get_node_count(); ++i) {
                    const node_item_u* node = item->get_node(i);
                    // A node answers for the item that starts there, else the one that ends there.
                    kdop_item_u* joined = node ? node->forward_item.get() : nullptr;
                    if (!is_network_item(joined))
                        joined = node ? node->backward_item.get() : nullptr;
                    if (!is_network_item(joined))
                        continue;
                    // Of two nodes as near, the earlier one of the world's nodes.
                    const float distance = (node->position - s.point).length_squared();
                    if (!s.node || distance < s.best ||
                        (distance == s.best && node->get_node_index() < s.node->get_node_index())) {
                        s.node = node;
                        s.item = joined;
                        s.best = distance;
                    }
                }
            },
            &search);
        if (last || (search.node && search.best <= reach * reach))
            break;
    }
    return search.item;
}

}  // namespace morva
