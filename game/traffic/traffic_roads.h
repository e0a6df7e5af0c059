// traffic road facts: what AI traffic reads of a road item's look (lanes per direction, speed category, one-way)
#pragma once
#include <cstdint>

namespace morva {

class road_item_u;
struct road_look_t;

// The look record of the road in the current world, null without a world, a road or a look.
const road_look_t* traffic_road_look(const road_item_u* road);
// The lanes per direction of the road's look: 1 to 4, else 0 (without a look, or a look
// whose lane count is outside what the lane queues hold: no traffic drives there).
uint32_t traffic_road_lane_count(const road_item_u* road);
// Whether a look's lane count is one traffic drives: 1 to 4 a side.
bool traffic_lanes_usable(int32_t lanes);
// The lane count the road's look gives, as written; 0 without a look.
int32_t traffic_road_look_lanes(const road_item_u* road);
// The speed category of the road's look (1, 2 or 0 select the traffic speed classes); -1 without a
// look.
int32_t traffic_road_speed_category(const road_item_u* road);
// Whether the road's look is one-way.
bool traffic_road_one_way(const road_item_u* road);

}  // namespace morva
