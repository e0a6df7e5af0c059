// test support: AI vehicles of the sample truck and trailer, a traffic with every slot free and painted, and a road that counts as built
#pragma once
#include <initializer_list>

#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"

namespace morva {

class physics_scene_t;

// A road that counts as built (its segment active) without a segment.
class test_active_road_u : public road_item_u {
    MV_UNIT_CLASS(test_active_road_u, road_item_u)
public:
    bool is_active() const override { return true; }
};

}  // namespace morva

namespace morva_test {

// A new AI vehicle definition "ai.test" of the system on the sample truck's body and wheel
// models and its collision; null when it cannot be made.
morva::traffic_vehicle_data_u* make_sample_ai_truck(morva::unit_system_t* system,
                                                    const morva::driveable_vehicle_data_u* truck);
// The traffic's slots numbered and free, as the definitions' loading leaves them, with the
// truck (and the trailer, when given) every choice of its kind.
void free_traffic_slots(morva::traffic_u* traffic, morva::traffic_vehicle_data_u* truck,
                        morva::trailer_vehicle_data_u* trailer = nullptr);
// The traffic's colours, and a plan in which slot i wears colour i % (their count); false when
// a list does not grow.
bool paint_traffic_slots(morva::traffic_u* traffic, std::initializer_list<morva::vec4> colours);
// A traffic trailer of the trailer definition (its empty variant, its first skin) set up in
// the scene for the vehicle, as a spawn makes it, not yet placed behind it; false when it
// cannot be made or set up.
bool make_traffic_trailer(morva::unit_system_t* system, morva::physics_scene_t* scene,
                          morva::trailer_vehicle_data_u* definition, morva::traffic_vehicle_t* r);

}  // namespace morva_test
