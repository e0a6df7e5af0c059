// road spots: places in the lanes of the world's roads where a vehicle can be set down, nearest first
#include "game/management/road_spots.h"

#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/world_defs.h"

namespace morva {

namespace {

// The lanes are 4.5 m wide, as AI traffic drives them; heights are whole centimetres.
constexpr float LANE_WIDTH = 4.5f;
constexpr float CENTIMETRES = 0.01f;
// The look's centre offset and lane count.
constexpr unsigned LOOK_CENTRE_OFFSET = 2;
// Metres between the samples that look for a road's nearest point, and the fewest samples.
constexpr float SAMPLE_STEP = 0.5f;
constexpr unsigned FEWEST_SAMPLES = 8;
// The nearest road is first looked for among the roads within this distance of the point
// (along each axis); the distance doubles until a road lies within it.
constexpr float FIRST_REACH = 64.0f;

// The world's item as a road with both nodes that vehicles drive on, or null.
const road_item_u* drivable_road(const kdop_item_u* item)
{
    if (!item || !item->is_alive() || item->get_type() != KIT_road || (item->flags & ROAD_TERRAIN))
        return nullptr;
    const road_item_u* road = static_cast<const road_item_u*>(item);
    return road->nodes[0].get() && road->nodes[1].get() ? road : nullptr;
}

float flat_distance_sq(const vec3& a, const vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The drivable roads whose bounds meet the box, from the world's tree of roads and prefabs,
// in item order (so that of two equally near places the earlier road's is taken, whatever
// the tree's order).
void roads_in_box(const base_ctrl_u& world, const vec3& low, const vec3& high, array_dyn_t<const road_item_u*>* out)
{
    out->clear();
    world.visit_tree_items(
        world.item_trees[0].root, kdop_box(low, high),
        [](kdop_item_u* item, void* user) {
            if (const road_item_u* road = drivable_road(item))
                static_cast<array_dyn_t<const road_item_u*>*>(user)->append(road);
        },
        out);
    std::sort(out->begin(), out->end(),
              [](const road_item_u* a, const road_item_u* b) { return a->get_item_index() < b->get_item_index(); });
}

unsigned sample_count(const road_item_u& road, float step)
{
    const float length = std::isfinite(road.length) ? road.length : 0.0f;
    const float samples = std::ceil(length / step);
    return samples > float(FEWEST_SAMPLES) ? (samples < 100000.0f ? unsigned(samples) : 100000u) : FEWEST_SAMPLES;
}

}  // namespace

placement_t road_lane_placement(const base_ctrl_u& world, const road_item_u& road, float t, const vec3& heading)
{
    vec3 point, along;
    road.curve_point(t, &point, &along);
    const road_look_t* look = world.road_record_of(&road);
    const bool one_way = look && (look->flags & ROAD_LOOK_ONE_WAY);
    // The lanes of the right half run from node 0 to node 1, those of the left half back.
    const bool backwards = !one_way && along.dot(heading) < 0.0f;
    vec3 facing = backwards ? along * -1.0f : along;
    quat_t orientation;
    orientation.set_cartes(facing);
    if (!look)
        return placement_t(point, orientation);
    // d x (0, 1, 0) points to the right of the way the curve runs.
    const vec3 side(-along.z, 0.0f, along.x);
    const float centre = look->reals[LOOK_CENTRE_OFFSET];
    float lateral = centre + LANE_WIDTH * 0.5f;
    if (one_way) {
        const int32_t lanes = look->ints[ROAD_LOOK_LANES];
        lateral = centre - float((lanes + 1) / 2) * LANE_WIDTH + LANE_WIDTH * 0.5f;
    }
    const float height = float(backwards ? road.left.height_offset : road.right.height_offset) * CENTIMETRES;
    return placement_t(point + side * (backwards ? -lateral : lateral) + vec3(0.0f, height, 0.0f), orientation);
}

bool nearest_road_spot(const base_ctrl_u& world, const vec3& point, const vec3& heading, road_spot_t* out)
{
    const kdop_node_t* root = world.item_trees[0].root;
    if (!root)
        return false;
    // The roads within a reach of the point, the reach doubled until the nearest place found
    // lies within it (a nearer place would lie in the box, and its road with it) or the box
    // holds the whole tree.
    const float whole = kdop_reach(*root, point);
    array_dyn_t<const road_item_u*> roads;
    const road_item_u* best_road = nullptr;
    float best_t = 0.0f, best = 0.0f;
    for (float reach = FIRST_REACH;; reach *= 2.0f) {
        const bool last = !(reach < whole);
        roads_in_box(world, point - vec3(reach, reach, reach), point + vec3(reach, reach, reach), &roads);
        for (const road_item_u* road : roads) {
            const unsigned samples = sample_count(*road, SAMPLE_STEP);
            for (unsigned k = 0; k <= samples; ++k) {
                const float t = float(k) / float(samples);
                vec3 at, along;
                road->curve_point(t, &at, &along);
                const float d = (at - point).length_squared();
                if (std::isfinite(d) && (!best_road || d < best)) {
                    best_road = road;
                    best_t = t;
                    best = d;
                }
            }
        }
        if (last || (best_road && best <= reach * reach))
            break;
        best_road = nullptr;
    }
    if (!best_road)
        return false;
    out->placement = road_lane_placement(world, *best_road, best_t, heading);
    out->distance = (out->placement.position - point).length();
    return true;
}

void road_spots_near(const base_ctrl_u& world, const vec3& point, const vec3& heading, float radius, float step,
                     array_dyn_t<road_spot_t>* out)
{
    out->clear();
    const kdop_node_t* root = world.item_trees[0].root;
    if (!(step > 0.0f) || !root)
        return;
    const float reach = radius * radius;
    // The roads whose bounds come within the radius across, at any height.
    const float across = std::fabs(radius);
    array_dyn_t<const road_item_u*> roads;
    roads_in_box(world, vec3(point.x - across, root->minimum[1], point.z - across),
                 vec3(point.x + across, root->maximum[1], point.z + across), &roads);
    for (const road_item_u* road : roads) {
        const unsigned samples = sample_count(*road, step);
        for (unsigned k = 0; k <= samples; ++k) {
            const float t = float(k) / float(samples);
            vec3 at, along;
            road->curve_point(t, &at, &along);
            if (!(flat_distance_sq(at, point) <= reach))
                continue;
            road_spot_t spot;
            spot.placement = road_lane_placement(world, *road, t, heading);
            spot.distance = (spot.placement.position - point).length();
            if (std::isfinite(spot.distance))
                out->append(spot);
        }
    }
    std::stable_sort(out->begin(), out->end(),
                     [](const road_spot_t& a, const road_spot_t& b) { return a.distance < b.distance; });
}

}  // namespace morva
