// test support: the owned vehicle classes in the order the economy registers them
#pragma once
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"

namespace morva_test {

// The owned vehicle classes in the order the economy registers them.
inline const morva::unit_descriptor_t* const OWNED_VEHICLE_CLASSES[] = {
    &morva::vehicle_u::unit_descriptor,
    &morva::vehicle_accessory_u::unit_descriptor,
    &morva::vehicle_complex_accessory_u::unit_descriptor,
    &morva::vehicle_engine_accessory_u::unit_descriptor,
    &morva::vehicle_brakes_accessory_u::unit_descriptor,
    &morva::vehicle_transmission_accessory_u::unit_descriptor,
    &morva::vehicle_wheel_accessory_u::unit_descriptor,
    &morva::vehicle_hood_accessory_u::unit_descriptor,
    &morva::vehicle_addon_accessory_u::unit_descriptor,
    &morva::pacejka_data_u::unit_descriptor,
};

}  // namespace morva_test
