// economy root: the attribute table, the live economies, the world seam, the look-ups and the class registration
#include "game/economy/economy.h"

#include <cmath>

#include "game/economy/driver.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

namespace {

// Keeps the career's root unit: which of its members are attributes, how economies that are alive
// are chained together, and how the rest of the game asks it about the world, prices and vehicles.
// Constructing an economy appends it to a list shared by the whole program, and the first and last
// members of that list switch the console command on and off. Calls for the running world pass
// through one pointer that may be null. Look-ups by vehicle or driver share a single walk over
// companies and their contracts, so they agree on which contract comes first.
const unit_attr_t<UA_OWNED> bank_domain = {{&bank_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> player_domain = {{&player_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> company_domain = {{&company_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> pound_domain = {{&vehicle_pound_u::unit_descriptor, 0}};
// A reference domain, unlike the owning ones around it: base_hq_pound points at a storage without
// owning it, which is why destroy clears it apart from the owned arrays.
const unit_attr_t<UA_REF> pound_link_domain = {{&vehicle_pound_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> log_domain = {{&game_log_u::unit_descriptor, 0}};
// The weather's shares (the rain's and snow's drops, the strength they change to) and the
// police meters, which fill to full and drain to empty.
const unit_attr_t<UA_REAL> weather_domain = {0.0f, SAVED_WEATHER_MAX};
const unit_attr_t<UA_REAL> meter_domain = {0.0f, SAVED_POLICE_METER_MAX};

// The roadside help: the part of the price that grows with wear and with the empty tank.
constexpr double EMERGENCY_BASE_PRICE = 1500.0;
// Multiplied by the truck's wear, so wear 0.5 adds 1500.
constexpr double EMERGENCY_WEAR_PRICE = 3000.0;
// Multiplied by the empty part of the tank, so a quarter-full tank adds 75.
constexpr double EMERGENCY_FUEL_PRICE = 100.0;

// The live economies, oldest first; g_set_time is registered while the list is not empty.
economy_u* live_first = nullptr;
// Null exactly when live_first is null. New economies are appended here, which makes the tail the
// newest one.
economy_u* live_last = nullptr;

cmd_t g_set_time_command("g_set_time", &economy_u::cmd_g_set_time);

// Serves both directions: the phase handed to the bindery decides whether the same command object
// is registered or unregistered.
void update_g_set_time(bindery_phase_t phase)
{
    bindery_t bindery(phase);
    bindery.update_command(g_set_time_command, CMD_IMMEDIATE);
}

// The first contract, over the companies and their contracts in order, that the test
// accepts, and its company (when asked); null, the company untouched, when none does.
template <class F>
contract_u* first_contract(const owner_array_t<company_u>& companies, F accepts, company_u** holder)
{
    for (unsigned i = 0; i < companies.count(); ++i) {
        company_u* company = companies.get(i);
        // The test on company sits in the loop condition, so an empty company slot is skipped
        // without ending the outer walk.
        for (unsigned j = 0; company && j < company->contracts.count(); ++j) {
            contract_u* contract = company->contracts.get(j);
            // The test is called only with a contract that exists, so the lambdas can take a
            // reference and need no null check of their own.
            if (contract && accepts(*contract)) {
                if (holder)
                    *holder = company;
                return contract;
            }
        }
    }
    return nullptr;
}

// The first contract that uses the vehicle as its truck or trailer.
contract_u* contract_of_vehicle(const owner_array_t<company_u>& companies, const vehicle_u* vehicle,
                                company_u** holder = nullptr)
{
    // Without this check a null vehicle would equal the empty truck or trailer slot of some
    // contract, and that contract would be returned as a match.
    if (!vehicle)
        return nullptr;
    return first_contract(
        companies,
        [vehicle](const contract_u& c) { return c.truck.get() == vehicle || c.trailer.get() == vehicle; }, holder);
}

// The first contract that names the driver.
contract_u* contract_of_driver(const owner_array_t<company_u>& companies, const driver_u* driver,
                               company_u** holder = nullptr)
{
    // A contract without a driver would otherwise match a null driver.
    if (!driver)
        return nullptr;
    return first_contract(companies, [driver](const contract_u& c) { return c.driver.get() == driver; }, holder);
}

}  // namespace

// Members missing from this table, such as the tick accumulator, the handler state and the world
// pointer, are not attributes; they start from their initialisers in the class, and destroy must
// reset by hand those that need it.
MV_UNIT_DEFINE(economy_u,
               MV_ATTR(bank, UA_OWNED, &bank_domain),
               MV_ATTR(player, UA_OWNED, &player_domain),
               MV_ATTR(companies, UA_OWNED_ARRAY, &company_domain),
               MV_ATTR(vehicle_pounds, UA_OWNED_ARRAY, &pound_domain),
               MV_ATTR(base_hq_pound, UA_REF, &pound_link_domain),
               MV_ATTR(game_log, UA_OWNED, &log_domain),
               MV_ATTR(game_time, UA_UINT, nullptr),
               MV_ATTR(game_time_ticks, UA_UINT, nullptr),
               MV_ATTR(new_game, UA_BOOL, nullptr),
               MV_ATTR(difficulty_level, UA_UINT, nullptr),
               MV_ATTR(stored_camera_mode, UA_UINT, nullptr),
               MV_ATTR(stored_mirror_state, UA_BOOL, nullptr),
               MV_ATTR(stored_map_state, UA_UINT, nullptr),
               MV_ATTR(stored_wiper_state, UA_BOOL, nullptr),
               MV_ATTR(stored_light_lbeam, UA_BOOL, nullptr),
               MV_ATTR(stored_light_state, UA_BOOL, nullptr),
               MV_ATTR(stored_weather_change_status, UA_UINT, nullptr),
               MV_ATTR(stored_current_weather, UA_UINT, nullptr),
               MV_ATTR(bad_weather_intensity, UA_REAL, &weather_domain),
               MV_ATTR(stored_rain_intensity, UA_REAL, &weather_domain),
               MV_ATTR(stored_snow_intensity, UA_REAL, &weather_domain),
               MV_ATTR(police_offences_meter, UA_REAL_ARRAY, &meter_domain),
               MV_ATTR(police_offence_meter, UA_REAL, &meter_domain),
               MV_ATTR(police_chase, UA_BOOL, nullptr),
               MV_ATTR(police_vehicle_placement, UA_PLACEMENT, nullptr))

// --- life --------------------------------------------------------------------

economy_u::economy_u(unit_system_t* system) : unit_t(system)
{
    m_live = true;
    m_live_prev = live_last;
    if (live_last)
        live_last->m_live_next = this;
    else
        live_first = this;
    live_last = this;
    // True only when the list was empty before. A second economy finds live_first set to the older
    // one, so the command is not registered twice.
    if (live_first == this)
        update_g_set_time(BINDERY_REGISTER);
}

economy_u::~economy_u()
{
    // Covers a unit deleted without destroy; after destroy it does nothing, since the unit has
    // already left the list.
    leave_live_list();
}

void economy_u::leave_live_list()
{
    // Makes a second call harmless. Without it, a unit already unlinked has null neighbours and
    // would set both ends of the list to null, losing the economies still alive.
    if (!m_live)
        return;
    m_live = false;
    if (m_live_prev)
        m_live_prev->m_live_next = m_live_next;
    else
        live_first = m_live_next;
    if (m_live_next)
        m_live_next->m_live_prev = m_live_prev;
    else
        live_last = m_live_prev;
    m_live_prev = m_live_next = nullptr;
    // The last economy to leave takes the command with it, the counterpart of the registration in
    // the constructor.
    if (!live_first)
        update_g_set_time(BINDERY_UNREGISTER);
}

economy_u* economy_u::newest_live()
{
    return live_last;
}

void economy_u::destroy()
{
    // Leaves first, so newest_live can't return an economy that is being torn down.
    leave_live_list();
    // From here on end_career and show_money do nothing, should releasing the units below call
    // them.
    m_world = nullptr;
    m_police.clear();
    game_log.clear();
    vehicle_pounds.clear();
    companies.clear();
    player.clear();
    bank.clear();
    base_hq_pound.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool economy_u::_call_pre_save()
{
    // Must come before the base step, so that the attributes hold the world's present state when
    // the save goes on.
    capture_world_state();
    return unit_t::_call_pre_save();
}

bool economy_u::_call_post_load()
{
    // When the base step fails, the links are left unrestored and the failure is passed on.
    if (!unit_t::_call_post_load())
        return false;
    restore_links();
    return true;
}

// --- the world ---------------------------------------------------------------

void economy_u::set_world(economy_world_t* world)
{
    m_world = world;
    // A null world leaves the flag set, so the weather waits for the next real one. The flag is
    // cleared before the push, so a world given later doesn't get the loaded weather again.
    if (m_world && m_weather_pending) {
        m_weather_pending = false;
        m_world->set_weather(stored_weather());
    }
}

bool economy_u::is_career_ended() const
{
    // Without a world the answer is false: the career counts as running.
    return m_world && m_world->is_career_ended();
}

void economy_u::end_career()
{
    if (m_world)
        m_world->end_career();
}

void economy_u::show_money(uint32_t balance)
{
    if (m_world)
        m_world->show_money(balance);
}

// --- prices and look-ups -----------------------------------------------------

uint32_t economy_u::emergency_call_price() const
{
    double wear = 0.0;
    // A full tank and no wear are the defaults, so a missing player or truck leaves just the base
    // price.
    double fuel = 1.0;
    if (const player_u* owner = player.get()) {
        if (const vehicle_u* truck = owner->assigned_truck.get()) {
            wear = truck->get_wear();
            fuel = truck->fuel;
        }
    }
    // With wear 0.5 and fuel 0.25 this is 1500 + 75 + 1500 = 3075.
    const double price = std::trunc(EMERGENCY_WEAR_PRICE * wear + (1.0 - fuel) * EMERGENCY_FUEL_PRICE + EMERGENCY_BASE_PRICE);
    // Written as a negated comparison so that a NaN price also gives 0.
    if (!(price > 0.0))
        return 0;
    // The limit is tested before the cast, because converting a double beyond the range of
    // uint32_t is undefined.
    return price >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(price);
}

contract_u* economy_u::find_contract_by_vehicle(const vehicle_u* vehicle) const
{
    return contract_of_vehicle(companies, vehicle);
}

company_u* economy_u::find_company_by_vehicle(const vehicle_u* vehicle) const
{
    company_u* company = nullptr;
    // The returned contract is not needed; company is written only on a match and otherwise stays
    // null.
    contract_of_vehicle(companies, vehicle, &company);
    return company;
}

driver_u* economy_u::find_driver_by_vehicle(const vehicle_u* vehicle) const
{
    const contract_u* contract = find_contract_by_vehicle(vehicle);
    // Null has two meanings here: no contract uses the vehicle, or the one that does has no
    // driver.
    return contract ? contract->driver.get() : nullptr;
}

contract_u* economy_u::find_contract_by_driver(const driver_u* driver) const
{
    return contract_of_driver(companies, driver);
}

company_u* economy_u::find_company_by_driver(const driver_u* driver) const
{
    company_u* company = nullptr;
    contract_of_driver(companies, driver, &company);
    return company;
}

vehicle_pound_u* economy_u::find_storage_by_vehicle(const vehicle_u* vehicle) const
{
    if (!vehicle)
        return nullptr;
    for (unsigned i = 0; i < vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = vehicle_pounds.get(i);
        if (storage && storage->holds_vehicle(vehicle))
            return storage;
    }
    return nullptr;
}

// --- the vehicle's side ------------------------------------------------------

void vehicle_u::remove_from_economy(economy_u& economy)
{
    // Every entry goes: a vehicle listed twice in one storage must not stay there sold.
    for (unsigned i = 0; i < economy.vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = economy.vehicle_pounds.get(i);
        if (!storage)
            continue;
        // Counts down so that a removal can only disturb places already checked. With the vehicle
        // at places 1 and 2 of three, place 2 goes first, then place 1. An empty storage ends the
        // loop before j is used.
        for (unsigned j = storage->stored_vehicles.count(); j-- > 0;)
            if (storage->stored_vehicles[j].raw() == this)
                storage->stored_vehicles.remove(j);
    }
    for (unsigned i = 0; i < economy.companies.count(); ++i) {
        company_u* company = economy.companies.get(i);
        for (unsigned j = 0; company && j < company->contracts.count(); ++j) {
            contract_u* contract = company->contracts.get(j);
            if (!contract)
                continue;
            // The contract itself and its driver stay. With its truck gone, check_truck refuses to
            // let the driver go, so it waits until a truck is assigned.
            if (contract->truck.raw() == this)
                contract->truck.clear();
            // A separate test rather than an else, so a vehicle standing in both slots is cleared
            // from both.
            if (contract->trailer.raw() == this)
                contract->trailer.clear();
        }
    }
}

// --- registration ------------------------------------------------------------

const unit_descriptor_t* const* economy_unit_classes(unsigned* count)
{
    // Static, so the returned pointer stays valid after the call. The order is the one
    // register_economy_units follows.
    static const unit_descriptor_t* const classes[] = {
        &economy_u::unit_descriptor,
        &company_u::unit_descriptor,
        &contract_u::unit_descriptor,
        &game_log_u::unit_descriptor,
        &company_permanent_u::unit_descriptor,
        &cargo_permanent_u::unit_descriptor,
        &cargo_trailer_param_u::unit_descriptor,
        &driver_u::unit_descriptor,
        &driving_log_u::unit_descriptor,
        &driving_log_item_u::unit_descriptor,
        &player_u::unit_descriptor,
        &player_job_u::unit_descriptor,
        &bank_u::unit_descriptor,
        &bank_loan_u::unit_descriptor,
        &vehicle_garage_u::unit_descriptor,
        &vehicle_parking_u::unit_descriptor,
        &vehicle_pound_u::unit_descriptor,
        &vehicle_u::unit_descriptor,
        &vehicle_accessory_u::unit_descriptor,
        &vehicle_complex_accessory_u::unit_descriptor,
        &vehicle_engine_accessory_u::unit_descriptor,
        &vehicle_brakes_accessory_u::unit_descriptor,
        &vehicle_transmission_accessory_u::unit_descriptor,
        &vehicle_wheel_accessory_u::unit_descriptor,
        &vehicle_hood_accessory_u::unit_descriptor,
        &vehicle_addon_accessory_u::unit_descriptor,
        &pacejka_data_u::unit_descriptor,
    };
    // The count is taken from the array itself, so a class added above is counted without further
    // change; callers that don't want it may pass null.
    if (count)
        *count = sizeof(classes) / sizeof(classes[0]);
    return classes;
}

bool register_economy_units(bindery_t& bindery)
{
    unsigned count = 0;
    const unit_descriptor_t* const* classes = economy_unit_classes(&count);
    for (unsigned i = 0; i < count; ++i)
        bindery.update_unit(*classes[i], nullptr);
    return true;
}

}  // namespace morva
