// vehicle storages: pounds, garages and parking lots where owned trucks and trailers stand
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class economy_u;
class kdop_link_u;
class vehicle_u;

// Busy time of a vehicle moved out of a garage that was sold: two game days in ticks.
constexpr uint32_t EVACUATED_BUSY_TICKS = 86400;
// The default number of places of a parking lot until its map item tells.
constexpr uint32_t PARKING_DEFAULT_CAPACITY = 5;

// A plain pound: vehicles stand here, but store_vehicle takes none.
class vehicle_pound_u : public unit_t {
    MV_UNIT_CLASS_CORE(vehicle_pound_u, unit_t)
public:
    // Lets go of the map link, then the attributes.
    void destroy() override;

    // Whether another vehicle fits: never for a plain pound.
    virtual bool has_free_space() const;
    // The fee the storage charges: 0 but for a parking lot.
    virtual uint32_t get_storage_fee() const;
    // The storage's name as the pages show it, with the city's display name; a plain
    // pound writes nothing. The economy tells a garage whether it is the headquarters.
    virtual void display_name(mstring_t* out, const economy_u* economy) const;
    // The storage's turn in the economy's rotation: one stored vehicle in turn is credited
    // with the time since its own last turn (count × ticks); past 1,000, 1,000 is taken
    // off once.
    virtual void tick(uint32_t ticks);

    // Appends the vehicle; false when it is stored here already, null, or there is no room.
    bool store_vehicle(vehicle_u* vehicle);
    // Takes every entry of the vehicle out and sets its `stored_ticks` to 0; false when it
    // was not stored here.
    bool remove_vehicle(vehicle_u* vehicle);
    bool holds_vehicle(const vehicle_u* vehicle) const;
    // The name of the city unit "city." + `city_name`, or `city_name` itself without one.
    void city_display_name(mstring_t* out) const;
    // The bank sells the garage: closed, and every stored vehicle, busy for two days, moves
    // to the headquarters when it is not there already and has room; the list is emptied.
    void close_and_evacuate(economy_u& economy);
    // The map link unit of the storage's place, or null.
    kdop_link_u* get_link() const;

    string_dyn_t<> city_name;  // city token text of the place
    ref_array_t<vehicle_u> stored_vehicles;
    bool open = false;         // owned (garage) or rented

protected:
    // Links the unit of that name as the storage's place; a missing one is reported.
    bool link_place(const char* prefix);

    ref_ptr_t<kdop_link_u> m_link;
    uint32_t m_cursor = 0;
};

// A garage: bought by the player; one is the headquarters, where new trucks arrive.
class vehicle_garage_u : public vehicle_pound_u {
    MV_UNIT_CLASS(vehicle_garage_u, vehicle_pound_u)
public:
    // After the base step: links "kdop_link.hq." + the city.
    bool _call_post_load() override;
    bool has_free_space() const override;
    void display_name(mstring_t* out, const economy_u* economy) const override;

    uint32_t purchase_price = 0;
};

// A parking lot with a fixed number of places, rented for a fee.
class vehicle_parking_u : public vehicle_pound_u {
    MV_UNIT_CLASS(vehicle_parking_u, vehicle_pound_u)
public:
    // After the base step: links "kdop_link.parking." + the city and takes the number of
    // places from the linked map item: its node count less one.
    bool _call_post_load() override;
    // While fewer vehicles than places are stored.
    bool has_free_space() const override;
    uint32_t get_storage_fee() const override;
    void display_name(mstring_t* out, const economy_u* economy) const override;

    uint32_t storage_fee = 0;
    uint32_t capacity = PARKING_DEFAULT_CAPACITY;  // not saved: set from the map
};

}  // namespace morva
