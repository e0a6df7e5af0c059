// traffic road facts: what AI traffic reads of a road item's look (lanes per direction, speed category, one-way)
#pragma once
#include <cstdint>

namespace morva {

class road_item_u;
struct road_look_t;

// The look record of the road in the current world, null without a world, a road or a look.
const road_look_t* traffic_road_look(const road_item_u* road);
// The lanes per direction of the road's look; 0 without one.
uint32_t traffic_road_lane_count(const road_item_u* road);
// The speed category of the road's look (1, 2 or 0 select the traffic speed classes); -1 without a
// look.
int32_t traffic_road_speed_category(const road_item_u* road);
// Whether the road's look is one-way.
bool traffic_road_one_way(const road_item_u* road);

}  // namespace morva
