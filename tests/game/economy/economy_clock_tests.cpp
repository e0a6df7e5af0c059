// economy clock tests: ticks from frame time, the handler rotation, advancing time, g_set_time and the world state
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/host_api_binder.h"
#include "game/actors/game_actor.h"
#include "game/scene/environment.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

class economy_clock_test_t : public economy_fixture_t {
protected:
    // Runs "g_set_time" with the words after the name through the registered record.
    int32_t set_time(const std::vector<const char*>& words)
    {
        cmd_t* command = cmd_get(string("g_set_time"));
        EXPECT_NE(command, nullptr);
        if (!command) {
            return 0;
        }
        cmd_fn_param_t param;
        param.cmd = command;
        param.state = CMD_FIRST_CALL;
        param.args.append(string("g_set_time"));
        for (const char* word : words)
            param.args.append(string(word));
        return command->handler(param);
    }
};

}  // namespace

TEST_F(economy_clock_test_t, a_tick_needs_strictly_more_than_a_thirtieth_of_a_second)
{
    economy_u* e = make_economy();
    environment_u* env = world->environment.get();
    env->time_of_day = 999;
    EXPECT_TRUE(e->world_state_pending);
    e->update(TICK_SECONDS);
    EXPECT_FALSE(e->world_state_pending) << "the first update pushes the stored world state";
    EXPECT_EQ(e->game_time_ticks, 0u);
    EXPECT_EQ(e->handler_state, 0u) << "no tick ran";
    EXPECT_EQ(env->get_time_of_day(), 999u) << "the environment's clock is left alone";
    e->update(0.001f);
    EXPECT_EQ(e->game_time_ticks, 1u);
    EXPECT_EQ(e->handler_state, 1u);
    EXPECT_EQ(env->get_time_of_day(), 0u);
    EXPECT_FLOAT_EQ(env->minute_fraction, 1.0f / 30.0f);
    // Each tick is a step of its own: a second of frames makes 30 ticks, one minute.
    e->update(1.0f);
    EXPECT_EQ(e->game_time, 1u);
    EXPECT_EQ(env->get_time_of_day(), 1u);
    EXPECT_FLOAT_EQ(env->minute_fraction, 1.0f / 30.0f);
}

TEST_F(economy_clock_test_t, ticks_carry_into_minutes_and_the_environment_hears_the_time)
{
    economy_u* e = make_economy();
    e->game_time = 100;
    e->game_time_ticks = 29;
    e->tick(31, TIME_DRIVING);
    EXPECT_EQ(e->game_time, 102u);
    EXPECT_EQ(e->game_time_ticks, 0u);
    EXPECT_EQ(world->environment->get_time_of_day(), 102u);
    EXPECT_EQ(world->environment->minute_fraction, 0.0f);
    e->tick(15, TIME_DRIVING);
    EXPECT_EQ(world->environment->minute_fraction, 0.5f);
    // Week 1, day 8 (a Tuesday), 13:07.
    e->game_time = 8 * 1440 + 13 * 60 + 7;
    EXPECT_EQ(e->minute(), 7u);
    EXPECT_EQ(e->hour(), 13u);
    EXPECT_EQ(e->day(), 8u);
    EXPECT_EQ(e->week(), 1u);
    EXPECT_FLOAT_EQ(economy_u::ticks_to_seconds(45), 1.5f);
    // A tick count from a file that would pass the u32 range stops at its end.
    e->game_time = UINT32_MAX;
    e->game_time_ticks = 29;
    e->tick(30, TIME_DRIVING);
    EXPECT_EQ(e->game_time, UINT32_MAX);
    EXPECT_EQ(e->game_time_ticks, 29u);
}

TEST_F(economy_clock_test_t, the_four_handlers_take_turns_and_companies_and_storages_rotate_with_their_shares)
{
    struct case_t {
        unsigned companies;
        unsigned storages;
        uint32_t company_cursor;  // after two turns of the companies
        uint32_t first_stored;    // stored_ticks of the first storage's vehicle after 8 ticks of 1
    };
    const case_t cases[] = {
        {0, 0, 0, 0},  // empty lists: the turns pass, nothing happens
        {2, 3, 2, 12}, // the first storage's one turn: 3 storages × 4 × 1
        {1, 1, 1, 8},  // one storage has both turns of 4
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.companies) + " companies, " + std::to_string(c.storages) + " storages");
        economy_u* e = make_economy();
        for (unsigned i = 0; i < c.companies; ++i) {
            e->companies.resize(e->companies.count() + 1);
            e->companies.last().set(usystem->create_unit(company_u::unit_descriptor));
        }
        vehicle_u* stored = new_vehicle(1000);
        m_held.emplace_back(new owner_ptr_t<>);
        m_held.back()->set(stored);
        for (unsigned i = 0; i < c.storages; ++i) {
            vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
            if (i == 0) {
                ASSERT_TRUE(garage->store_vehicle(stored));
            }
        }
        bank_loan_u* loan = static_cast<bank_loan_u*>(usystem->create_unit(bank_loan_u::unit_descriptor));
        loan->unpaid_amount = loan->full_initial_amount = 100;
        loan->length_months = 12;
        e->bank->loans.resize(1);
        e->bank->loans.last().set(loan);

        // Tick by tick: 1 player (nothing yet), 2 companies, 3 storages, 4 bank.
        std::vector<std::string> turns;
        for (int t = 0; t < 8; ++t) {
            const uint32_t cursor = e->company_cursor;
            const uint32_t ticks = stored->stored_ticks;
            const float age = loan->age_months;
            e->tick(1, TIME_DRIVING);
            std::string turn = "-";
            if (e->company_cursor != cursor)
                turn = "company";
            else if (stored->stored_ticks != ticks)
                turn = "storage";
            else if (loan->age_months != age)
                turn = "bank";
            turns.push_back(turn);
        }
        const std::string storage_turn = c.storages ? "storage" : "-";
        const std::string company_turn = c.companies ? "company" : "-";
        // A single company's cursor goes back to 0 and on to 1 again: no change to see.
        const std::string second_company_turn = c.companies > 1 ? "company" : "-";
        EXPECT_EQ(turns, (std::vector<std::string>{"-", company_turn, storage_turn, "bank", "-", second_company_turn,
                                                   c.storages == 1 ? "storage" : "-", "bank"}));
        EXPECT_EQ(e->handler_state, 0u);
        EXPECT_EQ(e->company_cursor, c.company_cursor);
        EXPECT_EQ(stored->stored_ticks, c.first_stored);
        // The bank's share is four times the ticks: two turns of 4 ticks.
        EXPECT_FLOAT_EQ(loan->age_months, float(8.0 / 30.0 / 40320.0));
        economy.clear();
    }
}

TEST_F(economy_clock_test_t, g_set_time_advances_to_the_next_time_of_that_hour)
{
    struct case_t {
        uint32_t start;  // minutes
        std::vector<const char*> words;
        int32_t result;
        uint32_t end;
    };
    const uint32_t half_past_eight = 8 * 60 + 30;
    const uint32_t seven_59 = 7 * 60 + 59;
    const case_t cases[] = {
        {half_past_eight, {"8"}, CMD_DONE, half_past_eight + 1440},  // the same hour: a full day
        {seven_59, {"8"}, CMD_DONE, seven_59 + 60},                   // to 08:59
        {seven_59, {"010"}, CMD_DONE, seven_59 + 60},                 // octal
        {seven_59, {"0x8"}, CMD_DONE, seven_59 + 60},                 // hex
        {23 * 60, {"1"}, CMD_DONE, 23 * 60 + 120},                    // over midnight
        {seven_59, {"08"}, CMD_FAILED, seven_59},                     // no octal number
        {seven_59, {}, CMD_FAILED, seven_59},
        {seven_59, {"24"}, CMD_FAILED, seven_59},
        {seven_59, {"-1"}, CMD_FAILED, seven_59},
        {seven_59, {"8x"}, CMD_FAILED, seven_59},
        {seven_59, {""}, CMD_FAILED, seven_59},
    };
    economy_u* e = make_economy();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "(no word)" : c.words[0]);
        e->game_time = c.start;
        e->game_time_ticks = 0;
        const unsigned resets = world->traffic_resets;
        EXPECT_EQ(set_time(c.words), c.result);
        EXPECT_EQ(e->game_time, c.end);
        EXPECT_EQ(world->traffic_resets, resets + (c.result == CMD_DONE ? 1u : 0u));
    }
}

TEST_F(economy_clock_test_t, one_g_set_time_serves_the_newest_live_economy)
{
    EXPECT_EQ(cmd_get(string("g_set_time")), nullptr) << "no economy, no command";
    owner_ptr_t<economy_u> first(new_economy());
    owner_ptr_t<economy_u> second(new_economy());
    ASSERT_NE(cmd_get(string("g_set_time")), nullptr);
    EXPECT_EQ(set_time({"1"}), CMD_DONE);
    EXPECT_EQ(second->game_time, 60u);
    EXPECT_EQ(first->game_time, 0u);
    // The newer one goes first: the older one is served; a third, newer, takes over.
    second.clear();
    EXPECT_EQ(set_time({"1"}), CMD_DONE);
    EXPECT_EQ(first->game_time, 60u);
    owner_ptr_t<economy_u> third(new_economy());
    first.clear();
    ASSERT_NE(cmd_get(string("g_set_time")), nullptr);
    EXPECT_EQ(set_time({"2"}), CMD_DONE);
    EXPECT_EQ(third->game_time, 120u);
    third.clear();
    EXPECT_EQ(cmd_get(string("g_set_time")), nullptr) << "the last economy takes the command with it";
}

TEST_F(economy_clock_test_t, advance_time_stops_when_the_career_ends_and_then_skips_the_traffic_reset)
{
    economy_u* e = make_economy();
    e->advance_time(0, TIME_DRIVING);
    EXPECT_EQ(world->traffic_resets, 1u) << "also after no minutes";
    e->advance_time(10, TIME_SLEEPING);
    EXPECT_EQ(e->game_time, 10u);
    EXPECT_EQ(world->traffic_resets, 2u);

    // A loan at the end of its term that nothing can pay: the bank's turn in the 4th minute
    // ends the career, and the jump stops before the 5th.
    e->game_time = 0;
    e->handler_state = 0;
    bank_loan_u* loan = static_cast<bank_loan_u*>(usystem->create_unit(bank_loan_u::unit_descriptor));
    loan->unpaid_amount = loan->full_initial_amount = 5000;
    loan->length_months = 12;
    loan->age_months = 12.0f;
    e->bank->loans.resize(1);
    e->bank->loans.last().set(loan);
    e->advance_time(100, TIME_DRIVING);
    EXPECT_EQ(e->game_time, 4u);
    EXPECT_TRUE(world->is_career_ended());
    EXPECT_EQ(world->traffic_resets, 2u) << "no reset after a jump the game over stopped";
}

TEST_F(economy_clock_test_t, the_world_state_is_captured_before_a_save_and_applied_on_the_first_update)
{
    economy_u* e = make_economy();
    e->new_game = true;
    game_actor_u* actor = world->actor.get();
    actor->camera_mode = 4;
    actor->wipers_on = true;
    actor->low_beam = true;
    actor->lights_on = false;
    world->hud.mirrors = true;
    world->hud.map_state = 2;
    world->set_weather({1, 1, 0.25f, 0.5f, 0.75f});
    world->police_state.meter_count = 8;
    for (unsigned i = 0; i < 8; ++i)
        world->police_state.meters[i] = float(i) * 10.0f;
    world->police_state.general_meter = 33.0f;
    world->police_state.has_car = true;
    world->police_state.chasing = true;
    world->police_state.car_placement = placement_t(vec3(1, 2, 3), quat_t(0, 0, 1, 0));
    e->capture_world_state();
    EXPECT_FALSE(e->new_game);
    EXPECT_EQ(e->stored_camera_mode, 4u);
    EXPECT_TRUE(e->stored_wiper_state);
    EXPECT_TRUE(e->stored_light_lbeam);
    EXPECT_FALSE(e->stored_light_state);
    EXPECT_TRUE(e->stored_mirror_state);
    EXPECT_EQ(e->stored_map_state, 2u);
    EXPECT_EQ(e->stored_weather_change_status, 1u);
    EXPECT_EQ(e->stored_current_weather, 1u);
    EXPECT_EQ(e->stored_rain_intensity, 0.25f);
    EXPECT_EQ(e->stored_snow_intensity, 0.5f);
    EXPECT_EQ(e->bad_weather_intensity, 0.75f);
    ASSERT_EQ(e->police_offences_meter.count(), 8u);
    EXPECT_EQ(e->police_offences_meter[7], 70.0f);
    EXPECT_EQ(e->police_offence_meter, 33.0f);
    EXPECT_TRUE(e->police_chase);
    EXPECT_EQ(e->police_vehicle_placement.position.z, 3.0f);

    // A patrolling car keeps its placement but is no chase; without a car the placement
    // is the identity.
    world->police_state.chasing = false;
    e->capture_world_state();
    EXPECT_FALSE(e->police_chase);
    EXPECT_EQ(e->police_vehicle_placement.position.x, 1.0f);
    world->police_state.has_car = false;
    world->police_state.chasing = true;
    e->capture_world_state();
    EXPECT_FALSE(e->police_chase);
    EXPECT_EQ(e->police_vehicle_placement.position.x, 0.0f);
    EXPECT_EQ(e->police_vehicle_placement.orientation.w, 1.0f);

    // What the world lacks leaves the stored values alone.
    owner_ptr_t<game_actor_u> held_actor(world->actor.release());
    owner_ptr_t<environment_u> held_environment(world->environment.release());
    world->has_hud = world->has_police = false;
    held_actor->camera_mode = 9;
    world->hud.map_state = 5;
    e->capture_world_state();
    EXPECT_EQ(e->stored_camera_mode, 4u);
    EXPECT_EQ(e->stored_map_state, 2u);
    EXPECT_EQ(e->stored_rain_intensity, 0.25f);
    EXPECT_EQ(e->police_offences_meter.count(), 8u);

    // Applied on the first update: actor, display with the balance, police; the saved
    // meters are emptied once the police took them.
    world->actor.set(world->create_actor());
    actor = world->actor.get();
    world->has_hud = world->has_police = true;
    world->hud = {};
    world->police = {};
    e->police_chase = true;
    e->bank->money_account = 1234;
    e->difficulty_level = 0;
    e->update(0.0f);
    EXPECT_EQ(actor->camera_mode, 4);
    EXPECT_TRUE(actor->wipers_on);
    EXPECT_TRUE(actor->low_beam);
    EXPECT_FALSE(actor->lights_on);
    EXPECT_TRUE(world->hud.mirrors);
    EXPECT_EQ(world->hud.map_state, 2u);
    EXPECT_FALSE(world->hud.money_visible) << "no money text in a single delivery";
    EXPECT_EQ(world->money_shown, std::vector<uint32_t>{1234});
    EXPECT_EQ(world->police_state.meter_count, 8u);
    EXPECT_EQ(world->police_state.meters[3], 30.0f);
    EXPECT_TRUE(world->police_state.chasing);
    EXPECT_EQ(world->police_state.car_placement.position.y, 0.0f);
    EXPECT_EQ(e->police_offences_meter.count(), 0u);
    EXPECT_FALSE(e->world_state_pending);
    actor->camera_mode = 1;
    const unsigned applied = world->hud_applied + world->police_applied;
    e->update(0.0f);
    EXPECT_EQ(actor->camera_mode, 1) << "applied once";
    EXPECT_EQ(world->hud_applied + world->police_applied, applied) << "applied once";

    // Without a police controller the saved meters stay for the next save.
    economy_u* other = make_economy();
    other->police_offences_meter.append(5.0f);
    world->has_police = false;
    other->update(0.0f);
    EXPECT_EQ(other->police_offences_meter.count(), 1u);
}

TEST_F(economy_clock_test_t, restored_weather_reaches_the_world_given_after_loading)
{
    economy_u* e = make_economy(false);
    e->stored_weather_change_status = 1;
    e->stored_rain_intensity = 0.5f;
    e->restore_links();
    EXPECT_EQ(weather().change_status, 0u) << "no world yet";
    e->set_world(world.get());
    EXPECT_EQ(weather().change_status, 1u);
    EXPECT_EQ(weather().rain, 0.5f);
    world->set_weather({});
    e->set_world(world.get());
    EXPECT_EQ(weather().change_status, 0u) << "once";
    // With the world known, the links step restores it at once.
    e->stored_current_weather = 1;
    e->restore_links();
    EXPECT_EQ(weather().current, 1u);
}
