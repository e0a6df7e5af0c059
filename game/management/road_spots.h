// road spots: places in the lanes of the world's roads where a vehicle can be set down, nearest first
#pragma once
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement.h"

namespace morva {

class base_ctrl_u;
class road_item_u;

// A place in a road's lane, facing the way its lane runs, and how far it lies from the
// point asked about.
struct road_spot_t {
    placement_t placement;
    float distance = 0.0f;
};

// The lane placement of the road at curve parameter t (0 at node 0, 1 at node 1): at the
// middle of the first lane that runs the way nearer the heading (a one-way road's lanes
// all run from node 0), at the curve's height plus that side's height offset, facing along
// the lane. Without a look, the curve point itself facing along the curve.
placement_t road_lane_placement(const base_ctrl_u& world, const road_item_u& road, float t, const vec3& heading);

// The lane placement nearest the point on any road of the world (roads with both nodes,
// not terrain-only edges), facing the way nearer the heading. False when the world has no
// such road.
bool nearest_road_spot(const base_ctrl_u& world, const vec3& point, const vec3& heading, road_spot_t* out);

// The lane placements every `step` metres along the roads that come within `radius` of
// the point (horizontally), each facing the way nearer the heading, nearest to the point
// first. Empty without such roads.
void road_spots_near(const base_ctrl_u& world, const vec3& point, const vec3& heading, float radius, float step,
                     array_dyn_t<road_spot_t>* out);

}  // namespace morva
