// vehicle accessories: attribute tables of the accessory classes and the tyre coefficient set, and their wear
#include "game/vehicle/vehicle_accessory.h"

#include "game/vehicle/vehicle_data.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> transmission_visual_domain = {{&transmission_visual_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> pacejka_domain = {{&pacejka_data_u::unit_descriptor, 0}};

}  // namespace

MV_UNIT_DEFINE(pacejka_data_u,
               MV_ATTR(a, UA_REAL_ARRAY, nullptr))

MV_UNIT_DEFINE(vehicle_accessory_u,
               MV_ATTR(price, UA_UINT, nullptr),
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(mileage, UA_UINT, nullptr),
               MV_ATTR(suitable_vehicles, UA_TOKEN_ARRAY, nullptr),
               MV_ATTR(info, UA_TEXT_ARRAY, nullptr))

MV_UNIT_DEFINE(vehicle_complex_accessory_u,
               MV_ATTR(performance, UA_REAL, nullptr),
               MV_ATTR(wear, UA_REAL, nullptr))

MV_UNIT_DEFINE(vehicle_engine_accessory_u,
               MV_ATTR(torque, UA_REAL, nullptr),
               MV_ATTR(front_wheel_engine, UA_BOOL, nullptr))

MV_UNIT_DEFINE(vehicle_brakes_accessory_u,
               MV_ATTR(torque, UA_REAL, nullptr),
               MV_ATTR(balance, UA_REAL, nullptr))

MV_UNIT_DEFINE(vehicle_transmission_accessory_u,
               MV_ATTR(differential_ratio, UA_REAL, nullptr),
               MV_ATTR(rpm_limit, UA_REAL, nullptr),
               MV_ATTR(ratios, UA_REAL_ARRAY, nullptr),
               MV_ATTR(transmission_visual_data, UA_REF, &transmission_visual_domain))

MV_UNIT_DEFINE(vehicle_wheel_accessory_u,
               MV_ATTR(pacejka_longitudinal, UA_REF, &pacejka_domain),
               MV_ATTR(pacejka_lateral, UA_REF, &pacejka_domain))

MV_UNIT_DEFINE(vehicle_hood_accessory_u)

MV_UNIT_DEFINE(vehicle_addon_accessory_u,
               MV_ATTR(addon_type, UA_UINT, nullptr),
               MV_ATTR(part_name, UA_TOKEN, nullptr))

void vehicle_accessory_u::set_wear(float) {}

void vehicle_complex_accessory_u::set_wear(float value)
{
    wear = value;
}

}  // namespace morva
