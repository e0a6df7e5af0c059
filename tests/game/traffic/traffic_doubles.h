// test support: a road item whose traffic operations move a vehicle along its curve at the lane's side, standing in for the road's own until they land
#pragma once
#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"

namespace morva {

// A road whose traffic operations do what the queues and the manager need: the route plan is empty,
// a lane change takes the new lane, precaching sets the curve length and an advance moves the
// vehicle along the curve at its speed, 2.25 m beside the centre line per lane, handing it to the
// next road item at the end: within the road (the same chain) it keeps its place in the lane's
// queue, onto another road it is unlinked and linked again; a vehicle in a negative lane, or at the
// end of the chain, is flagged for removal there.
class test_traffic_road_u : public road_item_u {
    MV_UNIT_CLASS(test_traffic_road_u, road_item_u)
public:
    void ai_plan_route(traffic_vehicle_t*) override { ++plans; }
    void ai_change_lane(traffic_vehicle_t* vehicle, int32_t lane) override { vehicle->lane = lane; }
    void ai_set_lane_offsets(traffic_vehicle_t*) override { }
    void ai_precache_vehicle(traffic_vehicle_t* vehicle) override;
    void ai_advance_vehicle(traffic_vehicle_t* vehicle, float dt) override;

    // The traffic the vehicles are handed on in.
    static traffic_u* traffic;
    unsigned plans = 0;
};

}  // namespace morva
