// item trees: the three k-DOP trees over the world's items, their rebuild and the walks that find the items in a volume
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/road_network.h"
#include "game/scene/projected_texture.h"
#include "mvcore/messages.h"
#include "mvcore/timers/timers.h"

namespace morva {

namespace {

// The builder's tuning: groups no larger than a metre on every axis, or of one item,
// become leaves.
constexpr float TREE_MINIMUM_SIZE = 1.0f;
constexpr unsigned short TREE_LEAF_ITEMS = 1;

// Widens the bounds by another k-DOP on all five axes.
void widen(kdop_node_t* bounds, const kdop_node_t& by)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        if (by.minimum[axis] < bounds->minimum[axis])
            bounds->minimum[axis] = by.minimum[axis];
        if (by.maximum[axis] > bounds->maximum[axis])
            bounds->maximum[axis] = by.maximum[axis];
    }
}

// A leaf of an item tree: the item indices of the builder's leaf, in the builder's order,
// bounded by the union of their items' own k-DOPs.
kdop_node_t* build_tree_node(kdop_bnod_t* leaf, void* user, kdop_builder_t* builder)
{
    const base_ctrl_u* world = static_cast<const base_ctrl_u*>(user);
    kdop_node_t* node = builder->take(kdop_leaf_size(leaf->count));
    kdop_set_empty(node);
    node->count = static_cast<uint16_t>(leaf->count);
    uint32_t* words = node->objects();
    for (vdatalist_node_t* n = builder->visit_first(); n != builder->visit_end(); n = n->next) {
        const uint32_t index = kdop_builder_t::object_of(n)->word;
        *words++ = index;
        if (const kdop_item_u* item = index < world->items.count() ? world->items.get(index) : nullptr)
            widen(node, item->bounds);
    }
    return node;
}

// Walks the tree below node: an inner node that overlaps the k-DOP passes the walk to
// child 0, then child 1; a leaf that overlaps hands every listed item whose own bounds
// overlap to visit, in the leaf's order. True when an overlapping leaf was reached.
template <class visit_t>
bool walk_items(const kdop_node_t* node, const kdop_node_t& bounds, const owner_array_t<kdop_item_u>& items,
                const visit_t& visit)
{
    if (!node || !kdop_overlap(*node, bounds))
        return false;
    if (node->left) {
        const bool first = walk_items(node->left, bounds, items, visit);
        const bool second = walk_items(node->right, bounds, items, visit);
        return first || second;
    }
    const uint32_t* words = node->objects();
    for (unsigned i = 0; i < node->count; ++i) {
        kdop_item_u* item = words[i] < items.count() ? items.get(words[i]) : nullptr;
        if (item && kdop_overlap(item->bounds, bounds))
            visit(item);
    }
    return true;
}

}  // namespace

bool kdop_overlap(const kdop_node_t& a, const kdop_node_t& b)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (!(a.minimum[axis] <= b.maximum[axis] && a.maximum[axis] >= b.minimum[axis]))
            return false;
    return true;
}

void base_ctrl_u::rebuild_item_trees()
{
    kdop_builder_t builders[ITEM_TREE_COUNT];
    for (kdop_builder_t& builder : builders)
        builder.build_start(this, TREE_MINIMUM_SIZE, TREE_LEAF_ITEMS, build_tree_node, nullptr, nullptr);
    bool reported = false;
    for (unsigned i = 0; i < items.count(); ++i) {
        const kdop_item_u* item = items.get(i);
        if (!item)
            continue;
        const uint32_t tree = item->get_tree_index();
        kdop_bobj_t* object = tree < ITEM_TREE_COUNT ? builders[tree].build_object() : nullptr;
        if (!object) {
            if (!reported)
                error("[game] Map item %u (tree class %u) cannot join an item tree; it is left out.", i, tree);
            reported = true;
            continue;
        }
        object->word = i;
        object->minimum = kdop_vec3_t(item->bounds.minimum[0], item->bounds.minimum[1], item->bounds.minimum[2]);
        object->maximum = kdop_vec3_t(item->bounds.maximum[0], item->bounds.maximum[1], item->bounds.maximum[2]);
        object->centre = (object->minimum + object->maximum) * 0.5f;
    }
    for (kdop_tree_t& tree : item_trees)
        tree.release();
    for (unsigned i = 0; i < ITEM_TREE_COUNT; ++i)
        builders[i].build_end(&item_trees[i]);
    // The items changed: the road network's parts are made again when next asked for.
    m_road_parts.reset();
}

void base_ctrl_u::visit_items_near(const vec3& point, const vec3& extents)
{
    float smallest = extents.x;
    if (extents.y < smallest)
        smallest = extents.y;
    if (extents.z < smallest)
        smallest = extents.z;
    const float h = smallest * 0.5f;
    const kdop_node_t query = kdop_box(point - vec3(h, h, h), point + vec3(h, h, h));

    const uint64_t started = tmr_get_cycles();
    visit_tree_items(item_trees[0].root, query, [](kdop_item_u* item, void*) { item->create_segment(); }, nullptr);
    time_used_ms += get_elapsed_time_ms(started);
}

bool base_ctrl_u::visit_tree_items(const kdop_node_t* root, const kdop_node_t& box,
                                   void (*visit)(kdop_item_u* item, void* user), void* user) const
{
    return walk_items(root, box, items, [&](kdop_item_u* item) { visit(item, user); });
}

bool walk_query_visibility(const kdop_node_t* node, const kdop_node_t& bounds)
{
    const base_ctrl_u* world = base_ctrl_current();
    if (!world)
        return false;
    return walk_items(node, bounds, world->items, [](kdop_item_u* item) { item->update_visibility(false); });
}

void base_ctrl_u::query_items_at(const kdop_node_t& bounds, projected_texture* receiver)
{
    if (!receiver)
        return;
    walk_items(item_trees[0].root, bounds, items, [receiver](kdop_item_u* item) {
        if (segment_t* segment = item->get_segment())
            receiver->add_receiver(segment);
    });
}

}  // namespace morva
