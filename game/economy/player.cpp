// player and current job: the attribute tables and the player's lists of owned trucks and trailers
#include "game/economy/player.h"

#include "game/economy/company.h"
#include "game/economy/driver.h"
#include "game/economy/economy_world.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/vehicle.h"

namespace morva {

namespace {

// Describes the attributes of the current job and of the player, and keeps the player's lists of
// owned trucks and trailers. The domains name the unit type behind each reference or owned
// attribute, and the two attribute tables point to them. Adding and removing go through one pair
// of helpers, so trucks and trailers follow the same rules: living vehicles only, and no vehicle
// twice in a list.
const unit_attr_t<UA_REF> company_domain = {{&company_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> vehicle_domain = {{&vehicle_u::unit_descriptor, 0}};
// The same type as vehicle_domain, but as a reference: the assigned truck and trailers are linked
// without being owned, so a vehicle from the owned lists does not gain a second owner.
const unit_attr_t<UA_REF> vehicle_link_domain = {{&vehicle_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> driver_domain = {{&driver_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> job_domain = {{&player_job_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> page_domain = {{&driving_log_u::unit_descriptor, 0}};

// Takes the vehicle into the list's ownership and returns true only if it now holds it. Null, a
// vehicle no longer alive and one already listed are refused; a duplicate would give one vehicle
// two owning slots.
bool list_add(owner_array_t<vehicle_u>& list, vehicle_u* vehicle)
{
    if (!vehicle || !vehicle->is_alive())
        return false;
    for (unsigned i = 0; i < list.count(); ++i)
        if (list[i].raw() == vehicle)
            return false;
    if (!list.resize(list.count() + 1))
        return false;
    // The slot is added before it is filled, so when it refuses the vehicle the list shrinks back
    // and no empty entry is left at the end.
    if (!list.last().set(vehicle)) {
        list.resize(list.count() - 1);
        return false;
    }
    return true;
}

// Matches by pointer and stops at the first hit, which is enough because list_add admits no
// duplicates. On false the list is unchanged.
bool list_remove(owner_array_t<vehicle_u>& list, vehicle_u* vehicle)
{
    if (!vehicle)
        return false;
    for (unsigned i = 0; i < list.count(); ++i) {
        if (list[i].raw() != vehicle)
            continue;
        // The slot lets go of its vehicle before the entry is taken out. The list was the owner,
        // so a caller should not rely on its pointer after true is returned.
        list[i].clear();
        list.remove(i);
        return true;
    }
    return false;
}

}  // namespace

// Both companies are references and not owned by the job, so code that reads them has to allow for
// null, as show_cargo_panel does.
MV_UNIT_DEFINE(player_job_u,
               MV_ATTR(source_city, UA_TEXT, nullptr),
               MV_ATTR(target_city, UA_TEXT, nullptr),
               MV_ATTR(cargo, UA_TEXT, nullptr),
               MV_ATTR(target_placement, UA_PLACEMENT, nullptr),
               MV_ATTR(source_company, UA_REF, &company_domain),
               MV_ATTR(target_company, UA_REF, &company_domain),
               MV_ATTR(reward, UA_UINT, nullptr),
               MV_ATTR(over_weight, UA_BOOL, nullptr),
               MV_ATTR(timed, UA_BOOL, nullptr),
               MV_ATTR(time_limit, UA_UINT, nullptr),
               MV_ATTR(fragility, UA_REAL, &CARGO_FRAGILITY_DOMAIN))

void player_job_u::show_cargo_panel(economy_world_t& world) const
{
    // A missing target company, or one without permanent data, only leaves the company name empty;
    // cargo, city and reward are still shown.
    const company_u* target = target_company.get();
    const company_permanent_u* data = target ? target->permanent_data.get() : nullptr;
    string_dyn_t<> price;
    format_money(&price, "$", reward);
    world.show_cargo_info(true, cargo.c_str(), data ? data->name.c_str() : "", target_city.c_str(), price.c_str(),
                          over_weight);
}

// The vehicles, drivers, prepared driver, job and log pages are owned by the player, while the
// three assigned vehicles are references.
MV_UNIT_DEFINE(player_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(trucks, UA_OWNED_ARRAY, &vehicle_domain),
               MV_ATTR(trailers, UA_OWNED_ARRAY, &vehicle_domain),
               MV_ATTR(drivers, UA_OWNED_ARRAY, &driver_domain),
               MV_ATTR(assigned_truck, UA_REF, &vehicle_link_domain),
               MV_ATTR(assigned_trailer, UA_REF, &vehicle_link_domain),
               MV_ATTR(assigned_double_trailer, UA_REF, &vehicle_link_domain),
               MV_ATTR(assigned_trailer_connected, UA_BOOL, nullptr),
               MV_ATTR(prepared_driver, UA_OWNED, &driver_domain),
               MV_ATTR(cargos_till_next_hire, UA_UINT, nullptr),
               MV_ATTR(truck_placement, UA_PLACEMENT, nullptr),
               MV_ATTR(trailer_placement, UA_PLACEMENT, nullptr),
               MV_ATTR(trailer_double_placement, UA_PLACEMENT, nullptr),
               MV_ATTR(current_job, UA_OWNED, &job_domain),
               MV_ATTR(active_checks_idx, UA_UINT_ARRAY, nullptr),
               MV_ATTR(active_checks_state, UA_BOOL_ARRAY, nullptr),
               MV_ATTR(driving_log, UA_OWNED_ARRAY, &page_domain),
               MV_ATTR(current_log_idx, UA_UINT, nullptr),
               MV_ATTR(log_ticks, UA_UINT, nullptr),
               MV_ATTR(previous_log_state, UA_INT, nullptr),
               MV_ATTR(previous_game_hour, UA_UINT, nullptr),
               MV_ATTR(on_duty_ticks, UA_UINT, nullptr))

bool player_u::add_truck(vehicle_u* vehicle)
{
    // False means the list did not change: the vehicle was null, dead or already in trucks, or the
    // list could not take it.
    return list_add(trucks, vehicle);
}

bool player_u::add_trailer(vehicle_u* vehicle)
{
    return list_add(trailers, vehicle);
}

bool player_u::remove_truck(vehicle_u* vehicle)
{
    // Changes the list alone; the assigned_truck link is not touched here.
    return list_remove(trucks, vehicle);
}

bool player_u::remove_trailer(vehicle_u* vehicle)
{
    // Likewise leaves the assigned trailer links as they are, and returns false for a vehicle that
    // is not in trailers.
    return list_remove(trailers, vehicle);
}

}  // namespace morva
