// test support: a road item whose traffic operations move a vehicle along its curve at the lane's side, standing in for the road's own until they land
#include "tests/game/traffic/traffic_doubles.h"

namespace morva {

MV_UNIT_DEFINE(test_traffic_road_u)

traffic_u* test_traffic_road_u::traffic = nullptr;

void test_traffic_road_u::ai_precache_vehicle(traffic_vehicle_t* vehicle)
{
    vehicle->curve_length = length;
}

void test_traffic_road_u::ai_advance_vehicle(traffic_vehicle_t* vehicle, float dt)
{
    vehicle->distance_on_item += vehicle->speed * dt;
    if (vehicle->distance_on_item > length) {
        road_item_u* next = vehicle->lane > 0 ? get_next_road() : nullptr;
        if (!next || !traffic) {
            vehicle->removal = true;
            return;
        }
        const float rest = vehicle->distance_on_item - length;
        const int32_t lane = vehicle->lane;
        if (next->chain == chain) {
            // The same road: the vehicle keeps its place in the lane's queue.
            vehicle->current_item = next;
            next->ai_plan_route(vehicle);
        } else {
            traffic->unlink_vehicle(vehicle);
            traffic->link_vehicle_road(vehicle, next, lane);
        }
        vehicle->distance_on_item = 0.0f;
        next->ai_precache_vehicle(vehicle);
        next->ai_advance_vehicle(vehicle, vehicle->speed > 0.0f ? rest / vehicle->speed : 0.0f);
        return;
    }
    vehicle->curve_parameter = length > 0.0f ? vehicle->distance_on_item / length : 0.0f;
    // Negative lanes run from node 1 to node 0.
    const float t = vehicle->lane > 0 ? vehicle->curve_parameter : 1.0f - vehicle->curve_parameter;
    vec3 p, d;
    curve_point(t, &p, &d);
    const float side = 2.25f + 4.5f * float((vehicle->lane < 0 ? -vehicle->lane : vehicle->lane) - 1);
    const vec3 right(-d.z, 0.0f, d.x);
    vehicle->placement.position = p + right * (vehicle->lane > 0 ? side : -side);
    vehicle->direction = vehicle->lane > 0 ? d : d * -1.0f;
}

}  // namespace morva
