// vehicle storages: the attribute tables, storing and removing, the tick, the map links and the names
#include "game/economy/vehicle_pound.h"

#include "game/economy/economy.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> vehicle_domain = {{&vehicle_u::unit_descriptor, 0}};

// Past this many stored ticks a vehicle's count is lowered by as much, once per turn.
constexpr uint32_t STORED_TICKS_WRAP = 1000;

// Null and units of an unrelated class both give nullptr; the cast runs only after the descriptor
// check, so callers need a single null test.
template <class T>
T* unit_as(unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(unit)
                                                                                             : nullptr;
}

}  // namespace

// The link, the cursor and a lot's capacity appear in none of these tables. The post-load steps
// work out the link and the capacity from the map's units.
MV_UNIT_DEFINE(vehicle_pound_u,
               MV_ATTR(city_name, UA_TEXT, nullptr),
               MV_ATTR(stored_vehicles, UA_REF_ARRAY, &vehicle_domain),
               MV_ATTR(open, UA_BOOL, nullptr))

MV_UNIT_DEFINE(vehicle_garage_u,
               MV_ATTR(purchase_price, UA_UINT, nullptr))

MV_UNIT_DEFINE(vehicle_parking_u,
               MV_ATTR(storage_fee, UA_UINT, nullptr))

// --- vehicle_pound_u ---------------------------------------------------------

void vehicle_pound_u::destroy()
{
    // The link is not an attribute, so _destroy_attributes does not cover it and it is cleared by
    // hand.
    m_link.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// The base storage takes nothing, so store_vehicle refuses every vehicle unless a derived class
// answers differently.
bool vehicle_pound_u::has_free_space() const
{
    return false;
}

uint32_t vehicle_pound_u::get_storage_fee() const
{
    return 0;
}

void vehicle_pound_u::display_name(mstring_t* out, const economy_u*) const
{
    (void)out;
}

kdop_link_u* vehicle_pound_u::get_link() const
{
    return m_link.get();
}

bool vehicle_pound_u::holds_vehicle(const vehicle_u* vehicle) const
{
    if (!vehicle)
        return false;
    for (unsigned i = 0; i < stored_vehicles.count(); ++i)
        if (stored_vehicles.get(i) == vehicle)
            return true;
    return false;
}

// Refuses null, dead and already stored vehicles, and a storage without space. The vehicle's
// stored_ticks are left as they are.
bool vehicle_pound_u::store_vehicle(vehicle_u* vehicle)
{
    if (!vehicle || !vehicle->is_alive() || holds_vehicle(vehicle) || !has_free_space())
        return false;
    if (!stored_vehicles.resize(stored_vehicles.count() + 1))
        return false;
    // The array has already grown, so a failed set must shrink it again or an empty slot would
    // stay behind and count as a vehicle.
    if (!stored_vehicles.last().set(vehicle)) {
        stored_vehicles.resize(stored_vehicles.count() - 1);
        return false;
    }
    return true;
}

// A null vehicle is never held, so the check also guards the write to stored_ticks below.
bool vehicle_pound_u::remove_vehicle(vehicle_u* vehicle)
{
    if (!holds_vehicle(vehicle))
        return false;
    vehicle->stored_ticks = 0;
    // Runs from the end because remove(i) changes the indices after i; no match is skipped.
    for (unsigned i = stored_vehicles.count(); i-- > 0;)
        if (stored_vehicles.get(i) == vehicle)
            stored_vehicles.remove(i);
    return true;
}

// Each call serves one slot in turn. That slot gets count times the ticks, making up for the calls
// spent on the others: with 3 vehicles and 1 tick per call, each gains 3 on every third call.
void vehicle_pound_u::tick(uint32_t ticks)
{
    const unsigned count = stored_vehicles.count();
    if (count == 0)
        return;
    // The array may have shrunk since the last call.
    if (m_cursor >= count)
        m_cursor = 0;
    if (vehicle_u* vehicle = stored_vehicles.get(m_cursor)) {
        // The sum is taken in 64 bits so it cannot wrap before the checks below.
        uint64_t stored = uint64_t(vehicle->stored_ticks) + uint64_t(count) * ticks;
        // Exactly 1000 stays and 1001 becomes 1. Only one wrap is taken per turn, so 2500 becomes
        // 1500.
        if (stored > STORED_TICKS_WRAP)
            stored -= STORED_TICKS_WRAP;
        vehicle->stored_ticks = stored > UINT32_MAX ? UINT32_MAX : uint32_t(stored);
    }
    ++m_cursor;
}

void vehicle_pound_u::city_display_name(mstring_t* out) const
{
    string_dyn_t<> name;
    name.printf("city.%s", city_name.c_str());
    if (const city_data_u* city = unit_as<city_data_u>(unit_system_t::find_unit(name)))
        out->copy(city->city_name);
    else
        out->copy(city_name);
}

// Storing at the headquarters leaves this array alone, so it is cleared only after the loop.
// Unlike remove_vehicle, this keeps each vehicle's stored_ticks.
void vehicle_pound_u::close_and_evacuate(economy_u& economy)
{
    open = false;
    vehicle_pound_u* hq = economy.base_hq_pound.get();
    for (unsigned i = 0; i < stored_vehicles.count(); ++i) {
        vehicle_u* vehicle = stored_vehicles.get(i);
        if (!vehicle)
            continue;
        vehicle->busy_ticks = EVACUATED_BUSY_TICKS;
        if (hq && hq != this && !hq->holds_vehicle(vehicle))
            hq->store_vehicle(vehicle);
    }
    stored_vehicles.clear();
}

bool vehicle_pound_u::link_place(const char* prefix)
{
    string_dyn_t<> name;
    name.printf("%s%s", prefix, city_name.c_str());
    kdop_link_u* link = unit_as<kdop_link_u>(unit_system_t::find_unit(name));
    // Set before the null check, so a failed lookup also drops an earlier link.
    m_link.set(link);
    if (!link)
        report_missing_link("vehcile_parking_u", name);
    return link != nullptr;
}

// --- vehicle_garage_u --------------------------------------------------------

bool vehicle_garage_u::_call_post_load()
{
    if (!vehicle_pound_u::_call_post_load())
        return false;
    // The result is ignored: a garage without its link still loads.
    link_place("kdop_link.hq.");
    return true;
}

bool vehicle_garage_u::has_free_space() const
{
    return true;
}

void vehicle_garage_u::display_name(mstring_t* out, const economy_u* economy) const
{
    string_dyn_t<> city;
    city_display_name(&city);
    const bool headquarters = economy && economy->base_hq_pound.get() == this;
    out->printf(headquarters ? "@@ui_headquarters@@, %s" : "@@ui_garage@@, %s", city.c_str());
}

// --- vehicle_parking_u -------------------------------------------------------

bool vehicle_parking_u::_call_post_load()
{
    if (!vehicle_pound_u::_call_post_load())
        return false;
    // Without a link the lot still loads, but its capacity is not updated here.
    if (!link_place("kdop_link.parking."))
        return true;
    // A lot of n nodes has n - 1 places (none for an item without nodes).
    if (const kdop_item_u* item = m_link->item.get()) {
        const uint32_t nodes = item->get_node_count();
        // The zero test keeps the unsigned subtraction from wrapping: 5 nodes give 4 places, 0
        // nodes give 0.
        capacity = nodes > 0 ? nodes - 1 : 0;
    }
    return true;
}

bool vehicle_parking_u::has_free_space() const
{
    // Empty slots count as taken too, since only the array's length is compared.
    return stored_vehicles.count() < capacity;
}

uint32_t vehicle_parking_u::get_storage_fee() const
{
    return storage_fee;
}

void vehicle_parking_u::display_name(mstring_t* out, const economy_u*) const
{
    string_dyn_t<> city;
    city_display_name(&city);
    out->printf("@@ui_parking_lot@@, %s", city.c_str());
}

}  // namespace morva
