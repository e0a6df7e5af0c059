// owned vehicles: a truck or trailer of the player or the company, its accessories, wear, value and economy counters
#pragma once
#include <cstdint>

#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class economy_u;

// One truck or trailer that the player or the player's company owns, kept in the save game.
// It names its definition, owns the accessories fitted to it and keeps what changes while
// it is driven and stored.
class vehicle_u : public unit_t {
    MV_UNIT_CLASS(vehicle_u, unit_t)
public:
    // Halves the sum at every complex accessory in list order (w = (w + wear) / 2), then
    // adds `trailer_wear`: the last accessory counts half, the one before a quarter ...
    float get_wear() const;
    // The definition's price and every accessory's price, less wear and mileage:
    // s × (1 − w) × (1 − d) with d = odometer × 0.000002 (at most 1), truncated. The price
    // sum is limited to the u32 range; a wear of 1 or more gives 0, as does 500,000 km.
    uint32_t get_value() const;
    // Wear at most 0.9.
    bool is_usable() const;
    // Whether an add-on accessory of that type is fitted.
    bool has_addon(uint32_t addon_type) const;
    // The `sleeper` flag of a driveable definition; false for any other definition or none.
    bool get_driveable_data_flag() const;
    // Appends the accessory (a unit no other owner holds, such as a template's clone) and
    // takes ownership of it; false, nothing changed, when that very unit is fitted already,
    // for null or a unit no longer alive, and when it cannot be held. The caller keeps a
    // unit that was refused.
    bool add_accessory(vehicle_accessory_u* accessory);
    // Removes the fitted accessory (later ones move up) and destroys it; false when it is
    // not fitted.
    bool remove_accessory(vehicle_accessory_u* accessory);
    // Hands the wear to every accessory in list order: complex ones take it, the others
    // ignore it. 0 repairs the vehicle.
    void set_accessories_wear(float wear);
    // Counts `busy_ticks` down by n, stopping at 0.
    void decrease_ticks(uint32_t n);
    // Before the vehicle is sold: takes every entry of it out of the economy's storages and
    // clears it from every contract that uses it as truck or trailer. The economy is the
    // caller's (the current game's), not looked up here.
    void remove_from_economy(economy_u& economy);

    uint32_t price = 0;               // kept with the vehicle; the value does not use it
    ref_ptr_t<> permanent_vehicle_data;  // the definition (base_vehicle_data_u or derived)
    owner_array_t<vehicle_accessory_u> accessories;  // in the order they were added
    uint32_t odometer = 0;            // whole kilometres
    uint32_t color = 0;               // packed paint colour
    float fuel = 0.0f;                // 0 empty to 1 full
    token_t look = 0;
    token_t empty_look = 0;
    token_t variant = 0;
    token_t empty_variant = 0;
    float odometer_float_part = 0.0f; // kilometres not yet counted in `odometer`
    uint32_t stored_ticks = 0;
    uint32_t busy_ticks = 0;
    bool company_owned = false;
    float trailer_wear = 0.0f;        // the vehicle's own wear, added to its accessories'
    bool overweighted = false;
};

}  // namespace morva
