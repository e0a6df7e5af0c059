// item traffic: an AI vehicle moved over the curves of road and prefab items, handed from curve to curve without recursion
#pragma once

namespace morva {

class kdop_item_u;
struct traffic_vehicle_t;

// Moves the vehicle dt seconds along its curve on the item (a road or a prefab). Each time
// it finishes a curve it is handed to the next curve or item with the time left over, which
// it drives there, in one loop. One move hands a vehicle on at most as often as the world
// has items (and once more): a vehicle handed on more often, as on a loop of curves or roads
// without length, is removed (said). The time left over is taken as 0 where it is no finite
// number, so a curve of no usable length is passed at once.
void item_advance_vehicle(kdop_item_u* item, traffic_vehicle_t* vehicle, float dt);

}  // namespace morva
