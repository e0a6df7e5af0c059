// owned vehicles: the vehicle's attribute table, its wear, value, usability, add-ons, accessories and ticks
#include "game/vehicle/vehicle.h"

#include <cmath>
#include <cstdint>

#include "game/vehicle/vehicle_data.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> definition_domain = {{&base_vehicle_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> accessory_domain = {{&vehicle_accessory_u::unit_descriptor, 0}};
// The tank's share, the kilometre the odometer has not yet counted and the vehicle's own
// wear, each 0 to 1 (the wear of impacts stops at 1).
const unit_attr_t<UA_REAL> share_domain = {0.0f, 1.0f};

// A vehicle past this wear may not be driven.
constexpr float USABLE_WEAR_LIMIT = 0.9f;
// The share of the value lost per kilometre: nothing is left at 500,000 km.
constexpr double VALUE_LOSS_PER_KM = 0.000002;

template <class T>
T* unit_as(unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(unit)
                                                                                             : nullptr;
}

}  // namespace

MV_UNIT_DEFINE(vehicle_u,
               MV_ATTR(price, UA_UINT, nullptr),
               MV_ATTR(permanent_vehicle_data, UA_REF, &definition_domain),
               MV_ATTR(accessories, UA_OWNED_ARRAY, &accessory_domain),
               MV_ATTR(odometer, UA_UINT, nullptr),
               MV_ATTR(color, UA_UINT2, nullptr),
               MV_ATTR(fuel, UA_REAL, &share_domain),
               MV_ATTR(look, UA_TOKEN, nullptr),
               MV_ATTR(empty_look, UA_TOKEN, nullptr),
               MV_ATTR(variant, UA_TOKEN, nullptr),
               MV_ATTR(empty_variant, UA_TOKEN, nullptr),
               MV_ATTR(odometer_float_part, UA_REAL, &share_domain),
               MV_ATTR(stored_ticks, UA_UINT, nullptr),
               MV_ATTR(busy_ticks, UA_UINT, nullptr),
               MV_ATTR(company_owned, UA_BOOL, nullptr),
               MV_ATTR(trailer_wear, UA_REAL, &share_domain),
               MV_ATTR(overweighted, UA_BOOL, nullptr))

float vehicle_u::get_wear() const
{
    float wear = 0.0f;
    for (unsigned i = 0; i < accessories.count(); ++i)
        if (const vehicle_complex_accessory_u* part = unit_as<vehicle_complex_accessory_u>(accessories.get(i)))
            wear = (wear + part->wear) * 0.5f;
    return wear + trailer_wear;
}

uint32_t vehicle_u::get_value() const
{
    // The price sum in 64 bits, limited to what the money type holds.
    uint64_t sum = 0;
    if (const base_vehicle_data_u* definition = unit_as<base_vehicle_data_u>(permanent_vehicle_data.get()))
        sum = definition->price;
    for (unsigned i = 0; i < accessories.count(); ++i)
        if (const vehicle_accessory_u* part = accessories.get(i))
            sum += part->price;
    if (sum > UINT32_MAX)
        sum = UINT32_MAX;
    double mileage_loss = double(odometer) * VALUE_LOSS_PER_KM;
    if (mileage_loss >= 1.0)
        mileage_loss = 1.0;
    // A wear past 1 (a save file can hold one) leaves nothing, not a negative value. The
    // condition is taken in the wear's own precision: 1 - 0.4 is then 0.6, not 0.5999...
    const float condition = 1.0f - get_wear();
    if (!(condition > 0.0f))
        return 0;
    const double value = std::trunc(double(sum) * double(condition) * (1.0 - mileage_loss));
    if (!(value > 0.0))
        return 0;
    return value >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

bool vehicle_u::is_usable() const
{
    return get_wear() <= USABLE_WEAR_LIMIT;
}

bool vehicle_u::has_addon(uint32_t addon_type) const
{
    for (unsigned i = 0; i < accessories.count(); ++i)
        if (const vehicle_addon_accessory_u* addon = unit_as<vehicle_addon_accessory_u>(accessories.get(i)))
            if (addon->addon_type == addon_type)
                return true;
    return false;
}

bool vehicle_u::get_driveable_data_flag() const
{
    const driveable_vehicle_data_u* definition = unit_as<driveable_vehicle_data_u>(permanent_vehicle_data.get());
    return definition && definition->sleeper;
}

bool vehicle_u::add_accessory(vehicle_accessory_u* accessory)
{
    if (!accessory || !accessory->is_alive())
        return false;
    for (unsigned i = 0; i < accessories.count(); ++i)
        if (accessories[i].raw() == accessory)
            return false;
    if (!accessories.resize(accessories.count() + 1))
        return false;
    if (!accessories.last().set(accessory)) {
        accessories.resize(accessories.count() - 1);
        return false;
    }
    return true;
}

bool vehicle_u::remove_accessory(vehicle_accessory_u* accessory)
{
    if (!accessory)
        return false;
    for (unsigned i = 0; i < accessories.count(); ++i) {
        if (accessories[i].raw() != accessory)
            continue;
        accessories[i].clear();
        accessories.remove(i);
        return true;
    }
    return false;
}

void vehicle_u::set_accessories_wear(float wear)
{
    for (unsigned i = 0; i < accessories.count(); ++i)
        if (vehicle_accessory_u* part = accessories.get(i))
            part->set_wear(wear);
}

void vehicle_u::decrease_ticks(uint32_t n)
{
    busy_ticks = n < busy_ticks ? busy_ticks - n : 0;
}

}  // namespace morva
