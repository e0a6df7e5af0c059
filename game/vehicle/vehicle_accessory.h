// vehicle accessories: the parts fitted to an owned vehicle, their wear, and the tyre coefficient sets wheels point to
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

// The coefficients of one tyre force curve, in the order the tyre model reads them.
class pacejka_data_u : public unit_t {
    MV_UNIT_CLASS(pacejka_data_u, unit_t)
public:
    array_dyn_t<float> a;
};

// A part fitted to a vehicle, or a template of one that the dealer pages clone. A plain
// accessory takes no wear.
class vehicle_accessory_u : public unit_t {
    MV_UNIT_CLASS(vehicle_accessory_u, unit_t)
public:
    // Does nothing: only complex accessories wear.
    virtual void set_wear(float wear);

    uint32_t price = 0;  // added to the vehicle's value
    string_dyn_t<> name; // display name
    uint32_t mileage = 0;
    array_dyn_t<token_t> suitable_vehicles;  // definition tokens, or "all"
    array_dyn_t<string_dyn_t<>> info;         // description lines
};

// An accessory that wears: engine, brakes, transmission, wheels and hood.
class vehicle_complex_accessory_u : public vehicle_accessory_u {
    MV_UNIT_CLASS(vehicle_complex_accessory_u, vehicle_accessory_u)
public:
    // Stores the value as the accessory's wear.
    void set_wear(float value) override;

    float performance = 0.0f;
    float wear = 0.0f;  // 0 new to 1 worn out
};

class vehicle_engine_accessory_u : public vehicle_complex_accessory_u {
    MV_UNIT_CLASS(vehicle_engine_accessory_u, vehicle_complex_accessory_u)
public:
    float torque = 0.0f;
    bool front_wheel_engine = false;
};

class vehicle_brakes_accessory_u : public vehicle_complex_accessory_u {
    MV_UNIT_CLASS(vehicle_brakes_accessory_u, vehicle_complex_accessory_u)
public:
    float torque = 0.0f;
    float balance = 0.5f;
};

class vehicle_transmission_accessory_u : public vehicle_complex_accessory_u {
    MV_UNIT_CLASS(vehicle_transmission_accessory_u, vehicle_complex_accessory_u)
public:
    float differential_ratio = 1.0f;
    float rpm_limit = 2000.0f;
    array_dyn_t<float> ratios;
    ref_ptr_t<> transmission_visual_data;  // a transmission_visual_data_u: the gear labels
};

class vehicle_wheel_accessory_u : public vehicle_complex_accessory_u {
    MV_UNIT_CLASS(vehicle_wheel_accessory_u, vehicle_complex_accessory_u)
public:
    ref_ptr_t<> pacejka_longitudinal;  // pacejka_data_u
    ref_ptr_t<> pacejka_lateral;       // pacejka_data_u
};

class vehicle_hood_accessory_u : public vehicle_complex_accessory_u {
    MV_UNIT_CLASS(vehicle_hood_accessory_u, vehicle_complex_accessory_u)
};

// An extra body part shown on the model; takes no wear.
class vehicle_addon_accessory_u : public vehicle_accessory_u {
    MV_UNIT_CLASS(vehicle_addon_accessory_u, vehicle_accessory_u)
public:
    uint32_t addon_type = 0;  // the kind of add-on
    token_t part_name = 0;    // the model part it shows
};

}  // namespace morva
