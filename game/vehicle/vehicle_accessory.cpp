// vehicle accessories: attribute tables of the accessory classes and the tyre coefficient set, and their wear
#include "game/vehicle/vehicle_accessory.h"

#include "game/vehicle/vehicle_data.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> transmission_visual_domain = {{&transmission_visual_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> pacejka_domain = {{&pacejka_data_u::unit_descriptor, 0}};

// What the drivetrain and the dealers take of a part (the sample parts lie well inside):
// a dealer's rating and the wear, 0 (new) to 1 (worn out), where the game stops every wear
// it adds;
const unit_attr_t<UA_REAL> share_domain = {0.0f, 1.0f};
// the engine's full torque in N m, up to ten times the strongest sample engine (600 to 2000),
// so that the drive stays far from what a float holds through the gear and axle ratios (0,
// a part's torque when its file gives none, drives nothing);
const unit_attr_t<UA_REAL> engine_torque_domain = {0.0f, 20000.0f};
// the brakes' torque in N m, up to ten times the strongest sample brakes (9000 to 13000),
// and the front wheels' share of it;
const unit_attr_t<UA_REAL> brake_torque_domain = {0.0f, 130000.0f};
// the axle ratio, the gear ratios (the first, reverse, below 0; 0 leaves a gear without
// drive, as neutral) and the engine speed the gears allow, in revolutions per minute, a
// sixth to three times the sample gearboxes' (3100), above the idle speed of 300.
const unit_attr_t<UA_REAL> axle_ratio_domain = {0.5f, 20.0f};
const unit_attr_t<UA_REAL> gear_ratio_domain = {-20.0f, 20.0f};
const unit_attr_t<UA_REAL> rpm_limit_domain = {500.0f, 10000.0f};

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
               MV_ATTR(performance, UA_REAL, &share_domain),
               MV_ATTR(wear, UA_REAL, &share_domain))

MV_UNIT_DEFINE(vehicle_engine_accessory_u,
               MV_ATTR(torque, UA_REAL, &engine_torque_domain),
               MV_ATTR(front_wheel_engine, UA_BOOL, nullptr))

MV_UNIT_DEFINE(vehicle_brakes_accessory_u,
               MV_ATTR(torque, UA_REAL, &brake_torque_domain),
               MV_ATTR(balance, UA_REAL, &share_domain))

MV_UNIT_DEFINE(vehicle_transmission_accessory_u,
               MV_ATTR(differential_ratio, UA_REAL, &axle_ratio_domain),
               MV_ATTR(rpm_limit, UA_REAL, &rpm_limit_domain),
               MV_ATTR(ratios, UA_REAL_ARRAY, &gear_ratio_domain),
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
