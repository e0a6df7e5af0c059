// traffic road facts: what AI traffic reads of a road item's look (lanes per direction, speed category, one-way)
#include "game/traffic/traffic_roads.h"

#include "game/management/base_ctrl.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic.h"

namespace morva {

namespace {

// The look's integer fields: the lanes per direction and the traffic speed category.
constexpr unsigned LOOK_LANES = ROAD_LOOK_LANES;
constexpr unsigned LOOK_SPEED_CATEGORY = 3;
static_assert(TRAFFIC_MAX_LANE == ROAD_LOOK_MAX_LANES, "a look's lanes fit the lane queues");

}  // namespace

const road_look_t* traffic_road_look(const road_item_u* road)
{
    const base_ctrl_u* world = base_ctrl_current();
    return world && road ? world->road_record_of(road) : nullptr;
}

uint32_t traffic_road_lane_count(const road_item_u* road)
{
    const road_look_t* look = traffic_road_look(road);
    return look && traffic_lanes_usable(look->ints[LOOK_LANES]) ? uint32_t(look->ints[LOOK_LANES]) : 0;
}

bool traffic_lanes_usable(int32_t lanes)
{
    return lanes >= 1 && lanes <= TRAFFIC_MAX_LANE;
}

int32_t traffic_road_look_lanes(const road_item_u* road)
{
    const road_look_t* look = traffic_road_look(road);
    return look ? look->ints[LOOK_LANES] : 0;
}

int32_t traffic_road_speed_category(const road_item_u* road)
{
    const road_look_t* look = traffic_road_look(road);
    return look ? look->ints[LOOK_SPEED_CATEGORY] : -1;
}

bool traffic_road_one_way(const road_item_u* road)
{
    const road_look_t* look = traffic_road_look(road);
    return look && (look->flags & ROAD_LOOK_ONE_WAY) != 0;
}

}  // namespace morva
