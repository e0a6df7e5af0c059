// traffic driving tests: the fuzzy following controller, sensing and its ahead test, speed control and pitch, lights, lane-change decisions and the recovery ray, over the game controller's road items, hosted by a stand-in
#include <gtest/gtest.h>

#include <cmath>

#include "game/control/game_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/management/traffic_light_timer.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/scene/environment.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "tests/game/control/control_fixture.h"
#include "tests/game/segments/prefab_source.h"
#include "tests/game/traffic/traffic_test_host.h"
#include "game/management/item/road_item.h"

using namespace morva;

namespace {

// Steps single AI vehicles by hand and checks what each step leaves in them: obstacle, target
// speed, speed, pitch, lights and lane. The fixture builds a game controller with a traffic whose
// slots are free, and its helpers add roads, vehicles and the player's truck. Most driving tests
// repeat one cycle, sense and then control_speed with the step H: sense picks the obstacle and
// leaves a target speed, and control_speed moves the speed and body pitch towards it. Positions
// change only where a test moves them, so a distance stays fixed unless the loop itself integrates
// it.
constexpr float H = 1.0f / 30.0f;
// Every vehicle and road here runs along -z, so a smaller z is farther ahead, and +x lies to the
// right of travel.
const vec3 FORWARD(0.0f, 0.0f, -1.0f);

// The traffic is stepped directly, with no road advancing its vehicles. A test that needs a lane
// queue adds a road and links vehicles to it; the others set the vehicle's fields by hand.
class traffic_driving_test_t : public control_fixture_t {
protected:
    // The order matters: the road look must exist before a road or the traffic asks for lanes or
    // speed classes, and the traffic needs its controller before its definitions are loaded.
    void SetUp() override
    {
        control_fixture_t::SetUp();
        game = make<game_ctrl_u>();
        ASSERT_TRUE(game);
        game->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(game->resource_server);
        ASSERT_TRUE(game->resource_server->road_looks.resize(1));
        // Two lanes each way, speed category 1 (class 0).
        game->resource_server->road_looks[0].ints[2] = 2;
        game->resource_server->road_looks[0].reals[2] = 1.0f;
        game->traffic.set(unit_system_t::get_default()->create_unit(traffic_u::unit_descriptor));
        traffic = game->traffic.get();
        ASSERT_TRUE(traffic);
        host.world = game;
        traffic->controller = &host;
        traffic->load_definitions();
        // The free list holds each slot id once, and free_count must agree with it, since
        // activate_vehicle draws its slots from here.
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->free_ids[i] = i;
        traffic->free_count = TRAFFIC_SLOTS;
        // sense and follow take no time step, so the frame time has to be set here: follow turns
        // an acceleration into a change of speed for one frame, for example -130 m/s² into -4.33
        // m/s.
        traffic->frame_time = H;
    }
    // The definitions and held units are released first, so that the garbage pass can collect them
    // before the base fixture takes its own set-up down.
    void TearDown() override
    {
        for (auto& d : definitions)
            d.clear();
        held.clear();
        unit_system_t::clean_garbage();
        control_fixture_t::TearDown();
    }

    // A road item from (0, 0, z0) to (0, 0, z1), in the game's items.
    road_item_u* add_road(float z0, float z1)
    {
        // The new item goes at the end of the list, and its place there is also its item index and
        // its chain number.
        const unsigned index = game->items.count();
        EXPECT_TRUE(game->items.resize(index + 1));
        game->items.last().set(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
        auto* road = static_cast<road_item_u*>(game->items.get(index));
        road->set_item_index(index);
        // Each road gets two nodes of its own, appended to the game's nodes. Both face -z, so z1
        // should be less than z0 for the nodes to agree with the way the road runs.
        for (unsigned n = 0; n < 2; ++n) {
            const unsigned at = game->nodes.count();
            EXPECT_TRUE(game->nodes.resize(at + 1));
            game->nodes.last().set(unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor));
            game->nodes.get(at)->position = vec3(0.0f, 0.0f, n ? z1 : z0);
            game->nodes.get(at)->direction = FORWARD;
            road->nodes[n] = game->nodes.get(at);
        }
        road->length = std::fabs(z1 - z0);
        // A chain per road makes two added roads count as separate ones, not as parts of the same
        // road. The road is not yet known to the traffic: a test that links vehicles passes it to
        // add_traffic_item.
        road->chain = index;
        return road;
    }
    // An active vehicle at (0, 0, z) heading along -z, 4 m long, desired speed 20 m/s.
    traffic_vehicle_t* vehicle_at(float z, uint32_t speed_class = 1)
    {
        // Needs a free slot, and the result is not checked for null. Tests that loop give their
        // slots back with deactivate_vehicle.
        traffic_vehicle_t* v = traffic->activate_vehicle();
        v->placement.position = v->render_placement.position = vec3(0.0f, 0.0f, z);
        v->direction = FORWARD;
        // This holds the square of the length: 4 m gives 16. Two such vehicles make a squared safe
        // distance of 16 + 16 = 32.
        v->length_value = 16.0f;
        v->desired_speed = 20.0f;
        // The rate used while the braking flag is set; without the flag the speed falls at 5 m/s².
        v->braking_deceleration = 25.0f;
        v->road_speed_class = 2;
        v->definition = definition(speed_class);
        return v;
    }
    // Makes one definition per speed class on first use and shares it between vehicles. The class
    // indexes an array of three, so it must be 0, 1 or 2. The fixture owns the units, so they
    // outlast the vehicles that refer to them during a test.
    traffic_vehicle_data_u* definition(uint32_t speed_class)
    {
        owner_ptr_t<traffic_vehicle_data_u>& d = definitions[speed_class];
        if (!d) {
            d.set(unit_system_t::get_default()->create_unit(traffic_vehicle_data_u::unit_descriptor));
            d->speed_class = speed_class;
        }
        return d.get();
    }
    // Fills in the player state that sense reads. With no rotation, point 0 is 2 m ahead of the
    // truck's position and point 1 is 2 m behind it: a truck at z = -30 gives -32 and -28.
    // Indicators and player_on_road are left as they were, so a test sets those itself.
    void player_at(const placement_t& truck, float lane)
    {
        traffic->player.present = true;
        traffic->player.truck = truck;
        traffic->player.speed = 3.0f;
        const vec3 half = truck.orientation.rotate(vec3(0.0f, 0.0f, 2.0f));
        traffic->player_points[0] = truck.position - half;
        traffic->player_points[1] = truck.position + half;
        traffic->player_lanes[0] = traffic->player_lanes[1] = lane;
        traffic->player_centre_lane = lane;
    }

    game_ctrl_u* game = nullptr;
    // The traffic keeps a pointer to this host, so it is a member of the fixture and lives through
    // the whole test.
    morva_test::traffic_test_host_t host;
    // A plain pointer to the unit that game->traffic owns.
    traffic_u* traffic = nullptr;
    owner_ptr_t<traffic_vehicle_data_u> definitions[3];
};

// Checks the sets at their breakpoints first and the combined output after that, so a moved
// breakpoint shows up by itself and not just as a wrong acceleration.
TEST_F(traffic_driving_test_t, fuzzy_sets_and_the_controller_give_the_tabled_values)
{
    // Closed sets are 0 at both outer breakpoints.
    for (unsigned i = 1; i < 4; ++i) {
        // Only sets 1 to 3 are closed. Sets 0 and 4 are open at one end and are checked below with
        // values far outside the breakpoints.
        EXPECT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[i], traffic->distance_sets[i].a), 0.0f) << i;
        EXPECT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[i], traffic->distance_sets[i].d), 0.0f) << i;
        EXPECT_EQ(traffic_u::fuzzy_membership(traffic->change_sets[i], traffic->change_sets[i].a), 0.0f) << i;
        EXPECT_EQ(traffic_u::fuzzy_membership(traffic->change_sets[i], traffic->change_sets[i].d), 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[1], 0.75f), 0.5f);
    EXPECT_FLOAT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[1], 1.75f), 0.5f);
    // Open ends: the first and last sets hold far out.
    EXPECT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[0], -1e30f), 1.0f);
    EXPECT_EQ(traffic_u::fuzzy_membership(traffic->distance_sets[4], 1e30f), 1.0f);
    EXPECT_EQ(traffic_u::fuzzy_membership(traffic->change_sets[0], -1e30f), 1.0f);
    EXPECT_EQ(traffic_u::fuzzy_membership(traffic->change_sets[4], 1e30f), 1.0f);

    // x is the distance in safe distances, y its change since the last step and a the acceleration
    // in m/s². At 2.5 safe distances and no change the output is 0, which is where a follower
    // settles.
    struct case_t {
        float x, y, a;
    };
    for (const case_t& c : {case_t{1.0f, 0.0f, -130.0f}, case_t{2.5f, 0.0f, 0.0f}, case_t{5.0f, 1.0f, 250.0f},
                            case_t{40.0f, 9.0f, 250.0f}, case_t{0.0f, -2.0f, -250.0f}})
        EXPECT_NEAR(traffic->fuzzy_output(c.x, c.y), c.a, 1e-3f) << c.x << ", " << c.y;
}

TEST_F(traffic_driving_test_t, the_ahead_test_takes_points_strictly_inside_thirty_degrees_and_ties_keep_the_first)
{
    traffic_vehicle_t* r = vehicle_at(0.0f);
    // Builds a point d metres away, turned by the given angle from -z towards +x. Its height of 5
    // m must not count: at 29.9 degrees and 10 m the forward part is 8.67, and over the full 11.18
    // m that would read as 39 degrees and fall outside the cone.
    auto at = [](float degrees, float d) {
        const float a = degrees * 3.14159265f / 180.0f;
        return vec3(d * std::sin(a), 5.0f, -d * std::cos(a));
    };
    // A negative result means not ahead, so 30 degrees itself is outside on both sides.
    EXPECT_LT(traffic->ahead_test(r, at(30.0f, 10.0f)), 0.0f) << "exactly 30 degrees is not ahead";
    EXPECT_GT(traffic->ahead_test(r, at(29.9f, 10.0f)), 0.0f);
    EXPECT_LT(traffic->ahead_test(r, at(-30.0f, 10.0f)), 0.0f);
    EXPECT_LT(traffic->ahead_test(r, vec3(0.0f, 0.0f, 0.0f)), 0.0f) << "distance 0 is ignored";
    EXPECT_LT(traffic->ahead_test(r, vec3(0.0f, 0.0f, 10.0f)), 0.0f) << "behind";

    // Equal distances: the first obstacle stays.
    r->obstacle_known = false;
    // The arguments are the squared distance, the obstacle's squared length and its speed. The
    // speeds differ only to show which of the calls was kept.
    traffic->consider(r, 100.0f, 16.0f, 7.0f);
    traffic->consider(r, 100.0f, 16.0f, 9.0f);
    EXPECT_EQ(r->obstacle_speed, 7.0f);
    // 99 is less than 100, so this one replaces the first; a nearer obstacle wins whatever the
    // order of the calls.
    traffic->consider(r, 99.0f, 16.0f, 9.0f);
    EXPECT_EQ(r->obstacle_speed, 9.0f);
    EXPECT_FLOAT_EQ(r->safe_distance_sq, 32.0f) << "class 2 takes no 1.1";
    // Nearer than the obstacle and known: farther points are not ahead.
    EXPECT_LT(traffic->ahead_test(r, vec3(0.0f, 0.0f, -20.0f)), 0.0f);
}

TEST_F(traffic_driving_test_t, with_nothing_ahead_the_speed_rises_at_five_to_desired_plus_extra_and_stays)
{
    traffic_vehicle_t* r = vehicle_at(0.0f);
    r->extra_speed = 2.0f;
    // Thirty steps are one second, so 5 m/s² gives 5 m/s.
    for (int i = 0; i < 30; ++i) {
        traffic->sense(r);
        traffic->control_speed(r, H);
    }
    EXPECT_FALSE(r->obstacle_known);
    EXPECT_NEAR(r->speed, 5.0f, 1e-3f);
    EXPECT_EQ(r->target_speed, 22.0f);
    // 22 m/s takes 4.4 s, or 132 steps. The 230 steps in all go well past that, so the exact
    // comparison below also shows that the speed stops on the target without swinging around it.
    for (int i = 0; i < 200; ++i) {
        traffic->sense(r);
        traffic->control_speed(r, H);
    }
    EXPECT_EQ(r->speed, 22.0f);
    EXPECT_EQ(r->body_pitch, 0.0f) << "5 m/s² stays inside the dead band";
}

TEST_F(traffic_driving_test_t, following_crawls_behind_a_slow_vehicle_but_not_behind_a_crashed_one)
{
    road_item_u* road = add_road(0.0f, -500.0f);
    game->add_traffic_item(road);
    // Both rounds share one road. Each ends by unlinking and deactivating its two vehicles, or the
    // next round would find the old ones still in the lane's queue.
    for (const bool crashed : {false, true}) {
        traffic_vehicle_t* leader = vehicle_at(-100.0f);
        traffic_vehicle_t* r = vehicle_at(0.0f);
        traffic->link_vehicle_road(leader, road, 1);
        traffic->link_vehicle_road(r, road, 1);
        // The queue has to name the leader before sense is called, since this test is about an
        // obstacle found through the lane.
        ASSERT_EQ(r->ahead, int32_t(leader->id));
        leader->speed = 2.0f;
        leader->state = crashed ? TRAFFIC_CRASHED : TRAFFIC_DRIVING;
        r->speed = 0.0f;
        r->previous_ratio = 25.0f;
        traffic->sense(r);
        ASSERT_TRUE(r->obstacle_known);
        EXPECT_GT(r->obstacle_distance_sq, r->safe_distance_sq + 25.0f) << "beyond the near distance";
        if (crashed)
            EXPECT_LT(r->target_speed, 5.0f);
        else
            EXPECT_FLOAT_EQ(r->target_speed, 0.5f);
        traffic->unlink_vehicle(r);
        traffic->unlink_vehicle(leader);
        traffic->deactivate_vehicle(r->id);
        traffic->deactivate_vehicle(leader->id);
    }
}

// First calls follow directly with a hand-made obstacle, then runs the full cycle behind a moving
// leader for a minute.
TEST_F(traffic_driving_test_t, follow_slow_leader)
{
    traffic_vehicle_t* r = vehicle_at(0.0f);
    // At 2.5 safe distances, at the leader's speed: no change.
    r->speed = 10.0f;
    // The ratio is the root of the squared distances: 625 / 100 = 6.25, which gives 2.5. With
    // previous_ratio also 2.5 the change is 0, so the controller adds nothing and the target is
    // the present speed.
    r->obstacle_known = true;
    r->safe_distance_sq = 100.0f;
    r->obstacle_distance_sq = 625.0f;
    r->obstacle_speed = 10.0f;
    r->previous_ratio = 2.5f;
    traffic->follow(r);
    EXPECT_FLOAT_EQ(r->target_speed, 10.0f);
    EXPECT_FALSE(r->braking);
    // Exactly one safe distance, no change: -130 m/s² for a frame, braking.
    r->safe_distance_sq = 100.0f;
    // The ratio is now 1 and the change again 0, which the table answers with -130 m/s². For one
    // frame that takes 10 m/s down to 5.67.
    r->obstacle_distance_sq = 100.0f;
    r->obstacle_speed = 15.0f;
    r->previous_ratio = 1.0f;
    traffic->follow(r);
    EXPECT_NEAR(r->target_speed, 10.0f - 130.0f * H, 1e-4f);
    EXPECT_TRUE(r->braking);

    // From 60 m behind a leader at 8 m/s, starting at 20 m/s: it settles at the leader's speed.
    road_item_u* road = add_road(0.0f, -3000.0f);
    game->add_traffic_item(road);
    traffic_vehicle_t* leader = vehicle_at(-60.0f);
    traffic_vehicle_t* follower = vehicle_at(0.0f);
    traffic->link_vehicle_road(leader, road, 1);
    traffic->link_vehicle_road(follower, road, 1);
    leader->speed = 8.0f;
    follower->speed = 20.0f;
    float closest = 1e9f;
    // The leader never goes through control_speed, so it holds 8 m/s. Both positions are moved
    // after the follower has chosen its speed, and the closest gap is taken over the whole run,
    // since the follower could dip too near and then recover.
    for (int i = 0; i < 30 * 60; ++i) {
        traffic->sense(follower);
        traffic->control_speed(follower, H);
        leader->placement.position.z -= leader->speed * H;
        follower->placement.position.z -= follower->speed * H;
        closest = std::min(closest, follower->placement.position.z - leader->placement.position.z);
    }
    EXPECT_NEAR(follower->speed, 8.0f, 0.3f);
    // The gap is measured between positions, and both vehicles are 4 m long, so 4 m is where they
    // would touch.
    EXPECT_GT(closest, 4.0f) << "never into the leader";
}

TEST_F(traffic_driving_test_t, the_player_counts_in_its_lane_or_off_a_road_or_with_hazard_lights_in_any_and_its_indicator_adds_a_point)
{
    road_item_u* road = add_road(0.0f, -500.0f);
    traffic_vehicle_t* r = vehicle_at(0.0f);
    // Only the item and lane are set; the vehicle is in no queue, so the player is the one
    // obstacle there is to find.
    r->current_item = road;
    r->lane = 1;
    const placement_t truck(vec3(0.0f, 0.0f, -30.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    player_at(truck, 2.0f);
    traffic->sense(r);
    EXPECT_FALSE(r->obstacle_known) << "another lane";
    // Turning through a junction the truck is on no road: its lanes read 0 whatever its place,
    // and a car on the road behind it ran into it. Off a road it counts in every lane.
    traffic->player_on_road = false;
    // The truck's lanes still read 2 here. Being off the road is the only thing that makes it
    // count for a vehicle in lane 1.
    traffic->sense(r);
    EXPECT_TRUE(r->obstacle_known) << "in a junction";
    traffic->player_on_road = true;
    // Both indicators together are the hazard lights.
    traffic->player.left_indicator = traffic->player.right_indicator = true;
    traffic->sense(r);
    EXPECT_TRUE(r->obstacle_known) << "hazard lights";
    // The nearest: an indicator point 5 m behind the rear, a lane width beside it.
    EXPECT_FLOAT_EQ(r->obstacle_distance_sq, 23.0f * 23.0f + 4.5f * 4.5f);
    EXPECT_FLOAT_EQ(r->obstacle_speed, 3.0f);

    // The left indicator: a point 5 m behind the rear, one lane width to the left, in the lane
    // beside the truck's.
    traffic->player.right_indicator = false;
    // The truck moves to x = 4.5, so its left point falls at x = 0, in line with the vehicle. The
    // truck is in lane 2 and would not count by itself; the point counts in lane 1.
    player_at(placement_t(vec3(4.5f, 0.0f, -30.0f), truck.orientation), 2.0f);
    traffic->sense(r);
    ASSERT_TRUE(r->obstacle_known);
    const vec3 expected = vec3(4.5f - 4.5f, 0.0f, -30.0f + 2.0f + 5.0f);
    EXPECT_FLOAT_EQ(r->obstacle_distance_sq, expected.z * expected.z);
    EXPECT_FLOAT_EQ(r->safe_distance_sq, 81.0f);
}

TEST_F(traffic_driving_test_t, lights_follow_the_clock_by_id_and_the_blink_phase_hides_the_indicators)
{
    game->environment.set(unit_system_t::get_default()->create_unit(environment_u::unit_descriptor));
    ASSERT_TRUE(game->environment);
    // The clock is set on this game's environment, so the game has to be the current controller.
    ASSERT_EQ(base_ctrl_current(), game);
    struct case_t {
        uint32_t id, minutes;
        bool on;
    };
    // Times are minutes of the day, and the pairs sit on either side of each switch. Vehicle 0
    // lights up at 1141 and goes dark at 360, vehicle 149 at 1112 and 331: the higher id is 29
    // minutes earlier both times, so the vehicles do not all switch at once.
    for (const case_t& c : {case_t{0, 1140, false}, case_t{0, 1141, true}, case_t{149, 1111, false},
                            case_t{149, 1112, true}, case_t{149, 330, true}, case_t{149, 331, false},
                            case_t{0, 359, true}, case_t{0, 360, false}}) {
        game->environment->set_time_of_day(c.minutes, 0.0f);
        // The slot is used directly and its id set by hand, because the switching time depends on
        // the id and activate_vehicle would choose one itself.
        traffic_vehicle_t& v = traffic->vehicles[c.id];
        v.id = c.id;
        traffic->wheels_and_lights(&v, H);
        EXPECT_EQ((v.light_flags & TRAFFIC_LIGHT_HEAD) != 0, c.on) << c.id << " at " << c.minutes;
    }
    traffic_vehicle_t* r = vehicle_at(0.0f);
    r->inner_indicator = r->outer_indicator = true;
    r->brake_light_timer = 0.05f;
    // A crashed vehicle must blink like a driving one. A phase of 0.6 hides both indicators and
    // 0.5 still shows them.
    for (const uint32_t state : {uint32_t(TRAFFIC_DRIVING), uint32_t(TRAFFIC_CRASHED)}) {
        r->state = state;
        traffic->blink_phase = 0.6f;
        traffic->wheels_and_lights(r, H);
        EXPECT_EQ(r->light_flags & (TRAFFIC_LIGHT_INNER | TRAFFIC_LIGHT_OUTER), 0u) << state;
        traffic->blink_phase = 0.5f;
        traffic->wheels_and_lights(r, H);
        EXPECT_EQ(r->light_flags & (TRAFFIC_LIGHT_INNER | TRAFFIC_LIGHT_OUTER), TRAFFIC_LIGHT_INNER | TRAFFIC_LIGHT_OUTER);
    }
    // The brake light lasts its timer: 0.05 s is two steps.
    r->brake_light_timer = 0.05f;
    traffic->wheels_and_lights(r, H);
    traffic->wheels_and_lights(r, H);
    EXPECT_NE(r->light_flags & TRAFFIC_LIGHT_BRAKE, 0u);
    traffic->wheels_and_lights(r, H);
    EXPECT_EQ(r->light_flags & TRAFFIC_LIGHT_BRAKE, 0u);
    // Wheels turn by the distance over the radius, in degrees, kept below 360.
    r->state = TRAFFIC_DRIVING;
    r->speed = 3.0f;
    r->wheel_radius = 0.5f;
    r->wheel_angle = 350.0f;
    traffic->wheels_and_lights(r, H);
    // In one step 3 m/s covers 0.1 m; over a radius of 0.5 m that is 0.2 rad or 11.46 degrees. 350
    // + 11.46 passes 360 and wraps to 1.46.
    EXPECT_NEAR(r->wheel_angle, std::fmod(350.0f + H / 0.5f * 3.0f * 57.295776f, 360.0f), 1e-3f);
    game->environment.clear();
}

// The constants are radians: 0.122173 is 7 degrees and 0.0523599 is 3 degrees.
TEST_F(traffic_driving_test_t, hard_braking_tilts_the_body_towards_minus_three_degrees_at_seven_a_second)
{
    traffic_vehicle_t* r = vehicle_at(0.0f);
    r->speed = 25.0f;
    r->target_speed = 0.0f;
    r->braking = true;
    traffic->control_speed(r, H);
    EXPECT_NEAR(r->speed, 25.0f - 25.0f * H, 1e-4f);
    EXPECT_EQ(r->brake_light_timer, 1.0f);
    EXPECT_NEAR(r->body_pitch, -0.122173f * H, 1e-6f);
    // Three degrees at seven a second take 13 steps, so 21 in all reach the goal and stay there.
    // The speed loses 0.83 m/s a step and is still 7.5 m/s at the end, so the vehicle brakes
    // throughout.
    for (int i = 0; i < 20; ++i) {
        r->target_speed = 0.0f;
        traffic->control_speed(r, H);
    }
    EXPECT_NEAR(r->body_pitch, -0.0523599f, 1e-6f) << "stops on the goal";
    // Soft braking (5 m/s²) tilts nothing: the body goes back.
    r->speed = 20.0f;
    r->braking = false;
    // One second at 5 m/s² takes 20 down to 15 m/s, and in that time the pitch must come back to
    // exactly 0.
    for (int i = 0; i < 30; ++i) {
        r->target_speed = 0.0f;
        traffic->control_speed(r, H);
    }
    EXPECT_NEAR(r->speed, 15.0f, 1e-3f);
    EXPECT_EQ(r->body_pitch, 0.0f);
}

TEST_F(traffic_driving_test_t, a_junction_caps_the_speed_and_a_light_in_another_phase_stops_the_vehicle_at_the_curve_end)
{
    game->make_light_timers();
    traffic_light_timer_u* timer = game->light_timer(2);
    ASSERT_NE(timer, nullptr);
    traffic_vehicle_t* r = vehicle_at(0.0f);
    // One more than the timer's present state can never equal it, so the light is against the
    // vehicle whatever state the timer starts in.
    r->junction_phase = int32_t(timer->get_light_state()) + 1;
    r->junction_light.set(timer);
    r->curve_length = 100.0f;
    r->curve_parameter = 0.0f;
    r->distance_on_item = 0.0f;
    r->speed = 13.0f;
    // Drives the curve until it stands: stopped before its end.
    for (int i = 0; i < 30 * 30; ++i) {
        // sense reads the place on the curve, so both distance and parameter are brought up to
        // date after each step; otherwise the vehicle would never come nearer to the stop.
        traffic->sense(r);
        traffic->control_speed(r, H);
        EXPECT_LE(r->speed, 13.0f);
        r->distance_on_item += r->speed * H;
        r->curve_parameter = r->distance_on_item / r->curve_length;
    }
    EXPECT_LT(r->speed, 0.5f);
    EXPECT_LE(r->curve_parameter, 1.0f);
    // The lower bound rules out a vehicle that stops far too early: it must cover more than 80 of
    // the 100 m.
    EXPECT_GT(r->curve_parameter, 0.8f);
    // In its own phase it drives on, capped at 13 m/s.
    r->junction_phase = int32_t(timer->get_light_state());
    // From almost standing, 13 m/s takes about 2.6 s at 5 m/s². The desired speed is 20, so the
    // junction is what holds it at 13.
    for (int i = 0; i < 30 * 10; ++i) {
        traffic->sense(r);
        traffic->control_speed(r, H);
    }
    EXPECT_EQ(r->speed, 13.0f);
}

TEST_F(traffic_driving_test_t, a_vehicle_on_a_prefab_of_four_nodes_never_drives_faster_than_13)
{
    // A crossing of four roads with one straight curve each way.
    std::string source;
    const char* nodes[4][2] = {{"-12 0 0", "1 0 0"}, {"12 0 0", "-1 0 0"}, {"0 0 12", "0 0 -1"}, {"0 0 -12", "0 0 1"}};
    // Nodes 0 and 1 face each other, as do 2 and 3, and n ^ 1 gives the partner. Curve n starts at
    // node n and the partner's curve ends there: node 0 has curve 0 in and curve 1 out.
    for (unsigned n = 0; n < 4; ++n)
        source += std::string("node\nposition ") + nodes[n][0] + "\ndirection " + nodes[n][1] + "\nin " +
                  std::to_string(n) + "\nout " + std::to_string(n ^ 1) + "\n\n";
    // Start, end, direction and exit node of each curve. The order must match the node numbers
    // above. Each curve keeps 1.75 m to the right of its direction of travel.
    const char* curves[4][4] = {{"-12 0 1.75", "12 0 1.75", "1 0 0", "1"},
                                {"12 0 -1.75", "-12 0 -1.75", "-1 0 0", "0"},
                                {"1.75 0 12", "1.75 0 -12", "0 0 -1", "3"},
                                {"-1.75 0 -12", "-1.75 0 12", "0 0 1", "2"}};
    // The curves are straight, so one direction serves for both ends.
    for (const auto& c : curves)
        source += std::string("curve\nstart ") + c[0] + "\nend " + c[1] + "\nstart_direction " + c[2] +
                  "\nend_direction " + c[2] + "\nexits " + c[3] + "\n\n";
    const std::string bytes = morva_test::compile_prefab_source(source);
    ASSERT_FALSE(bytes.empty());
    put_file("prefab/cross4.zdd", bytes);
    ASSERT_TRUE(game->resource_server->prefabs.resize(1));
    game->resource_server->prefabs[0].prefab = obtain_prefab_desc(string("/prefab/cross4.zdd"));
    ASSERT_TRUE(game->resource_server->prefabs[0].prefab);
    owner_ptr_t<prefab_item_u> crossing;
    crossing.set(unit_system_t::get_default()->create_unit(prefab_item_u::unit_descriptor));
    ASSERT_TRUE(crossing);
    // An index into the resource server's prefabs, filled just above. The node count checks that
    // the item finds its description through it.
    crossing->definition = 0;
    ASSERT_EQ(crossing->get_node_count(), 4u);

    traffic_vehicle_t* r = vehicle_at(0.0f);
    r->current_item = crossing.get();
    r->speed = 20.0f;
    r->braking = false;
    // Slowing from 20 to 13 m/s without braking takes 1.4 s, so five seconds leave time to show
    // that the speed holds there.
    for (int i = 0; i < 30 * 5; ++i) {
        traffic->sense(r);
        traffic->control_speed(r, H);
    }
    EXPECT_EQ(r->target_speed, 13.0f);
    EXPECT_EQ(r->speed, 13.0f);
    // The vehicle's reference goes before the item it points to is released.
    r->current_item.clear();
    crossing.clear();
}

TEST_F(traffic_driving_test_t, a_random_lane_change_never_puts_speed_class_two_into_the_outermost_lane)
{
    // Three lanes each way.
    game->resource_server->road_looks[0].ints[2] = 3;
    road_item_u* road = add_road(0.0f, -2000.0f);
    game->add_traffic_item(road);
    for (const uint32_t speed_class : {2u, 1u}) {
        traffic_vehicle_t* r = vehicle_at(-500.0f, speed_class);
        traffic->link_vehicle_road(r, road, 1);
        r->current_item = road;
        r->curve_length = 2000.0f;
        int reached = 0;
        // Each call is a step whose draw was above 0.999.
        for (int i = 0; i < 6; ++i) {
            traffic->random_lane_change(r);
            // A lane change leaves a lock and a timer behind. Clearing both lets the next call
            // decide anew, so six calls are enough to go from lane 1 to lane 3.
            r->lock = false;
            r->lane_change_timer = 0.0f;
            // Lanes are signed by direction, so the absolute value tells how far out the vehicle
            // got.
            reached = std::max(reached, std::abs(r->lane));
        }
        if (speed_class == 2)
            EXPECT_LT(reached, 3);
        else
            EXPECT_EQ(reached, 3);
        // The second class starts with an empty lane, so no vehicle from the first round can stand
        // in its way.
        traffic->unlink_vehicle(r);
        traffic->deactivate_vehicle(r->id);
    }
}

TEST_F(traffic_driving_test_t, a_recovering_vehicle_senses_a_box_three_metres_ahead_with_its_ray)
{
    game->setup_physics_world();
    physics_scene_t* scene = game->physics_scene;
    ASSERT_NE(scene, nullptr);
    physics_shape_t* box = scene->create_shape();
    ASSERT_NE(box, nullptr);
    // The box is 2 m deep around z = -4, so its near face is 3 m ahead of the vehicle's position.
    // Its middle is 0.5 m up, and the vehicle is raised to the same height below.
    const placement_t at(vec3(0.0f, 0.5f, -4.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(box->make_box_world(nullptr, vec3(2.0f, 2.0f, 2.0f), &at));
    scene->set_group_collision(24, box->get_group(), true);
    traffic_vehicle_t* r = vehicle_at(0.0f);
    r->placement.position.y = 0.5f;
    r->speed = 5.0f;
    traffic->sense(r);
    EXPECT_FALSE(r->obstacle_known) << "driving: no ray";
    r->state = TRAFFIC_RECOVERING;
    traffic->sense(r);
    ASSERT_TRUE(r->obstacle_known);
    // A hit is not stored at its real distance. Distance 0 against a squared safe distance of 900,
    // or 30 m, gives a ratio of 0, the low end of the distance sets, and the obstacle counts as
    // standing still.
    EXPECT_EQ(r->obstacle_distance_sq, 0.0f);
    EXPECT_EQ(r->safe_distance_sq, 900.0f);
    EXPECT_EQ(r->obstacle_speed, 0.0f);
    // The test owns the shape and deletes it while the scene still exists.
    delete box;
}

}  // namespace

// The boxes the game controller gives of its traffic (a patrol car brakes for them): the
// vehicles whose middles lie within reach, where they drive, half their size either side.
TEST_F(traffic_driving_test_t, the_controller_gives_the_boxes_of_the_vehicles_within_reach)
{
    traffic_vehicle_t* near = vehicle_at(-10.0f);
    traffic_vehicle_t* far = vehicle_at(-300.0f);
    ASSERT_TRUE(near && far);
    near->box_size = far->box_size = vec3(1.8f, 1.5f, 4.4f);
    economy_rig_box_t boxes[ECONOMY_TRAFFIC_BOXES];
    ASSERT_EQ(game->get_traffic_boxes(vec3(0.0f, 0.0f, 0.0f), 50.0f, boxes, ECONOMY_TRAFFIC_BOXES), 1u);
    EXPECT_LT((boxes[0].centre.position - vec3(0.0f, 0.0f, -10.0f)).length(), 1e-4f);
    EXPECT_NEAR(boxes[0].half_size.x, 0.9f, 1e-5f);
    EXPECT_NEAR(boxes[0].half_size.z, 2.2f, 1e-5f);
    // Seen from z = -300 the vehicles are 290 m and 0 m away, so a reach of 400 takes in both.
    EXPECT_EQ(game->get_traffic_boxes(vec3(0.0f, 0.0f, -300.0f), 400.0f, boxes, ECONOMY_TRAFFIC_BOXES), 2u);
    // Both vehicles are within reach, but the count returned is what was written, limited by the
    // size of the array.
    EXPECT_EQ(game->get_traffic_boxes(vec3(0.0f, 0.0f, 0.0f), 400.0f, boxes, 1), 1u) << "no more than the room";
    EXPECT_EQ(game->get_traffic_boxes(vec3(0.0f, 0.0f, 0.0f), 400.0f, boxes, 0), 0u);
}
