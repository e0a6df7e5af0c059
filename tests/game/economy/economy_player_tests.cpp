// economy player tests: the tick, duty time, driving log, unload test, delivery, trailer drops and hiring
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/economy/driver.h"
#include "game/economy/police.h"
#include "game/management/item/services_item.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

placement_t turned(float x, float z, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    return placement_t(vec3(x, 0.0f, z), quat_t(std::cos(half), 0.0f, std::sin(half), 0.0f));
}

}  // namespace

// Starts each test from an economy at difficulty 2. The raw pointers are shortcuts to units held
// elsewhere, so they must not be used once the economy is gone.
class economy_player_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as it provides the unit system the economy is made
        // in. A fatal assertion in it returns only from that function, hence the check before
        // going on.
        economy_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        make_economy();
        economy->difficulty_level = 2;
        player = economy->player.get();
    }

    // A job of the reward from the source company, unloading at the origin facing -z, with a
    // trailer of the wear standing unhitched at the placement.
    player_job_u* give_job(uint32_t reward, float wear, const placement_t& at, bool company_owned = true)
    {
        // Each call makes a further company and points `source` at it; companies of earlier jobs
        // stay in the economy's list with their own ratings.
        source = static_cast<company_u*>(usystem->create_unit(company_u::unit_descriptor));
        economy->companies.resize(economy->companies.count() + 1);
        economy->companies.last().set(source);
        player_job_u* job = static_cast<player_job_u*>(usystem->create_unit(player_job_u::unit_descriptor));
        job->reward = reward;
        job->source_company.set(source);
        player->current_job.set(job);
        vehicle_u* trailer = new_vehicle(1000);
        trailer->trailer_wear = wear;
        trailer->company_owned = company_owned;
        // The owner decides what a delivery does with the trailer: a company's is released, the
        // player's own is kept and emptied. Each kind is therefore entered where its owner keeps
        // it.
        if (company_owned)
            source->trailer.set(trailer);
        else
            EXPECT_TRUE(player->add_trailer(trailer));
        player->assigned_trailer.set(trailer);
        // The controller stands in for the scene, so the trailer's presence, hitch and position
        // are set by hand. It starts unhitched because a hitched trailer does not deliver.
        world->has_trailer = true;
        world->trailer_hitched = false;
        world->trailer_center = at;
        return job;
    }

    player_u* player = nullptr;
    // The company of the latest give_job call, null before the first.
    company_u* source = nullptr;
};

TEST_F(economy_player_test_t, duty_time_works_and_rests_by_mode_and_feeds_the_avoid_sleeping_meter_at_the_top)
{
    owner_ptr_t<police_ctrl_u> police;
    police.set(usystem->create_unit(police_ctrl_u::unit_descriptor));
    economy->set_police(police.get());

    // 21,590 + 40 would be 21,630, but the counter stops at 21,600. The meter gains 40 / 30, about
    // 1.33: the whole step counts, not just the 30 ticks beyond the limit.
    player->on_duty_ticks = 21590;
    player->tick(40, TIME_DRIVING);
    EXPECT_EQ(player->on_duty_ticks, 21600u);
    EXPECT_TRUE(player->duty_counter_at_limit());
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_AVOID_SLEEPING), 40.0f / 30.0f);
    EXPECT_FLOAT_EQ(police->get_general_meter(), 0.0f) << "sleepiness alone calls no police";

    // Resting in the cab depends on the assigned truck, whose definition carries the sleeper flag.
    vehicle_u* truck = give_truck(1000);
    player->assigned_truck.set(truck);
    struct {
        const char* what;
        uint32_t difficulty;
        uint32_t mode;
        bool sleeper;
        uint32_t start, after;
    } cases[] = {
        {"the hotel rests 1.5 x t", 2, TIME_SLEEPING, false, 1000, 940},
        {"resting never goes below 0", 2, TIME_SLEEPING, false, 50, 0},
        {"waiting in a sleeper cab rests", 2, TIME_RESTING, true, 1000, 940},
        {"waiting without a sleeper cab works", 2, TIME_RESTING, false, 1000, 1040},
        {"a single delivery keeps the counter while driving", 0, TIME_DRIVING, false, 1000, 1000},
        {"any other mode works", 2, 2, false, 1000, 1040},
    };
    // Resting takes 1.5 x 40 = 60 ticks off, so 1,000 becomes 940, and 50 stops at 0 instead of
    // passing below it. Working adds the plain 40. The start value is written anew for each case,
    // so no result carries over.
    for (auto& c : cases) {
        economy->difficulty_level = c.difficulty;
        static_cast<driveable_vehicle_data_u*>(truck->permanent_vehicle_data.get())->sleeper = c.sleeper;
        player->on_duty_ticks = c.start;
        player->tick(40, c.mode);
        EXPECT_EQ(player->on_duty_ticks, c.after) << c.what;
    }
    // The police controller belongs to this test and goes with it, while the economy lives until
    // tear-down, so the link is cut first.
    economy->set_police(nullptr);
}

TEST_F(economy_player_test_t, the_unload_point_takes_5_metres_and_10_degrees_unless_the_game_is_easy)
{
    // The unload point is the origin with no turn, so the coordinates and degrees of each case are
    // directly the trailer's error.
    give_job(1000, 0.0f, turned(0.0f, 0.0f, 0.0f));
    struct {
        const char* what;
        uint32_t difficulty;
        placement_t at;
        bool there;
    } cases[] = {
        {"5.00 m away", 2, turned(3.0f, 4.0f, 0.0f), true},
        {"5.01 m away", 2, turned(5.01f, 0.0f, 0.0f), false},
        {"turned by 9 degrees", 2, turned(0.0f, 0.0f, 9.0f), true},
        {"turned by 11 degrees", 2, turned(0.0f, 0.0f, 11.0f), false},
        {"turned by 90 degrees on the easy game", 1, turned(0.0f, 0.0f, 90.0f), true},
        {"turned by 11 degrees on the hard game", 3, turned(0.0f, 0.0f, 11.0f), false},
    };
    // The distance limit is inclusive: (3, 4) lies exactly 5 m away and still counts. The cases of
    // 9 and 11 degrees bracket the angle limit from both sides.
    for (auto& c : cases) {
        economy->difficulty_level = c.difficulty;
        world->trailer_center = c.at;
        EXPECT_EQ(player->is_at_unload_point(), c.there) << c.what;
    }

    // A double is judged by its rear trailer.
    economy->difficulty_level = 2;
    vehicle_u* rear = new_vehicle(1000);
    source->trailer_double.set(rear);
    player->assigned_double_trailer.set(rear);
    world->has_rear = true;
    // First the front trailer is on the point and the rear 12 m off, then the rear is 1 m off and
    // the front 12 m. Only the second counts, so the front trailer's place has no say.
    world->trailer_center = turned(0.0f, 0.0f, 0.0f);
    world->rear_center = turned(0.0f, 12.0f, 0.0f);
    EXPECT_FALSE(player->is_at_unload_point());
    world->rear_center = turned(0.0f, 1.0f, 0.0f);
    world->trailer_center = turned(0.0f, -12.0f, 0.0f);
    EXPECT_TRUE(player->is_at_unload_point());

    world->has_truck = false;
    EXPECT_FALSE(player->is_at_unload_point()) << "no truck actor";
    // The truck is put back so that the last refusal can come from the missing job alone.
    world->has_truck = true;
    player->current_job.clear();
    EXPECT_FALSE(player->is_at_unload_point()) << "no job";
}

TEST_F(economy_player_test_t, a_delivery_pays_the_reward_less_the_wear_and_raises_the_rating)
{
    give_job(10000, 0.25f, turned(0.0f, 0.0f, 0.0f));
    // All else is already right for a delivery here, so the hitch alone holds it back.
    world->trailer_hitched = true;
    player->check_delivery();
    EXPECT_NE(player->current_job.get(), nullptr) << "a hitched trailer never delivers";

    world->trailer_hitched = false;
    // One delivery short of the next hire, so this one must bring the count to 0.
    player->cargos_till_next_hire = 1;
    player->check_delivery();
    EXPECT_EQ(player->current_job.get(), nullptr);
    // A wear of 0.25 costs 2,500 of the 10,000 and leaves 7,500. The rating gained, 0.075, is a
    // tenth of the 0.75 left of the trailer.
    EXPECT_EQ(economy->bank->money_account, 7500u);
    EXPECT_FLOAT_EQ(source->rating, 0.075f);
    EXPECT_EQ(source->cargos_delivered, 1u);
    EXPECT_EQ(player->cargos_till_next_hire, 0u);
    ASSERT_EQ(world->box_texts.size(), 1u);
    EXPECT_EQ(world->box_titles[0], "@@ui_congratulations@@");
    std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "<color value=ff727272>@@ui_job_reward@@ $10,000. @@ui_damage_penalty@@ $2,500");
    // The release shows in three places: the player's assignment, the company's trailer and the
    // trailer standing in the world.
    EXPECT_EQ(player->assigned_trailer.get(), nullptr) << "the company trailer is released";
    EXPECT_EQ(source->trailer.get(), nullptr);
    EXPECT_FALSE(world->has_trailer);

    // A trailer worn past 1 takes the whole reward and never more.
    give_job(10000, 1.2f, turned(0.0f, 0.0f, 0.0f));
    // The first delivery's money is still in the bank, so the balance is compared with itself.
    // Unlimited, a wear of 1.2 would give 10,000 x (1 - 1.2) = -2,000.
    const uint32_t before = economy->bank->money_account;
    player->check_delivery();
    EXPECT_EQ(player->current_job.get(), nullptr);
    EXPECT_EQ(economy->bank->money_account, before);
    // This is the second job's new company, not the one rated 0.075 above.
    EXPECT_FLOAT_EQ(source->rating, 0.0f);
}

TEST_F(economy_player_test_t, the_own_trailer_is_emptied_where_it_stood)
{
    // About 2.24 m and 3 degrees off: near enough to deliver, yet distinct from the unload point,
    // so a trailer moved onto the point would show.
    const placement_t at = turned(2.0f, 1.0f, 3.0f);
    give_job(4000, 0.0f, at, false);
    vehicle_u* own = player->assigned_trailer.get();
    // Four different numbers, so that a look and a variant mixed up would be noticed.
    own->look = 11;
    own->variant = 12;
    own->empty_look = 21;
    own->empty_variant = 22;
    player->check_delivery();
    EXPECT_EQ(economy->bank->money_account, 4000u);
    EXPECT_EQ(player->assigned_trailer.get(), own);
    EXPECT_EQ(own->look, 21u);
    EXPECT_EQ(own->variant, 22u);
    // The same unit is created in the world again with its empty look, at the position it had
    // before.
    EXPECT_EQ(world->created_trailer, own);
    EXPECT_TRUE(world->has_trailer);
    EXPECT_EQ(world->trailer_center.position, at.position);
}

TEST_F(economy_player_test_t, a_single_delivery_ends_the_game_once_its_own_box_has_closed)
{
    economy->difficulty_level = 0;
    give_job(10000, 0.0f, turned(0.0f, 0.0f, 0.0f));
    // With the screen taken, the delivery's box cannot be shown, so the end of the game has to
    // stay pending.
    world->box_busy = true;  // another box holds the screen
    world->box_state = 1;
    player->check_delivery();
    EXPECT_TRUE(player->game_over_pending);
    EXPECT_TRUE(world->box_texts.empty());
    world->box_state = 0;  // that other box closes
    // State 0 now belongs to the other box. Taking it for the delivery's own would end the game
    // before the player had read anything.
    player->tick(1, TIME_DRIVING);
    EXPECT_TRUE(world->commands.empty()) << "the delivery's box was never seen";
    world->box_busy = false;
    player->tick(1, TIME_DRIVING);
    ASSERT_EQ(world->box_texts.size(), 1u) << "asked again and shown";
    player->tick(1, TIME_DRIVING);
    EXPECT_TRUE(world->commands.empty()) << "its box is open";
    world->box_state = 2;
    player->tick(1, TIME_DRIVING);
    EXPECT_EQ(world->commands, (std::vector<std::string>{"exit"}));
    // A further tick must not send the exit command again.
    player->tick(1, TIME_DRIVING);
    EXPECT_EQ(world->commands.size(), 1u);
    EXPECT_EQ(economy->bank->money_account, 0u) << "no money moves";
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(economy_player_test_t, hiring_and_firing_log_once_and_refuse_repeats)
{
    driver_u* driver = static_cast<driver_u*>(usystem->create_unit(driver_u::unit_descriptor));
    driver->name = "Ann Pike";
    EXPECT_TRUE(player->hire_driver(driver));
    EXPECT_FALSE(player->hire_driver(driver));
    EXPECT_EQ(player->drivers.count(), 1u);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"<color value=ff727272>@@ui_driver_hired@@ (<verbatim>Ann Pike</verbatim>)"}));
    EXPECT_TRUE(player->fire_driver(driver));
    EXPECT_FALSE(player->fire_driver(driver));
    // One line for hiring and one for firing; the refused repeats added none.
    EXPECT_EQ(log_lines().size(), 2u);

    // The prepared driver: offered once no delivery is needed; taking it makes a new one.
    ASSERT_NE(player->prepared_driver.get(), nullptr) << "made when the economy was linked";
    player->cargos_till_next_hire = 1;
    EXPECT_EQ(player->get_prepared_driver(), nullptr);
    player->cargos_till_next_hire = 0;
    driver_u* offered = player->get_prepared_driver();
    ASSERT_NE(offered, nullptr);
    // The taken driver is handed to the caller, who has to hold it. Keeping it alive also makes
    // the comparison with its replacement below meaningful.
    owner_ptr_t<driver_u> taken(player->take_prepared_driver());
    EXPECT_EQ(taken.get(), offered);
    EXPECT_NE(player->prepared_driver.get(), nullptr);
    EXPECT_NE(player->prepared_driver.get(), offered);
    EXPECT_EQ(player->cargos_till_next_hire, 3u);
}

TEST_F(economy_player_test_t, the_driving_log_turns_a_page_at_midnight)
{
    // Game time is in minutes, so this is 1,380, and the 1,500 set further down is day 1, 01:00.
    economy->game_time = 23 * 60;  // 23:00 of day 0
    player->log_step(10, TIME_DRIVING);
    ASSERT_EQ(player->driving_log.count(), 1u);
    driving_log_u* first = player->driving_log.get(0);
    // Set by hand, since the test calls log_step directly.
    player->previous_game_hour = 23;
    player->log_step(1800, TIME_DRIVING);  // an hour at 23: driving from 23
    ASSERT_EQ(first->events.count(), 2u);
    EXPECT_EQ(first->events.get(1)->state, uint32_t(LOG_STATE_DRIVING));
    EXPECT_EQ(first->events.get(1)->start_hour, 23u);

    economy->game_time = 24 * 60 + 60;  // 01:00 of day 1
    player->log_step(1800, TIME_SLEEPING);
    ASSERT_EQ(player->driving_log.count(), 2u);
    EXPECT_EQ(player->current_log_idx, 1u);
    // The old page is closed at hour 24 in the state it was in, and the new page opens with that
    // same state before the sleep is entered from hour 1.
    EXPECT_EQ(first->events.get(first->events.count() - 1)->start_hour, 24u);
    EXPECT_EQ(first->last_state(), uint32_t(LOG_STATE_DRIVING));
    driving_log_u* second = player->driving_log.get(1);
    EXPECT_EQ(second->day, 1u);
    ASSERT_EQ(second->events.count(), 2u);
    EXPECT_EQ(second->events.get(0)->state, uint32_t(LOG_STATE_DRIVING)) << "the day starts as the last ended";
    EXPECT_EQ(second->events.get(1)->state, uint32_t(LOG_STATE_OFF_DUTY));
    EXPECT_EQ(second->events.get(1)->start_hour, 1u);

    // An index from a file past its pages counts as none: a new page, no assertion.
    player->current_log_idx = 7;
    player->log_step(10, TIME_DRIVING);
    EXPECT_EQ(player->driving_log.count(), 3u);
    // Two pages existed, so the new one gets index 2; the stale 7 is dropped.
    EXPECT_EQ(player->current_log_idx, 2u);
}

TEST_F(economy_player_test_t, check_points_and_placements_are_kept_across_a_save)
{
    // A scales station, a customs point and a gas station on the controller's map (items 0 to
    // 2); only the first two are check points.
    ASSERT_TRUE(place_cities({}, "node s 10 0 0\nitem services_item scales nodes=s kind=3\n"
                                 "node c 20 0 0\nitem services_item customs nodes=c kind=6\n"
                                 "node g 30 0 0\nitem services_item gas nodes=g kind=0\n"));
    // The map's items keep the order of the source lines, which makes these indices the ones
    // expected in the saved list.
    services_item_u* scales = as_services_item(world->items.get(0));
    services_item_u* customs = as_services_item(world->items.get(1));
    services_item_u* gas = as_services_item(world->items.get(2));
    ASSERT_TRUE(scales && customs && gas);
    scales->set_check_state(true);
    customs->set_check_state(false);
    // The gas station is registered as well, so its absence from the list comes down to its kind.
    world->register_item(gas);
    world->truck = turned(1.0f, 2.0f, 0.0f);
    give_job(100, 0.0f, turned(3.0f, 4.0f, 0.0f));
    world->trailer_hitched = true;
    player->store_state();
    EXPECT_EQ(player->truck_placement.position, vec3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(player->trailer_placement.position, vec3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(player->assigned_trailer_connected);
    ASSERT_EQ(player->active_checks_idx.count(), 2u);
    EXPECT_EQ(player->active_checks_idx[0], 0u);
    EXPECT_EQ(player->active_checks_idx[1], 1u);

    // Both flags are turned to the opposite of what was stored, so only the restore can bring them
    // back.
    scales->check_done = false;
    customs->check_done = true;
    player->restore_state();
    EXPECT_TRUE(scales->check_done);
    EXPECT_FALSE(customs->check_done);
    // Restoring uses up the stored lists; both are empty afterwards.
    EXPECT_EQ(player->active_checks_idx.count(), 0u);
    EXPECT_EQ(player->active_checks_state.count(), 0u);
}
