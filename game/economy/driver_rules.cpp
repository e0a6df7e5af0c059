// hired drivers' rules: salary, sleep, loading, the truck check, trips between companies and the driver's log
#include <cmath>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/economy_units.h"
#include "game/management/item/item_data.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

constexpr uint32_t SALARY_TICKS = 302400;      // seven days
constexpr uint32_t SLEEP_TICKS = 18000;        // ten hours
constexpr uint32_t LOADING_TICKS = 3600;       // two hours
constexpr uint32_t WARNING_TICKS = 9000;       // five hours between truck warnings
constexpr uint32_t TRIP_SPEED = 45;            // route units per game hour
constexpr uint32_t FALLBACK_ROUTE = 50;        // a trip within one place
constexpr uint32_t DAMAGE_STEP_TICKS = 3024;
constexpr float DAMAGE_WEAR = 0.01f;
constexpr uint32_t MAINTENANCE_DIVISOR = 3;

uint32_t add_limited(uint32_t a, uint64_t b)
{
    const uint64_t sum = uint64_t(a) + b;
    return sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
}

// A name (a driver's, a cargo's, a city's) as the event log's marked-up text shows it:
// exactly as written, whatever markup it holds.
string_dyn_t<> shown(const string& name)
{
    string_dyn_t<> out;
    zml_escape(&out, name);
    return out;
}

void log_line(economy_u& economy, const char* text, uint32_t colour)
{
    if (game_log_u* log = economy.game_log.get())
        log->add_message(text, colour);
}

// Takes the amount from the bank and logs "@@ui_driver@@ <name> <what>: <money>" when
// anything was taken; answers what was taken.
uint32_t pay(economy_u& economy, const driver_u& driver, uint32_t amount, const char* what)
{
    bank_u* bank = economy.bank.get();
    const uint32_t taken = bank ? bank->withdraw(amount) : 0;
    if (taken) {
        string_dyn_t<> money, line;
        format_money(&money, "$", taken);
        line.printf("@@ui_driver@@ %s %s: %s", shown(driver.name).c_str(), what, money.c_str());
        log_line(economy, line.c_str(), LOG_DRIVER);
    }
    return taken;
}

trailer_vehicle_data_u* trailer_definition(const vehicle_u* trailer)
{
    return trailer ? economy_unit_as<trailer_vehicle_data_u>(trailer->permanent_vehicle_data.get()) : nullptr;
}

cargo_permanent_u* trailer_cargo(const trailer_vehicle_data_u* definition, unsigned i)
{
    return economy_unit_as<cargo_permanent_u>(definition->get_cargo(i));
}

template <class T>
T* random_entry(const ref_array_t<T>& list)
{
    return list.count() ? list.get(v_rand_u(list.count())) : nullptr;
}

// The city display name of a token, or the token's text when no city unit has it.
void city_name_of(token_t token, string_dyn_t<>* out)
{
    if (const city_data_u* city = find_city_by_token(token))
        *out = city->city_name;
    else
        token_to_string(out, token);
}

// The truck check: the truck's wear collected (and applied past 3), and whether it can go.
// A missing or worn-out truck is logged at most once per five hours.
bool check_truck(economy_u& economy, driver_u& driver, vehicle_u* truck, uint32_t ticks)
{
    if (truck) {
        const double per_tick = ((1.0 - double(driver.quality)) * 3.0 + 2.0) * DAMAGE_STEP_TICKS;
        driver.accumulated_damage = float(double(driver.accumulated_damage) + double(ticks) / per_tick);
        if (driver.accumulated_damage > DRIVER_DAMAGE_LIMIT) {
            truck->set_accessories_wear(std::fmin(1.0f, truck->get_wear() + driver.accumulated_damage * DAMAGE_WEAR));
            driver.accumulated_damage = 0.0f;
        }
    }
    if (truck && truck->is_usable())
        return truck->busy_ticks == 0;
    if (ticks < driver.warning_ticks) {
        driver.warning_ticks -= ticks;
    } else {
        driver.warning_ticks = WARNING_TICKS;
        string_dyn_t<> line;
        line.printf("%s #00%u @@ui_driver_damage_truck@@", shown(driver.name).c_str(), driver.id + 1);
        log_line(economy, line.c_str(), LOG_ALERT);
    }
    return false;
}

// The target and load of an outgoing trip from the company.
void plan_outgoing(const economy_u& economy, const company_u* company, const vehicle_u* trailer, company_u** target,
                   cargo_permanent_u** cargo)
{
    *target = nullptr;
    *cargo = nullptr;
    if (const trailer_vehicle_data_u* definition = trailer_definition(trailer)) {
        for (unsigned i = 0; i < definition->get_cargo_count(); ++i) {
            cargo_permanent_u* candidate = trailer_cargo(definition, i);
            if (!candidate)
                continue;
            ref_array_t<company_u> receivers;
            collect_receivers(economy, &receivers, candidate, company);
            if (receivers.count()) {
                *target = random_entry(receivers);
                *cargo = candidate;
                break;
            }
        }
    } else if (!trailer) {
        random_customer_and_cargo(economy, company, target, cargo);
    }
    if (*cargo && *target)
        return;
    // Nothing to haul: an empty trip to a supplier, or to any company.
    *cargo = nullptr;
    ref_array_t<company_u> suppliers;
    collect_suppliers(economy, &suppliers, company);
    *target = suppliers.count() ? random_entry(suppliers) : random_company(economy);
}

// The load of the trip back from where the driver stands to its company.
cargo_permanent_u* plan_return(const company_u* company, const company_u* current, const vehicle_u* trailer)
{
    if (const trailer_vehicle_data_u* definition = trailer_definition(trailer)) {
        for (unsigned i = 0; i < definition->get_cargo_count(); ++i) {
            cargo_permanent_u* candidate = trailer_cargo(definition, i);
            if (candidate && current->produces_cargo(candidate) && company->accepts_cargo(candidate))
                return candidate;
        }
        return nullptr;
    }
    return trailer ? nullptr : random_cargo_from(company, current);
}

// Whether the company has a depot city; reported once per driver when it has none.
bool has_city(const company_u* company, driver_u& driver)
{
    if (company && company->city_names.count())
        return true;
    if (!driver.no_city_reported) {
        string_dyn_t<> company_name;
        if (company)
            company->get_name(&company_name);
        warning("[driver_u] Company %s has no city: driver %s waits", company_name.c_str(), driver.name.c_str());
        driver.no_city_reported = true;
    }
    return false;
}

// The next trip planned from the source city, with its route, costs, reward and message.
void plan_trip(economy_u& economy, driver_u& driver, company_u* company, contract_u* contract)
{
    vehicle_u* truck = contract->truck.get();
    vehicle_u* trailer = contract->trailer.get();
    company_u* current = driver.target_company.get();
    company_u* target = nullptr;
    cargo_permanent_u* cargo = nullptr;
    if (current && current != company) {
        target = company;
        cargo = plan_return(company, current, trailer);
    } else {
        plan_outgoing(economy, company, trailer, &target, &cargo);
    }
    if (!has_city(target, driver))
        return;
    driver.target_company.set(target);
    driver.hauled_cargo.set(cargo);
    driver.target_city = target->city_names[v_rand_u(target->city_names.count())];

    const economy_world_t* world = economy.get_world();
    uint32_t route = city_route_length(world, driver.source_city, driver.target_city);
    driver.initial_driving_ticks = city_travel_ticks(world, driver.source_city, driver.target_city, TRIP_SPEED);
    if (route == 0) {
        route = FALLBACK_ROUTE;
        driver.initial_driving_ticks = TICKS_PER_HOUR;
    }
    driver.driving_ticks = driver.initial_driving_ticks;
    if (truck)
        truck->odometer = add_limited(truck->odometer, route);

    const uint32_t maintenance = pay(economy, driver, route / MAINTENANCE_DIVISOR, "@@ui_maintenance_costs@@");
    driver.total_expences = add_limited(driver.total_expences, maintenance);
    if (cargo) {
        const uint64_t reward = uint64_t(job_reward(route, cargo)) * (trailer ? 2u : 1u);
        driver.target_reward = add_limited(0, reward);
    }
    driver.waiting_ticks = LOADING_TICKS;

    string_dyn_t<> city, line;
    city_name_of(driver.target_city, &city);
    if (cargo) {
        // The translation is the template; the names go in after it, never as a format.
        const string_dyn_t<> text(lcl_translate("@@ui_driver_planing@@"));
        string_dyn_t<> step;
        text.replace(&step, string("$NAME$"), shown(driver.name));
        step.replace(&line, string("$CARGO$"), shown(cargo->name));
        line.replace(&step, string("$CITY$"), shown(city));
        line = step;
    } else {
        line.printf("@@ui_driver@@ %s @@ui_driver_moving@@ %s.", shown(driver.name).c_str(), shown(city).c_str());
    }
    log_line(economy, line.c_str(), LOG_DRIVER);
}

// The driver reaches its target: the reward paid, and the next trip planned.
void arrive(economy_u& economy, driver_u& driver, company_u* company, contract_u* contract)
{
    if (driver.target_city == 0) {
        if (!has_city(company, driver))
            return;
        driver.target_city = company->city_names[0];
    }
    driver.source_city = driver.target_city;
    if (driver.target_reward) {
        string_dyn_t<> line;
        line.printf("@@ui_driver@@ %s @@ui_driver_delivered@@", shown(driver.name).c_str());
        log_line(economy, line.c_str(), LOG_DRIVER);
        bank_u* bank = economy.bank.get();
        if (bank && bank->deposit(driver.target_reward))
            driver.total_income = add_limited(driver.total_income, driver.target_reward);
        driver.target_reward = 0;
    }
    plan_trip(economy, driver, company, contract);
}

void step(economy_u& economy, driver_u& driver, uint32_t ticks)
{
    driver.salary_ticks = add_limited(driver.salary_ticks, ticks);
    if (driver.salary_ticks > SALARY_TICKS) {
        driver.salary_ticks = 0;
        driver.total_expences = add_limited(driver.total_expences, pay(economy, driver, driver.salary, "@@ui_salary@@"));
    }

    contract_u* contract = economy.find_contract_by_driver(&driver);
    company_u* company = economy.find_company_by_driver(&driver);
    if (!contract || !company) {
        driver.driver_state = 2;
        return;
    }

    if (ticks <= driver.sleeping_ticks) {
        driver.driver_state = 1;
        driver.sleeping_ticks -= ticks;
        return;
    }
    driver.sleeping_ticks = 0;
    if (driver.next_sleep_ticks < driver.on_duty_ticks) {
        driver.sleeping_ticks = SLEEP_TICKS;
        driver.next_sleep_ticks = (8 + v_rand_u(4)) * TICKS_PER_HOUR;
        driver.on_duty_ticks = 0;
    }

    if (ticks <= driver.waiting_ticks) {
        driver.waiting_ticks -= ticks;
        driver.driver_state = 2;
        driver.on_duty_ticks = add_limited(driver.on_duty_ticks, ticks);
        return;
    }
    driver.waiting_ticks = 0;
    if (!check_truck(economy, driver, contract->truck.get(), ticks)) {
        driver.driver_state = 2;
        driver.on_duty_ticks = add_limited(driver.on_duty_ticks, ticks);
    } else if (ticks <= driver.driving_ticks) {
        driver.driver_state = 0;
        driver.driving_ticks -= ticks;
        driver.on_duty_ticks = add_limited(driver.on_duty_ticks, ticks);
    } else {
        driver.driving_ticks = 0;
        arrive(economy, driver, company, contract);
    }
}

// The log state of the driver's state: sleeping is off duty in a truck without a sleeper
// cab, else half the time in the sleeper berth.
uint32_t log_state_of(const economy_u& economy, const driver_u& driver)
{
    switch (driver.driver_state) {
    case 0:
        return LOG_STATE_DRIVING;
    case 2:
        return LOG_STATE_ON_DUTY;
    case 1: {
        const contract_u* contract = economy.find_contract_by_driver(&driver);
        const vehicle_u* truck = contract ? contract->truck.get() : nullptr;
        if (truck && !truck->get_driveable_data_flag())
            return LOG_STATE_OFF_DUTY;
        return v_rand() <= 0.5f ? LOG_STATE_SLEEPER : LOG_STATE_OFF_DUTY;
    }
    default:
        return LOG_STATE_OFF_DUTY;
    }
}

void log_step(economy_u& economy, driver_u& driver, uint32_t ticks)
{
    const uint32_t state = log_state_of(economy, driver);
    const driving_log_cursor_t log = driver.log_cursor();
    if (!driving_log_today(log, state, &economy))
        return;
    uint32_t hour = 0;
    driving_log_u* page = driving_log_hour_step(log, ticks, &economy, &hour);
    if (page && driver.previous_driver_state != driver.driver_state) {
        page->add_event(state, hour);
        driver.previous_driver_state = driver.driver_state;
    }
}

}  // namespace

void driver_u::tick(economy_u& economy, uint32_t ticks)
{
    step(economy, *this, ticks);
    log_step(economy, *this, ticks);
}

float driver_route_fraction(const driver_u& driver)
{
    if (driver.initial_driving_ticks == 0)
        return 1.0f;
    return float(1.0 - double(driver.driving_ticks) / double(driver.initial_driving_ticks));
}

}  // namespace morva
