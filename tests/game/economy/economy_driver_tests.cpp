// economy driver tests: the hired driver's salary, truck wear and warnings, sleep, trips, rewards and log, and a week of work
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/cheat_words.h"
#include "game/commands/game_cvars.h"
#include "game/economy/driver.h"
#include "game/economy/economy_services.h"
#include "game/management/driver_data.h"
#include "game/management/item/item_data.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/random/random.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

// Checks what a hired driver does as time is ticked forward, with exact tick counts, sums and log
// lines as the evidence. The fixture class builds a small economy of three companies in three
// cities, then hires a driver and binds him with a truck to a contract. The tests set the driver's
// counters by hand just short of a limit, call tick to cross it, and read back the driver, truck,
// bank and event log. The last test instead runs a whole week through the economy and adds up the
// money in the log to compare it with the books.
token_t tok(const char* text)
{
    token_t t = 0;
    EXPECT_TRUE(string_to_token(&t, string(text))) << text;
    return t;
}

constexpr const char* DRIVER_COLOUR = "<color value=ff008000>";
constexpr const char* ALERT_COLOUR = "<color value=ff2020ff>";

// The money text's digits after the last "$" of the line ("$1,234" gives 1234).
uint64_t money_in(const std::string& line)
{
    uint64_t value = 0;
    // The scan starts after the last "$", skips commas and stops at the first other character, so
    // "$1,234." gives 1234. In a line without "$", npos + 1 wraps to 0 and the scan starts at the
    // line's beginning, which gives 0 unless the line opens with a digit.
    for (size_t i = line.rfind('$') + 1; i < line.size() && (isdigit(line[i]) || line[i] == ','); ++i)
        if (line[i] != ',')
            value = value * 10 + uint64_t(line[i] - '0');
    return value;
}

}  // namespace

// acme in testville makes food and takes steel; riverworks in riverton takes food and makes
// steel; hillmart in hillcrest takes food. The cities are the city items of a map mapgen
// builds into the controller: testville and riverton lie 10 km apart, so a trip between them
// is a route of 360 and 8 hours. Ann Pike, hired, holds acme's contract with a new truck;
// money enough in the bank.
class economy_driver_test_t : public economy_fixture_t {
protected:
    // The order matters: the companies go into the economy's list, the driver goes to its player,
    // and the contract needs acme, the driver and the truck to be there already.
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so without this check the
        // code below would work on a world that may not exist.
        if (HasFatalFailure())
            return;
        // A fixed seed makes the random draws the same on each run. The tests still accept either
        // customer and a range of sleep limits, so they don't lean on one particular draw.
        v_seed(79);
        make_economy();
        // A round sum that the salary test counts down from: 1,000,000 less a salary of 500 must
        // leave 999,500.
        economy->bank->money_account = 1000000;
        food = cargo("food", 1.0f);
        steel = cargo("steel", 1.5f);
        acme = company("acme", "testville", {food}, {steel});
        riverworks = company("riverworks", "riverton", {steel}, {food});
        hillmart = company("hillmart", "hillcrest", {}, {food});
        ASSERT_TRUE(place_sample_cities());
        driver = hire("Ann Pike");
        truck = give_truck(50000);
        contract = bind(driver, truck);
    }

    // The unit's name carries the "cargo.permanent." prefix, while the name field holds the bare
    // token, the same word a trailer's suitable_cargos list uses.
    cargo_permanent_u* cargo(const char* token, float price)
    {
        std::string name = std::string("cargo.permanent.") + token;
        cargo_permanent_u* c = make<cargo_permanent_u>(name.c_str());
        c->name = token;
        c->price_coef = price;
        return c;
    }

    // Builds two units: a definition that lists the cargo going out and coming in, and the company
    // itself, which points to that definition and is added to the economy. Here out is what the
    // company makes and in is what it takes.
    company_u* company(const char* token, const char* city, std::vector<cargo_permanent_u*> out,
                       std::vector<cargo_permanent_u*> in)
    {
        std::string name = std::string("company.permanent.") + token;
        company_permanent_u* definition = make<company_permanent_u>(name.c_str());
        definition->name = token;
        for (cargo_permanent_u* c : out) {
            // The list grows by one empty slot, which is then filled as the last one, so the
            // cargos keep the order of the argument.
            definition->out_cargo.resize(definition->out_cargo.count() + 1);
            definition->out_cargo.last().set(c);
        }
        for (cargo_permanent_u* c : in) {
            definition->in_cargo.resize(definition->in_cargo.count() + 1);
            definition->in_cargo.last().set(c);
        }
        company_u* unit = static_cast<company_u*>(usystem->create_unit(company_u::unit_descriptor));
        unit->permanent_data.set(definition);
        // The city is stored as a token, not as a link to a city unit, so a company can be made
        // before the map with its cities is built.
        unit->city_names.append(tok(city));
        unit->rating = 1.0f;
        unit->rating_per_contract = 0.25f;
        economy->companies.resize(economy->companies.count() + 1);
        economy->companies.last().set(unit);
        return unit;
    }

    // Hires a driver with fixed values that the tests below count on, so a change here changes
    // their expected numbers and log lines.
    driver_u* hire(const char* name)
    {
        driver_u* unit = static_cast<driver_u*>(usystem->create_unit(driver_u::unit_descriptor));
        unit->name = name;
        // The log shows the id one higher and with four digits: 41 appears as #0042 in the damage
        // warning.
        unit->id = 41;
        unit->salary = 500;
        // Halfway between the two qualities, 0 and 1, that the wear test sets for itself.
        unit->quality = 0.5f;
        // Not tired yet: the first sleep is a day of duty away.
        unit->next_sleep_ticks = 43200;
        // The driver is filled in completely before he is handed to the player, and the raw
        // pointer goes on being used by the tests afterwards.
        EXPECT_TRUE(economy->player->hire_driver(unit));
        return unit;
    }

    // A new contract at acme binding the driver and the truck.
    contract_u* bind(driver_u* who, vehicle_u* with)
    {
        EXPECT_TRUE(acme->add_contract());
        // add_contract reports just success, so the new contract is fetched as the last of the
        // list. That also holds when acme has one already, as in the week's test.
        contract_u* c = acme->contracts.get(acme->contracts.count() - 1);
        c->driver.set(who);
        c->truck.set(with);
        return c;
    }

    // A trailer of a definition that carries food, given to the player.
    vehicle_u* food_trailer()
    {
        trailer_vehicle_data_u* definition = make<trailer_vehicle_data_u>("trailer.foodbox");
        definition->suitable_cargos.append(tok("food"));
        // Runs after the token is in the list and relies on the "food" cargo that SetUp has made
        // by then.
        definition->resolve_cargos();
        vehicle_u* trailer = static_cast<vehicle_u*>(usystem->create_unit(vehicle_u::unit_descriptor));
        trailer->permanent_vehicle_data.set(definition);
        EXPECT_TRUE(economy->player->add_trailer(trailer));
        return trailer;
    }

    // Returns the engine so that the test can read its wear after the driving.
    vehicle_complex_accessory_u* fit_engine(vehicle_u* vehicle)
    {
        auto* engine = static_cast<vehicle_complex_accessory_u*>(
            usystem->create_unit(vehicle_engine_accessory_u::unit_descriptor));
        EXPECT_TRUE(vehicle->add_accessory(engine));
        return engine;
    }

    // Searches the whole log from its start and keeps the order of the lines, so a test that runs
    // a step twice sees the lines of both.
    std::vector<std::string> lines_with(const char* text) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log_lines())
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }

    // Plain pointers that own nothing. SetUp fills them anew before a test starts, and they must
    // not be used once TearDown has released the economy.
    cargo_permanent_u *food, *steel;
    company_u *acme, *riverworks, *hillmart;
    driver_u* driver;
    vehicle_u* truck;
    contract_u* contract;
};

TEST_F(economy_driver_test_t, driving_wears_the_truck_once_the_collected_damage_passes_3)
{
    struct case_t {
        float quality;
        uint32_t step;  // a third of the ticks that collect a damage of 3
    };
    for (const case_t& c : {case_t{1.0f, 6048}, case_t{0.0f, 15120}}) {
        SCOPED_TRACE(c.quality);
        // A fresh truck for each case, so that its wear starts at 0 and the second case doesn't
        // add to the first.
        vehicle_u* worn = give_truck(50000);
        vehicle_complex_accessory_u* engine = fit_engine(worn);
        vehicle_complex_accessory_u* brakes = static_cast<vehicle_complex_accessory_u*>(
            usystem->create_unit(vehicle_brakes_accessory_u::unit_descriptor));
        ASSERT_TRUE(worn->add_accessory(brakes));
        contract->truck.set(worn);
        driver->quality = c.quality;
        driver->accumulated_damage = 0.0f;
        driver->on_duty_ticks = 0;
        // Far past the 18,145 ticks that the longer... of the first case needs, so sleep can't
        // interrupt the driving.
        driver->next_sleep_ticks = 1000000;
        driver->target_city = tok("testville");
        // With a target city and a long way left, the driver counts as already on the road. No
        // trip is planned and none ends during the steps.
        driver->driving_ticks = 1000000;
        // Three equal steps reach the limit exactly: 3 x 6048 = 18,144 ticks at quality 1 and 3 x
        // 15,120 = 45,360 at quality 0, one unit of damage for each step.
        for (int i = 0; i < 3; ++i)
            driver->tick(*economy.get(), c.step);
        EXPECT_EQ(driver->driver_state, 0u);
        EXPECT_FLOAT_EQ(driver->accumulated_damage, 3.0f) << "3 is not past 3";
        EXPECT_EQ(engine->wear, 0.0f);
        // One tick more takes the damage past 3, which moves it to the accessories and starts the
        // collecting again at 0.
        driver->tick(*economy.get(), 1);
        EXPECT_EQ(driver->accumulated_damage, 0.0f);
        // A damage of 3 becomes a wear of 0.03. The extra tick adds about 1/6048 of a damage unit,
        // less than 0.000002 of wear, which the tolerance of 0.00001 covers.
        EXPECT_NEAR(engine->wear, 0.03f, 1e-5f);
        EXPECT_NEAR(brakes->wear, 0.03f, 1e-5f) << "every accessory takes the wear";
    }
}

TEST_F(economy_driver_test_t, the_salary_falls_due_past_seven_days_and_is_booked_for_what_the_bank_took)
{
    // Taken off the contract, the driver makes no trips, so the salary is the one thing that moves
    // money here.
    contract->driver.clear();
    // An hour is 1800 ticks, so seven days are 7 x 24 x 1800 = 302,400. The salary falls due past
    // that number, not at it.
    driver->tick(*economy.get(), 302400);
    EXPECT_EQ(economy->bank->money_account, 1000000u) << "302,400 ticks are not past seven days";
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(economy->bank->money_account, 999500u);
    EXPECT_EQ(driver->total_expences, 500u);
    // The count goes back to 0 and not to the one tick that was over.
    EXPECT_EQ(driver->salary_ticks, 0u);
    const std::vector<std::string> salary = lines_with("@@ui_salary@@");
    ASSERT_EQ(salary.size(), 1u);
    EXPECT_EQ(salary[0], std::string(DRIVER_COLOUR) + "@@ui_driver@@ <verbatim>Ann Pike</verbatim> @@ui_salary@@: $500");

    // Without a contract the driver waits: no duty, no sleep, but the log runs on.
    EXPECT_EQ(driver->driver_state, 2u);
    EXPECT_EQ(driver->on_duty_ticks, 0u);
    EXPECT_EQ(driver->sleeping_ticks, 0u);
    ASSERT_EQ(driver->driving_log.count(), 1u);
    // Two steps have run and each took 1800 ticks off the log's count, so 302,401 - 3600 = 298,801
    // ticks remain to be recorded by later steps.
    EXPECT_EQ(driver->log_ticks, 302401u - 2 * 1800u) << "a step records one hour at most";

    // A salary nothing can cover ends the game through the bank and books nothing.
    economy->bank->money_account = 0;
    driver->salary = 100000000;  // past what selling the truck brings
    // Puts the count right at the limit, so that the single tick below makes the salary due.
    driver->salary_ticks = 302400;
    driver->tick(*economy.get(), 1);
    EXPECT_TRUE(world->career_ended);
    // The 500 is the first salary; the one that could not be paid adds neither an expense nor a
    // log line.
    EXPECT_EQ(driver->total_expences, 500u);
    EXPECT_EQ(lines_with("@@ui_salary@@").size(), 1u);
}

TEST_F(economy_driver_test_t, trips_take_their_route_at_45_or_the_fall_back_within_one_place)
{
    struct case_t {
        float away;  // both customers' cities this far from testville, in metres
        uint32_t route;
        uint32_t ticks;
    };
    // 1 km is a route of 36, 0 whole hours at 45; cities within the same kilometre are one
    // place, which falls back to 50 and one hour.
    for (const case_t& c : {case_t{1000.0f, 36, 0}, case_t{2.0f, 50, 1800}}) {
        SCOPED_TRACE(c.route);
        // Both customers are moved to the same distance, so the expected route holds whichever of
        // them the driver draws.
        ASSERT_TRUE(place_sample_cities(vec3(c.away, 0.0f, 0.0f), vec3(0.0f, 0.0f, c.away)));
        // Target city 0 means that no trip is set. Together with the cleared company and a waiting
        // time of 0 it makes the next step plan a first trip again, also in the second case, where
        // a way back is still under way.
        driver->target_city = 0;
        driver->target_company.clear();
        driver->target_reward = 0;
        // Set to 0 so that the sum checked below is the maintenance of this one trip.
        driver->total_expences = 0;
        driver->waiting_ticks = 0;
        truck->odometer = 0;
        // One tick is enough to plan the trip. It sets cargo, reward and times and books the
        // maintenance at once, before any driving.
        driver->tick(*economy.get(), 1);
        EXPECT_EQ(driver->source_city, tok("testville")) << "the first trip starts at the company's first city";
        ASSERT_NE(driver->target_company.get(), nullptr);
        EXPECT_NE(driver->target_company.get(), acme);
        EXPECT_EQ(driver->hauled_cargo.get(), food);
        EXPECT_EQ(driver->initial_driving_ticks, c.ticks);
        EXPECT_EQ(driver->driving_ticks, c.ticks);
        // The odometer takes the whole route when the trip is planned, not when it ends.
        EXPECT_EQ(truck->odometer, c.route);
        // Whole numbers: 36 / 3 is 12 and 50 / 3 is 16.
        EXPECT_EQ(driver->total_expences, c.route / 3) << "maintenance is a third of the route";
        EXPECT_EQ(driver->target_reward, job_reward(c.route, food));
        // Loading takes two hours, 2 x 1800 ticks.
        EXPECT_EQ(driver->waiting_ticks, 3600u);

        // Loading, then the trip; a 0-tick trip arrives on the next step.
        driver->tick(*economy.get(), 3600);
        EXPECT_EQ(driver->driver_state, 2u);
        // Read after the first trip's maintenance has been paid, so the sum below holds just the
        // reward and the cost of the way back.
        const uint32_t balance = economy->bank->money_account;
        const uint32_t reward = driver->target_reward;
        const uint32_t income = driver->total_income;
        const company_u* customer = driver->target_company.get();
        driver->tick(*economy.get(), c.ticks + 1);
        EXPECT_EQ(driver->total_income, income + reward);
        // Arrival and the planning of the way back share one step. The bank gains the reward and
        // pays the next maintenance, for example 12 for a route of 36.
        EXPECT_EQ(economy->bank->money_account, balance + reward - (c.route / 3));
        EXPECT_EQ(driver->target_company.get(), acme) << "the way back is to the driver's company";
        // acme takes the steel that riverworks makes; from hillmart the way back is empty.
        EXPECT_EQ(driver->hauled_cargo.get(), customer == riverworks ? steel : nullptr);
    }
    // One delivery for each case. The ways back don't count: the first is wiped by the reset and
    // the second has not arrived when the test ends.
    EXPECT_EQ(lines_with("@@ui_driver_delivered@@").size(), 2u);
}

TEST_F(economy_driver_test_t, a_trailer_hauls_the_first_cargo_of_its_list_with_receivers_for_twice_the_reward)
{
    // The trailer must be on the contract before the first step, because that step plans the trip
    // with its cargo and reward.
    contract->trailer.set(food_trailer());
    driver->tick(*economy.get(), 1);
    ASSERT_EQ(driver->hauled_cargo.get(), food);
    const company_u* target = driver->target_company.get();
    EXPECT_TRUE(target == riverworks || target == hillmart);
    // The customer is drawn at random, so the route is worked out for whichever one was chosen
    // instead of being a fixed number.
    const uint32_t route = city_route_length(world.get(), tok("testville"), target->city_names[0]);
    EXPECT_EQ(driver->target_reward, 2 * job_reward(route, food));
}

TEST_F(economy_driver_test_t, a_worn_truck_keeps_the_driver_waiting_and_is_reported_once_per_9000_ticks)
{
    // Set on the truck itself, and high enough that the first step already warns and holds the
    // driver back.
    truck->trailer_wear = 0.95f;
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(driver->driver_state, 2u);
    // Waiting for a repair still counts as duty.
    EXPECT_EQ(driver->on_duty_ticks, 1u);
    std::vector<std::string> warned = lines_with("@@ui_driver_damage_truck@@");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], std::string(ALERT_COLOUR) + "<verbatim>Ann Pike</verbatim> #0042 @@ui_driver_damage_truck@@");
    // The first warning starts the count. 8998 + 1 ticks later it stands at 8999 and nothing is
    // written; the tick after that is the 9000th and brings the second warning.
    driver->tick(*economy.get(), 8998);
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(lines_with("@@ui_driver_damage_truck@@").size(), 1u);
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(lines_with("@@ui_driver_damage_truck@@").size(), 2u);
    EXPECT_EQ(driver->target_city, 0u) << "no trip was planned";
}

TEST_F(economy_driver_test_t, after_the_duty_time_the_driver_sleeps_18000_ticks)
{
    // Ten ticks of duty against a limit of five, so the very next step must send the driver to
    // sleep.
    driver->on_duty_ticks = 10;
    driver->next_sleep_ticks = 5;
    driver->waiting_ticks = 100;
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(driver->sleeping_ticks, 18000u);
    // The step sets the duty back to 0 and then counts its own tick, which gives 1. For the same
    // reason the waiting time has gone from 100 to 99 by the end of it.
    EXPECT_EQ(driver->on_duty_ticks, 1u) << "the step goes on after the sleep rule";
    // The next limit is drawn anew, between 8 and 11 hours of duty at 1800 ticks an hour.
    EXPECT_GE(driver->next_sleep_ticks, 8u * 1800u);
    EXPECT_LE(driver->next_sleep_ticks, 11u * 1800u);
    driver->tick(*economy.get(), 17999);
    EXPECT_EQ(driver->driver_state, 1u);
    // Uses up the last of the 18,000 ticks. The driver still counts as asleep in this step and is
    // awake in the next.
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(driver->driver_state, 1u);
    EXPECT_EQ(driver->waiting_ticks, 99u) << "nothing else runs while sleeping";
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(driver->driver_state, 2u);
    EXPECT_EQ(driver->waiting_ticks, 98u);
}

TEST_F(economy_driver_test_t, a_log_across_midnight_closes_the_day_at_24_and_opens_the_next_with_its_state)
{
    contract->driver.clear();
    // The game time is in minutes, so this is 23:00 of day 0.
    economy->game_time = 23 * 60;
    // 1800 ticks make the full hour that the log needs to record an entry.
    driver->tick(*economy.get(), 1800);
    ASSERT_EQ(driver->driving_log.count(), 1u);
    EXPECT_EQ(driver->previous_game_hour, 23u);
    // Ten minutes past midnight of day 1. The hour falls from 23 to 0, which tells the log that a
    // new day has begun.
    economy->game_time = 1440 + 10;
    driver->tick(*economy.get(), 1800);
    ASSERT_EQ(driver->driving_log.count(), 2u);
    EXPECT_EQ(driver->current_log_idx, 1u);
    const driving_log_u* first = driver->driving_log.get(0);
    const driving_log_u* next = driver->driving_log.get(1);
    // The opening event at 23:00 and the closing one that the change of day adds at hour 24.
    ASSERT_EQ(first->events.count(), 2u);
    EXPECT_EQ(first->events.get(1)->start_hour, 24u);
    EXPECT_EQ(first->events.get(1)->state, uint32_t(LOG_STATE_ON_DUTY));
    EXPECT_EQ(next->day, 1u);
    ASSERT_EQ(next->events.count(), 1u);
    EXPECT_EQ(next->events.get(0)->start_hour, 0u);
    EXPECT_EQ(next->events.get(0)->state, uint32_t(LOG_STATE_ON_DUTY));
}

TEST_F(economy_driver_test_t, a_company_without_cities_keeps_its_driver_waiting_and_is_reported_once)
{
    acme->city_names.resize(0);
    // Two steps, so that the count below can show that the message isn't repeated.
    driver->tick(*economy.get(), 1);
    driver->tick(*economy.get(), 1);
    EXPECT_EQ(driver->target_city, 0u);
    EXPECT_EQ(driver->waiting_ticks, 0u) << "nothing planned";
    EXPECT_EQ(messages.count_of("has no city"), 1u) << messages.all();
}

TEST_F(economy_driver_test_t, a_week_of_work_under_a_contract_books_what_the_log_shows)
{
    // The cheat's driver under a contract of its own with a truck and a trailer.
    world->driver_data.set(usystem->create_unit(driver_data_u::unit_descriptor));
    // The name list from which the cheat takes its driver's name.
    world->driver_data->name.append(string_dyn_t<>("Bo Reed"));
    // Developer mode is switched on just around the cheat and off again, since the variable is
    // global and would carry over into later tests.
    game_vars::g_developer.set("1");
    cmd_fn_param_t param{};
    param.args.append(string("cheat"));
    param.args.append(string("driver"));
    EXPECT_EQ(run_cheat_words(param, economy.get(), nullptr, nullptr), CMD_DONE);
    game_vars::g_developer.set("0");
    ASSERT_EQ(economy->player->drivers.count(), 2u);
    // The first driver is Ann Pike from SetUp, so the cheat's driver is the second.
    driver_u* hired = economy->player->drivers.get(1);
    // Ann Pike gives up her contract so that the trips in the log belong to the other driver. She
    // stays hired, and her salary still falls due.
    contract->driver.clear();
    contract_u* work = bind(hired, give_truck(60000));
    work->trailer.set(food_trailer());
    // Balance and log length are taken after the hiring and the purchases, so what came before
    // stays out of the sums.
    const uint32_t balance = economy->bank->money_account;
    const size_t lines_before = log_lines().size();

    // Seven days are 302,400 ticks exactly; one hour more lets the salary fall due.
    economy->advance_time(7 * 1440 + 60, TIME_DRIVING);

    uint64_t income = 0, expences = 0;
    unsigned planned = 0, delivered = 0, maintenance = 0, salaries = 0;
    const std::vector<std::string> lines = log_lines();
    for (size_t i = lines_before; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("@@ui_driver_planing@@") != std::string::npos)
            ++planned;
        if (line.find("@@ui_driver_delivered@@") != std::string::npos)
            ++delivered;
        // A deposit line ends with the new balance, and money_in reads the last "$". Cutting the
        // line at its first full stop leaves the amount paid in.
        if (line.find("@@ui_bank_deposit@@") != std::string::npos)
            income += money_in(line.substr(0, line.find('.')));
        if (line.find("@@ui_maintenance_costs@@") != std::string::npos) {
            ++maintenance;
            expences += money_in(line);
        }
        if (line.find("@@ui_salary@@") != std::string::npos) {
            ++salaries;
            expences += money_in(line);
        }
    }
    EXPECT_GT(planned, 0u);
    EXPECT_GT(delivered, 0u);
    EXPECT_GT(maintenance, 0u);
    EXPECT_EQ(salaries, 2u) << "one for each driver";
    const std::string hired_salary = "<verbatim>" + std::string(hired->name.c_str()) + "</verbatim> @@ui_salary@@";
    EXPECT_EQ(lines_with(hired_salary.c_str()).size(), 1u) << "one salary for the week's driver";
    // Her salary is her one expense, as she made no trip. It is taken off below because the log's
    // sum covers both drivers.
    const uint64_t own_salary = driver->total_expences;
    EXPECT_EQ(hired->total_income, income);
    EXPECT_EQ(hired->total_expences + own_salary, expences);
    // Signed 64-bit numbers keep the sum right even if the expenses were greater than the income.
    EXPECT_EQ(int64_t(economy->bank->money_account), int64_t(balance) + int64_t(income) - int64_t(expences));
    // Seven days and an hour fill at least seven daily logs.
    EXPECT_GT(hired->driving_log.count(), 6u);
}
