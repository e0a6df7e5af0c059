// economy police tests: meters, fines held until their box closed, spawning, patrol and chase
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/police.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

// Drives one police unit wired to a fresh economy, while the fixture's world object supplies the
// road, the truck and the message box and counts the questions it is asked. Offences raise meters,
// issue_fine turns the meters into a held amount, and update, given a step in seconds, does the
// rest: it drains the meters, looks for a spot for a car, or waits for the box and then charges
// the bank. Tests set the world's fields, call update and read what changed. The choice of lane
// and the braking check are free functions, tested without the unit.
class economy_police_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // looked for here, before anything is built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        make_economy();
        economy->difficulty_level = 2;
        economy->bank->money_account = 100000;
        police.set(usystem->create_unit(police_ctrl_u::unit_descriptor));
        // The link goes both ways through plain pointers taken with get(); the owners stay in the
        // fixture, so TearDown has to undo the economy's end.
        police->set_economy(economy.get());
        economy->set_police(police.get());
    }
    void TearDown() override
    {
        // The order matters: the economy lets go of its pointer before the unit is destroyed, and
        // the base cleans up last. The other way round, the economy would be left with a pointer
        // to a unit that is gone.
        economy->set_police(nullptr);
        police.clear();
        economy_fixture_t::TearDown();
    }

    owner_ptr_t<police_ctrl_u> police;
};

TEST_F(economy_police_test_t, fines_sum_the_meters_above_30_in_whole_hundreds)
{
    struct {
        const char* what;
        uint32_t difficulty;
        std::vector<std::pair<uint32_t, float>> offences;
        uint32_t fine;
    } cases[] = {
        {"speeding 50 and a red signal 40", 2, {{OFFENCE_SPEEDING, 50.0f}, {OFFENCE_RED_SIGNAL, 40.0f}}, 6500},
        {"the same on the easy game: half, in whole hundreds", 1,
         {{OFFENCE_SPEEDING, 50.0f}, {OFFENCE_RED_SIGNAL, 40.0f}}, 3200},
        {"exactly 30 is not fined", 2, {{OFFENCE_SPEEDING, 30.0f}}, 0},
        {"30.5 is", 2, {{OFFENCE_SPEEDING, 30.5f}}, 1500},
        {"meters stop at 100", 3, {{OFFENCE_AVOID_CHECK, 70.0f}, {OFFENCE_AVOID_CHECK, 70.0f}}, 30000},
    };
    // The cases share one unit and one account, so each pass has to end with its fine paid and its
    // meters at zero before the next one begins.
    for (auto& c : cases) {
        economy->difficulty_level = c.difficulty;
        for (auto& [offence, amount] : c.offences)
            police->add_offence(offence, amount);
        // The amount is fixed and the meters are emptied here, while the money waits for the box.
        // The first case comes to 6,500; the easy game halves that to 3,250, which is cut to
        // 3,200.
        police->issue_fine();
        EXPECT_EQ(police->get_fine_amount(), c.fine) << c.what;
        // A fine of 0 is pending too: it shows a box as a warning, and that box has to close like
        // the others.
        EXPECT_TRUE(police->is_fine_pending()) << c.what;
        for (uint32_t i = 0; i < OFFENCE_COUNT; ++i)
            EXPECT_EQ(police->get_meter(i), 0.0f) << c.what << ": all meters reset";
        EXPECT_EQ(police->get_general_meter(), 0.0f);
        world->box_state = 0;
        // Zero seconds are enough, because payment hangs on the state of the box and not on time
        // passed.
        police->update(0.0f);  // the box closed: paid
    }
    ASSERT_EQ(world->box_texts.size(), 5u);
    EXPECT_EQ(world->box_titles[0], "@@ui_police_title@@");
    EXPECT_EQ(world->box_texts[0],
              "@@ui_police_speeding_message@@<br>@@ui_police_red_signal_message@@<br><br>@@ui_police_fee@@: $6,500");
    EXPECT_EQ(world->box_texts[2], "@@ui_police_warning_message@@<br>@@ui_police_fee@@: $0");
    const std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "<color value=ff727272>@@ui_police@@ @@ui_police_fee@@: $6,500");
    // The four sums make 41,200, which leaves 58,800; the warning takes nothing.
    EXPECT_EQ(economy->bank->money_account, 100000u - 6500u - 3200u - 1500u - 30000u);

    // One past the last valid index, so it is the smallest value that has to be refused before it
    // reaches the meters.
    police->add_offence(OFFENCE_COUNT, 50.0f);
    EXPECT_TRUE(messages.has("[police] There is no offence 8.")) << "reported, nothing changed";
    EXPECT_EQ(police->get_general_meter(), 0.0f);
}

TEST_F(economy_police_test_t, meters_drain_by_their_rates_and_sleepiness_alone_calls_nobody)
{
    // Sleepiness has its own meter but does not feed the general one, which stays at 0 here and
    // reaches 10 + 10 = 20 only through the next two offences.
    police->add_offence(OFFENCE_AVOID_SLEEPING, 50.0f);
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_AVOID_SLEEPING), 50.0f);
    EXPECT_FLOAT_EQ(police->get_general_meter(), 0.0f);
    police->add_offence(OFFENCE_NO_LIGHTS, 10u);
    police->add_offence(OFFENCE_SPEEDING, 10.0f);
    EXPECT_FLOAT_EQ(police->get_general_meter(), 20.0f);
    // Five seconds take 5 × 0.8 = 4 points off the lights and 5 × 0.2 = 1 off the speeding. The
    // general meter loses 1 point by itself and is not summed anew: 6 + 9 would give 15, not 19.
    police->update(5.0f);
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_NO_LIGHTS), 6.0f) << "0.8 a second";
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_SPEEDING), 9.0f) << "0.2 a second";
    EXPECT_FLOAT_EQ(police->get_general_meter(), 19.0f);
    // A hundred seconds at 0.8 would take 80 points from the 6 that are left, so the result has to
    // be clamped.
    police->update(100.0f);
    EXPECT_EQ(police->get_meter(OFFENCE_NO_LIGHTS), 0.0f) << "never below 0";
}

TEST_F(economy_police_test_t, a_fine_is_taken_only_after_its_own_box_has_closed)
{
    police->add_offence(OFFENCE_CRASH, 60.0f);  // 3,000
    world->box_busy = true;  // another box holds the screen
    world->box_state = 1;
    // The box is refused because the screen is taken, yet the fine stays pending, and update
    // repeats the request later.
    police->issue_fine();
    EXPECT_TRUE(world->box_texts.empty());
    police->add_offence(OFFENCE_SPEEDING, 50.0f);
    world->box_state = 0;  // the other box closed
    // The state reads closed, but for the other box. Unless the police remembers whether its own
    // box was shown, this update would take the 3,000 unannounced. The speeding meter shows the
    // pause: a normal second would drain it to 49.8.
    police->update(1.0f);
    EXPECT_EQ(economy->bank->money_account, 100000u) << "the fine's box was never seen";
    EXPECT_TRUE(police->is_fine_pending());
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_SPEEDING), 50.0f) << "nothing else runs while a fine waits";

    world->box_busy = false;
    police->update(1.0f);  // asked again: shown
    ASSERT_EQ(world->box_texts.size(), 1u);
    police->update(1.0f);
    EXPECT_EQ(economy->bank->money_account, 100000u) << "its box is open";
    // Both 2 here and 0 in the first test end the box; 1 is the open state.
    world->box_state = 2;
    police->update(1.0f);
    EXPECT_EQ(economy->bank->money_account, 97000u);
    EXPECT_FALSE(police->is_fine_pending());
    // The state still reads 2, so a fine left pending would be charged again by this update.
    police->update(1.0f);
    EXPECT_EQ(economy->bank->money_account, 97000u) << "taken once";
}

TEST_F(economy_police_test_t, police_cars_are_only_asked_for_on_joined_two_way_roads_of_the_plain_look_within_reach)
{
    world->has_road = true;
    // With the truck at the origin and the spot on the x axis, a case's distance is simply the
    // lane's x.
    world->truck = WORLD_ORIGIN;
    struct {
        const char* what;
        bool is_road;
        uint32_t look;
        uint32_t flags;
        bool joined;
        bool clear;
        float distance;
        bool asked;  // whether the world is asked about the network and the moving bodies
    } cases[] = {
        {"not a road", false, 0, 0, true, true, 400.0f, false},
        {"another look", true, 2, 0, true, true, 400.0f, false},
        {"a one-way road", true, 0, 1, true, true, 400.0f, false},
        {"closer than 300 m", true, 0, 0, true, true, 299.0f, false},
        {"farther than 900 m, soon lost beyond 1,000 m", true, 0, 0, true, true, 901.0f, false},
        {"a road the truck's roads do not lead to", true, 0, 0, false, true, 400.0f, true},
        {"a moving body near the spot", true, 0, 0, true, false, 400.0f, true},
    };
    // A full meter keeps the police looking for a car. The nine short updates of this test drain
    // only 0.09 × 0.2 = 0.018 points, so it stays practically full.
    police->add_offence(OFFENCE_SPEEDING, 100.0f);
    for (auto& c : cases) {
        world->road.is_road = c.is_road;
        world->road.look = c.look;
        world->road.record_flags = c.flags;
        world->road_joined = c.joined;
        world->spot_clear = c.clear;
        // Both lanes get the same place, so the distance does not depend on which lane is picked.
        world->road.lanes[0] = world->road.lanes[1] =
            placement_t(vec3(c.distance, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        // The counter runs on between updates and has to start from zero for each case. The first
        // five cases must fail on the picked road and its distance alone, before the network is
        // walked.
        world->join_questions = 0;
        police->update(0.01f);
        EXPECT_EQ(police->get_police_vehicle(), nullptr) << c.what;
        // The walk along the network runs every frame without a car: only for a spot within reach.
        EXPECT_EQ(world->join_questions != 0, c.asked) << c.what;
    }
    // A spot that does not fit is passed over silently; a message would mean that the police had
    // gone on to make a car.
    EXPECT_EQ(messages.count_of("[police]"), 0u) << "nothing was tried: " << messages.all();
    // Fitting roads at both ends of the band without a physics scene: the car cannot be
    // made, and nothing breaks.
    world->road.is_road = true;
    world->road.look = 0;
    world->road.record_flags = 0;
    world->road_joined = true;
    world->spot_clear = true;
    // Both limits belong to the band: 299 and 901 were turned down above, while 300 and 900 get as
    // far as the clearance question.
    for (const float distance : {300.0f, 900.0f}) {
        world->road.lanes[0] = world->road.lanes[1] =
            placement_t(vec3(distance, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        world->clearance_questions = 0;
        police->update(0.01f);
        EXPECT_EQ(police->get_police_vehicle(), nullptr);
        // One question shows that the earlier checks passed and, at 900, that the failed try at
        // 300 did not stop the next one.
        EXPECT_EQ(world->clearance_questions, 1u) << distance;
    }
}

TEST(police_spawn_lane, a_patrol_car_starts_in_the_lane_that_heads_towards_the_truck_else_by_chance)
{
    // A road along x at the origin: the left lane (z -3) heads to -x, the right lane (z 3)
    // to +x (forward is -z turned).
    economy_road_pick_t pick;
    quat_t west, east;
    west.set_cartes(vec3(-1.0f, 0.0f, 0.0f));
    east.set_cartes(vec3(1.0f, 0.0f, 0.0f));
    // Each lane lies to the right of the middle line as seen along its own heading.
    pick.lanes[0] = placement_t(vec3(0.0f, 0.0f, -3.0f), west);
    pick.lanes[1] = placement_t(vec3(0.0f, 0.0f, 3.0f), east);
    struct {
        const char* what;
        vec3 truck;
        // In the first three cases the chance speaks for the wrong lane (0.9 alone gives lane 1,
        // 0.1 gives lane 0), so they pass only if the heading decides first.
        float chance;
        uint32_t lane;
    } cases[] = {
        {"truck to the west", vec3(-500.0f, 0.0f, 0.0f), 0.9f, 0},
        {"truck to the east", vec3(500.0f, 0.0f, 0.0f), 0.1f, 1},
        {"truck far to the east, off to the side", vec3(600.0f, 0.0f, -400.0f), 0.1f, 1},
        {"straight across the road: neither lane heads there, chance low", vec3(0.0f, 0.0f, 400.0f), 0.1f, 0},
        {"straight across the road, chance high", vec3(0.0f, 0.0f, 400.0f), 0.9f, 1},
    };
    // A truck 600 m along and 400 m aside is about 34 degrees off lane 1's heading and still
    // counts as towards.
    for (auto& c : cases)
        EXPECT_EQ(police_spawn_lane(pick, c.truck, c.chance), c.lane) << c.what;
}

// A box of the sample rig standing with its middle at (x, z) on the ground, turned by the
// heading (degrees about the up axis) from facing -z.
economy_rig_box_t rig_box(float x, float z, float heading, const vec3& half_size)
{
    economy_rig_box_t box;
    quat_t turned;
    turned.set(ypr_t(heading, 0.0f, 0.0f));
    // Half the height as the middle's y puts the bottom of the box at y 0.
    box.centre = placement_t(vec3(x, half_size.y, z), turned);
    box.half_size = half_size;
    return box;
}

// The sample truck's and trailer's collision boxes.
const vec3 CAB(1.25f, 1.4f, 3.4f);
// These are half sizes: the trailer is 11.2 m long, the cab 6.8 m, and both are 2.5 m wide.
const vec3 TRAILER(1.25f, 1.1f, 5.6f);

// The car at the origin heading -z; at 20 m/s it brakes within 50 m and 25 m more. Its
// strip runs 1.25 m either side of its line (its own half width and a little room); a
// lane is 4.5 m wide. Every part of the rig counts, the cab's and the trailers' boxes alike:
// the rigs that stand in the lane with their middles 3 to 5.5 m aside were run into when
// only the truck's middle counted.
TEST(police_rig_in_the_way, a_patrol_car_brakes_for_any_part_of_the_rig_ahead_in_its_lane_within_its_braking_distance)
{
    // Unturned, the car faces -z: boxes ahead have a negative z, and their x is the offset from
    // its line.
    const placement_t car(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    struct {
        const char* what;
        // The nearest side counts, not the middle. A cab 2 m aside reaches in to 0.75 m, inside
        // the 1.25 m strip; at 4.5 m it ends at 3.25 m. Turned by 45 degrees it reaches (1.25 +
        // 3.4) × 0.707 = 3.29 m sideways, so from 3.2 m it crosses the line, but from 5 m it stops
        // at 1.71 m.
        std::vector<economy_rig_box_t> rig;
        // At 20 m/s the reach is 50 + 25 = 75 m, so a cab centred 80 m ahead, its near end at 76.6
        // m, is too far. At a standstill only the 25 m remain: 16.6 m is inside, 56.6 m is not.
        float speed;
        bool in_the_way;
    } cases[] = {
        {"standing in its lane 60 m ahead", {rig_box(0.0f, -60.0f, 0.0f, CAB)}, 20.0f, true},
        {"a little off its line, 2 m aside", {rig_box(2.0f, -60.0f, 0.0f, CAB)}, 20.0f, true},
        {"in the other lane, 4.5 m aside", {rig_box(4.5f, -30.0f, 0.0f, CAB)}, 20.0f, false},
        {"behind it", {rig_box(0.0f, 20.0f, 0.0f, CAB)}, 20.0f, false},
        {"80 m ahead, past the braking distance", {rig_box(0.0f, -80.0f, 0.0f, CAB)}, 20.0f, false},
        {"60 m ahead of a car that stands", {rig_box(0.0f, -60.0f, 0.0f, CAB)}, 0.0f, false},
        {"20 m ahead of a car that stands", {rig_box(0.0f, -20.0f, 0.0f, CAB)}, 0.0f, true},
        {"a truck standing across the lane, its middle 3 m aside", {rig_box(3.0f, -40.0f, 90.0f, CAB)}, 20.0f, true},
        {"a truck across the lane beyond the braking distance", {rig_box(3.0f, -85.0f, 90.0f, CAB)}, 20.0f, false},
        {"a cab turned into the lane, its middle 3.2 m aside", {rig_box(3.2f, -40.0f, 45.0f, CAB)}, 20.0f, true},
        {"a cab turned by 45 degrees, its middle 5 m aside", {rig_box(5.0f, -40.0f, 45.0f, CAB)}, 20.0f, false},
        {"a rig pulling over: the cab in the other lane, the trailer still in its lane",
         {rig_box(4.0f, -40.0f, 0.0f, CAB), rig_box(1.5f, -52.0f, 0.0f, TRAILER)},
         20.0f,
         true},
        {"a rig turning off the road: the cab beside it, the trailer across the lane",
         {rig_box(5.5f, -50.0f, -90.0f, CAB), rig_box(-3.0f, -50.0f, -90.0f, TRAILER)},
         20.0f,
         true},
        {"a double whose rear trailer alone stands in the lane",
         {rig_box(4.5f, -30.0f, 0.0f, CAB), rig_box(4.5f, -40.0f, 0.0f, TRAILER),
          rig_box(1.0f, -52.0f, 0.0f, TRAILER)},
         20.0f,
         true},
        {"a rig wholly in the other lane", {rig_box(4.5f, -40.0f, 0.0f, CAB), rig_box(4.5f, -52.0f, 0.0f, TRAILER)},
         20.0f,
         false},
        {"no rig", {}, 20.0f, false},
    };
    // The empty rig comes with a count of 0, and data() of an empty vector may be null, so the
    // count has to be respected before the pointer is read.
    for (auto& c : cases)
        EXPECT_EQ(police_rig_in_the_way(car, c.speed, c.rig.data(), unsigned(c.rig.size())), c.in_the_way) << c.what;
}

TEST_F(economy_police_test_t, the_meters_go_to_the_save_and_come_back)
{
    police->add_offence(OFFENCE_WRONG_WAY, 42.0f);
    economy_police_state_t state;
    police->get_state(&state);
    EXPECT_EQ(state.meter_count, 8u);
    EXPECT_FLOAT_EQ(state.meters[OFFENCE_WRONG_WAY], 42.0f);
    // The general meter is saved as its own value, since it cannot be worked out from the others
    // once they have drained at different rates.
    EXPECT_FLOAT_EQ(state.general_meter, 42.0f);
    EXPECT_FALSE(state.has_car);

    owner_ptr_t<police_ctrl_u> loaded;
    loaded.set(usystem->create_unit(police_ctrl_u::unit_descriptor));
    // The new unit has no economy set: restoring a state without a car has to work from the state
    // alone.
    loaded->apply_state(state);
    EXPECT_FLOAT_EQ(loaded->get_meter(OFFENCE_WRONG_WAY), 42.0f);
    EXPECT_FLOAT_EQ(loaded->get_general_meter(), 42.0f);
}
