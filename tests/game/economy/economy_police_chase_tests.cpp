// economy police chase tests: the game's police controller and its car at fixed steps on flat ground, patrolling, chasing, catching and giving up
#include <gtest/gtest.h>

#include <cmath>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/physics/physics_actor.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/economy/economy_test_ctrl.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

const unit_descriptor_t* const CAREER_CLASSES[] = {
    &economy_u::unit_descriptor,   &bank_u::unit_descriptor,    &bank_loan_u::unit_descriptor,
    &player_u::unit_descriptor,    &player_job_u::unit_descriptor, &game_log_u::unit_descriptor,
    &driver_u::unit_descriptor,    &driving_log_u::unit_descriptor, &driving_log_item_u::unit_descriptor,
    &company_u::unit_descriptor,   &contract_u::unit_descriptor,
};

placement_t at(float x, float y, float z)
{
    return placement_t(vec3(x, y, z), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace

// The sample police car on flat ground in the scene of the game controller, the world of the
// police controller's career; the player's truck is a placement the test moves.
class police_chase_test_t : public vehicle_sim_fixture_t {
protected:
    const unit_descriptor_t& world_class() const override
    {
        unit_system_t::get_default()->get_bank().register_class(economy_test_ctrl_u::unit_descriptor);
        return economy_test_ctrl_u::unit_descriptor;
    }
    economy_test_ctrl_u* career_world() const { return static_cast<economy_test_ctrl_u*>(world.get()); }

    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        ground = morva_test::make_flat_ground(scene(), 13, 400.0f);
        ASSERT_NE(ground, nullptr);
        for (const unit_descriptor_t* type : CAREER_CLASSES)
            bank->register_class(*type);
        bindery_t bindery(BINDERY_REGISTER);
        register_police_units(bindery);

        economy.set(usystem->create_unit(economy_u::unit_descriptor));
        economy->bank.set(usystem->create_unit(bank_u::unit_descriptor));
        economy->player.set(usystem->create_unit(player_u::unit_descriptor));
        economy->game_log.set(usystem->create_unit(game_log_u::unit_descriptor));
        economy->restore_links();
        economy->difficulty_level = 2;
        economy->bank->money_account = 100000;
        economy->set_world(career_world());
        ASSERT_EQ(career_world()->world_physics_scene(), scene());

        // The police controller the game reads, with the car it builds its police cars from.
        police.set(load_unit_tree(string("/unit/police/police.vkt"), &police_ctrl_u::unit_descriptor));
        ASSERT_TRUE(police && police->economy_vehicle) << messages.all();
        police->set_economy(economy.get());
    }
    void TearDown() override
    {
        police.clear();
        economy.clear();
        vehicles.clear();
        unit_system_t::clean_garbage();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_police_units(bindery);
        for (const unit_descriptor_t* type : CAREER_CLASSES)
            bank->unregister_class(*type);
        delete ground;
        vehicle_sim_fixture_t::TearDown();
    }

    // Frames of 1/60 s: the police step, then one fixed step of the scene.
    void frames(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            police->update(1.0f / 60.0f);
            steps(1);
        }
    }
    physics_vehicle_police_u* car() const
    {
        police_vehicle_u* vehicle = police->get_police_vehicle();
        return vehicle ? vehicle->get_car() : nullptr;
    }
    // Spawns the car at the origin, facing -z, in the state, and lets it settle.
    void spawn(uint32_t state)
    {
        ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 0.0f), state)) << messages.all();
        car()->put_on_ground();
    }

    physics_shape_t* ground = nullptr;
    owner_ptr_t<economy_u> economy;
    owner_ptr_t<police_ctrl_u> police;
};

TEST_F(police_chase_test_t, a_car_spawns_far_away_chases_a_fleeing_player_and_fines_it_when_it_catches_up)
{
    police->add_offence(OFFENCE_SPEEDING, 80.0f);  // fined 80 % of 5,000 (less what drains)
    career_world()->has_road = true;
    career_world()->road.is_road = true;
    career_world()->road_joined = true;
    career_world()->road.lanes[0] = career_world()->road.lanes[1] = at(0.0f, 1.5f, 0.0f);
    career_world()->truck = at(0.0f, 0.0f, -299.0f);
    police->update(0.0f);
    EXPECT_EQ(car(), nullptr) << "closer than 300 m";
    career_world()->truck = at(0.0f, 0.0f, -300.0f);
    police->update(0.0f);
    ASSERT_NE(car(), nullptr) << messages.all();
    EXPECT_EQ(police->get_police_vehicle()->state, uint32_t(POLICE_PATROL));
    car()->put_on_ground();

    // The player is seen close by and drives off: alerted; beyond 30 m, the chase.
    career_world()->truck = at(0.0f, 0.0f, -20.0f);
    frames(2);
    career_world()->truck = at(0.0f, 0.0f, -22.0f);
    frames(2);
    EXPECT_TRUE(police->get_police_vehicle()->alerted);
    EXPECT_EQ(police->get_police_vehicle()->state, uint32_t(POLICE_PATROL)) << "still within 30 m";
    career_world()->truck = at(0.0f, 0.0f, -60.0f);
    frames(3);
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(police->get_police_vehicle()->state, uint32_t(POLICE_CHASE));

    // The car drives up to the truck; within 25 m it stops the chase and fines.
    float closest = 1e9f;
    for (unsigned i = 0; i < 60 * 30 && car(); ++i) {
        frames(1);
        if (car())
            closest = std::fmin(closest, (car()->get_placement().position - career_world()->truck.position).length());
    }
    ASSERT_EQ(car(), nullptr) << "never caught up; closest " << closest;
    EXPECT_TRUE(police->is_fine_pending());
    EXPECT_GT(police->get_fine_amount(), 0u);
    EXPECT_EQ(police->get_fine_amount() % 100, 0u);
    ASSERT_EQ(career_world()->box_texts.size(), 1u);
    career_world()->box_state = 2;  // the player closes the box
    frames(1);
    EXPECT_FALSE(police->is_fine_pending());
    EXPECT_LT(economy->bank->money_account, 100000u);
}

TEST_F(police_chase_test_t, a_car_held_for_5_seconds_backs_up_for_2_and_a_turned_over_or_distant_car_is_removed)
{
    career_world()->truck = at(0.0f, 0.0f, -100.0f);
    spawn(POLICE_CHASE);
    frames(30);
    ASSERT_NE(car(), nullptr);
    car()->set_parking_brake(1.0f);  // held where it stands
    car()->set_gear(1);
    bool reversed = false;
    for (unsigned i = 0; i < 60 * 8 && !reversed; ++i) {
        frames(1);
        reversed = car()->get_gear() < 0;
    }
    ASSERT_TRUE(reversed) << "stuck time " << police->get_police_vehicle()->stuck_time;
    EXPECT_FLOAT_EQ(police->get_police_vehicle()->stuck_time, 0.0f);
    // Whatever held it lets go: it backs away from where it stood, then drives on.
    car()->set_parking_brake(0.0f);
    const placement_t held = car()->get_placement();
    const vec3 forward = normal_rotate(vec3(0.0f, 0.0f, -1.0f), held.orientation);
    frames(60 * 2 - 5);
    EXPECT_LT((car()->get_placement().position - held.position).dot(forward), -1.0f) << "it backed up";
    frames(10);
    EXPECT_EQ(car()->get_gear(), 1) << "after 2 s it drives on";

    // On its side: removed.
    const float half = 0.5f * 3.14159265f * 0.5f;
    car()->set_placement(placement_t(car()->get_placement().position + vec3(0.0f, 2.0f, 0.0f),
                                     quat_t(std::cos(half), 0.0f, 0.0f, std::sin(half))));
    police->update(1.0f / 60.0f);
    EXPECT_EQ(car(), nullptr);

    // 1,000 m away: removed.
    spawn(POLICE_PATROL);
    career_world()->truck = at(0.0f, 0.0f, -1001.0f);
    frames(2);
    EXPECT_EQ(car(), nullptr);
    EXPECT_FALSE(police->is_fine_pending()) << "giving up fines nobody";
}
TEST_F(police_chase_test_t, the_car_catches_a_truck_that_drives_away_at_the_sample_trucks_top_speed)
{
    // The sample truck tops out at 82 km/h; the truck flees from 60 m ahead, along the
    // ground's length, and the police car must come within 25 m of it before it is 1,000 m
    // away.
    const float truck_speed = 82.0f / 3.6f;
    police->add_offence(OFFENCE_SPEEDING, 80.0f);
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 380.0f), POLICE_CHASE)) << messages.all();
    car()->put_on_ground();
    float truck_z = 320.0f;
    float top_speed = 0.0f, travelled = 0.0f;
    for (unsigned i = 0; i < 60 * 60 && car(); ++i) {
        truck_z -= truck_speed / 60.0f;
        career_world()->truck = at(0.0f, 0.0f, truck_z);
        const float z = car()->get_placement().position.z;
        frames(1);
        if (car()) {
            top_speed = std::fmax(top_speed, car()->get_speed_kmh());
            travelled += z - car()->get_placement().position.z;
        }
    }
    EXPECT_EQ(car(), nullptr) << "never caught up; the car's top speed " << top_speed << " km/h, "
                              << travelled << " m driven";
    EXPECT_TRUE(police->is_fine_pending()) << messages.all();
}
TEST_F(police_chase_test_t, a_chasing_car_turns_towards_the_truck_on_either_side_and_catches_it)
{
    // The car stands at the origin facing -z; the truck waits 50 m to its right (+x) or left.
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0.0f ? "truck on the right" : "truck on the left");
        police->add_offence(OFFENCE_SPEEDING, 80.0f);
        career_world()->truck = at(50.0f * side, 0.0f, 0.0f);
        spawn(POLICE_CHASE);
        frames(60 * 3);
        ASSERT_NE(car(), nullptr);
        EXPECT_GT(car()->get_placement().position.x * side, 2.0f) << "it drove off to the other side";
        for (unsigned i = 0; i < 60 * 30 && car(); ++i)
            frames(1);
        EXPECT_EQ(car(), nullptr) << "never caught up";
        EXPECT_TRUE(police->is_fine_pending());
        career_world()->box_state = 2;  // the player closes the box
        frames(1);
        ASSERT_FALSE(police->is_fine_pending());
        career_world()->box_state = 0;
    }
}

TEST_F(police_chase_test_t, a_car_that_passed_a_standing_truck_at_full_speed_turns_round_on_the_road_and_fines)
{
    // A road along z: the truck stands in one lane (x 4.5), the patrol car comes along the
    // other (x 0) from 430 m away at full throttle, passes the truck and chases it.
    police->add_offence(OFFENCE_SPEEDING, 80.0f);
    career_world()->truck = at(4.5f, 0.0f, -50.0f);
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 380.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    float passing_speed = 0.0f, widest = 0.0f;
    bool chased = false;
    for (unsigned i = 0; i < 60 * 90 && car(); ++i) {
        frames(1);
        if (!car())
            break;
        if (!chased && police->get_police_vehicle()->state == POLICE_CHASE) {
            chased = true;
            passing_speed = car()->get_speed_kmh();
        }
        if (chased)
            widest = std::fmax(widest, std::fabs(car()->get_placement().position.x - 2.25f));
    }
    EXPECT_TRUE(chased);
    EXPECT_GT(passing_speed, 90.0f) << "it came at full speed";
    EXPECT_EQ(car(), nullptr) << "never caught up";
    EXPECT_TRUE(police->is_fine_pending());
    // Two lanes of 4.5 m and a few metres of shoulder: the turn stays near the road.
    EXPECT_LT(widest, 12.0f) << "it swept that far from the road's middle while turning";
}

TEST_F(police_chase_test_t, a_patrol_car_held_still_for_5_seconds_leaves_so_that_another_can_come)
{
    // A patrol car that drove into a yard or against a rail would otherwise stand there for
    // as long as the player stays within 1,000 m, and no other police car could come.
    career_world()->truck = at(0.0f, 0.0f, -300.0f);
    spawn(POLICE_PATROL);
    frames(30);
    ASSERT_NE(car(), nullptr);
    car()->set_parking_brake(1.0f);
    frames(60 * 4);
    ASSERT_NE(car(), nullptr) << "held for 4 s: it still patrols";
    frames(60 * 2);
    EXPECT_EQ(car(), nullptr) << "held for 6 s";
    EXPECT_NE(messages.all().find("[police] The police car stood still for 5 s and leaves."), std::string::npos)
        << messages.all();
    EXPECT_FALSE(police->is_fine_pending());
}

TEST_F(police_chase_test_t, a_patrol_car_whose_side_came_over_its_roads_centre_line_leaves)
{
    // Driving straight on along a curving road, a patrol car comes over the centre line,
    // where it would meet the player's truck head on: once its left side is over, it leaves.
    career_world()->truck = at(0.0f, 0.0f, -300.0f);
    spawn(POLICE_PATROL);
    frames(30);
    ASSERT_NE(car(), nullptr) << "in its lane it patrols";
    // The side asked about: 1.25 m to the car's left (-x of the car, whose front is -z).
    const placement_t car_at = car()->get_placement();
    const vec3 asked = career_world()->lanes_asked_at.position;
    const vec3 left = car_at.position + car_at.orientation.rotate(vec3(-1.25f, 0.0f, 0.0f));
    EXPECT_LT((asked - left).length(), 0.05f) << asked.x << " " << asked.z << " against " << left.x << " " << left.z;
    career_world()->against_lanes = true;
    frames(1);
    EXPECT_EQ(car(), nullptr);
    EXPECT_EQ(messages.count_of("came over its road's centre line and leaves"), 1u) << messages.all();
    EXPECT_FALSE(police->is_fine_pending());
}

TEST_F(police_chase_test_t, a_patrol_car_stops_short_of_a_standing_truck_but_a_truck_driven_into_one_hit_it)
{
    // A road along z: the player's truck stands in the lane facing -z; a patrol car comes
    // along the same lane from 350 m behind it at full throttle. It brakes and stands short
    // of the truck, which it never touches, charges nothing, and leaves after 5 s.
    physics_vehicle_4wheel_u* truck = make_vehicle(samples.truck());
    ASSERT_NE(truck, nullptr) << messages.all();
    ASSERT_EQ(truck->body_group, 1u) << "the player's truck's group";
    truck->set_placement(at(0.0f, 3.0f, -50.0f));
    truck->put_on_ground();
    steps(60);
    const vec3 stood = truck->get_placement().position;
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 300.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    float closest = 1e9f, charged = 0.0f;
    for (unsigned i = 0; i < 60 * 40 && car(); ++i) {
        career_world()->truck = truck->get_placement();
        frames(1);
        charged = std::fmax(charged, police->get_meter(OFFENCE_POLICE_CRASH));
        if (car())
            closest = std::fmin(closest, (car()->get_placement().position - truck->get_placement().position).length());
    }
    EXPECT_LT((truck->get_placement().position - stood).length(), 0.05f) << "closest " << closest;
    EXPECT_GT(closest, 5.0f) << "the car's middle came that near the truck's";
    EXPECT_LT(closest, 40.0f) << "the car never came up to the truck";
    EXPECT_EQ(car(), nullptr) << "the car stands on behind the truck";
    EXPECT_GT(messages.count_of("stood still for 5 s and leaves"), 0u) << messages.all();
    EXPECT_EQ(charged, 0.0f) << "the standing truck was charged with hitting the police car";
    EXPECT_FALSE(police->is_fine_pending()) << messages.all();

    // The truck, rolling at 8 m/s, drives into the back of a standing police car.
    truck->set_placement(at(0.0f, 3.0f, -100.0f));
    truck->put_on_ground();
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, -140.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    steps(30);
    const vec3 ahead = truck->body->get_orientation().rotate(vec3(0.0f, 0.0f, -8.0f));
    truck->body->set_linear_velocity(ahead);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        truck->wheel_actors[i]->set_linear_velocity(ahead);
        truck->wheel_spin[i] = 8.0f / truck->definition->wheel_radius;
    }
    for (unsigned i = 0; i < 60 * 8 && police->get_meter(OFFENCE_POLICE_CRASH) == 0.0f; ++i)
        steps(1);
    EXPECT_FLOAT_EQ(police->get_meter(OFFENCE_POLICE_CRASH), 100.0f) << "the truck drove into the police car";
}

// A truck standing across the patrol car's lane, its middle 3 m right of the car's line (in
// the next lane, its front reaching 0.4 m over the line): a patrol car coming along the lane
// from 350 m behind it at full throttle brakes and stands short of it, never touching it.
// Only the truck's middle counted before, and the car drove into its side.
TEST_F(police_chase_test_t, a_patrol_car_stops_short_of_a_truck_standing_across_its_lane)
{
    physics_vehicle_4wheel_u* truck = make_vehicle(samples.truck());
    ASSERT_NE(truck, nullptr) << messages.all();
    quat_t across;
    across.set(ypr_t(90.0f, 0.0f, 0.0f));
    truck->set_placement(placement_t(vec3(3.0f, 3.0f, -50.0f), across));
    truck->put_on_ground();
    steps(60);
    const vec3 stood = truck->get_placement().position;
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 300.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    float nearest_front = 1e9f;
    for (unsigned i = 0; i < 60 * 40 && car(); ++i) {
        career_world()->truck = truck->get_placement();
        frames(1);
        if (car())
            nearest_front = std::fmin(nearest_front, car()->get_placement().position.z - stood.z);
    }
    EXPECT_LT((truck->get_placement().position - stood).length(), 0.05f) << "the car's middle came within "
                                                                          << nearest_front << " m of the truck's";
    // The truck's side lies 1.25 m from its middle, the car's front 2.3 m from its middle.
    EXPECT_GT(nearest_front, 1.25f + 2.3f + 1.0f);
    EXPECT_LT(nearest_front, 45.0f) << "the car never came up to the truck";
    EXPECT_EQ(police->get_meter(OFFENCE_POLICE_CRASH), 0.0f);
}

// An AI car driving along the patrol car's lane at 36 km/h, 150 m ahead of it: the patrol
// car, at full throttle, catches it up, brakes and follows it, never reaching it. It braked
// only for the player's rig before, ran into the back of slower traffic at over 100 km/h
// and was thrown over the centre line into the oncoming lane.
TEST_F(police_chase_test_t, a_patrol_car_catches_up_slower_traffic_in_its_lane_and_follows_it)
{
    career_world()->has_truck = true;
    career_world()->truck = at(0.0f, 3.0f, 390.0f);  // behind the patrol car, out of its way
    economy_rig_box_t ai_car;
    ai_car.centre = at(0.0f, 1.0f, 150.0f);
    ai_car.half_size = vec3(0.9f, 0.75f, 2.2f);
    career_world()->traffic_boxes = {ai_car};
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 300.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    constexpr float AI_SPEED = 10.0f;  // m/s, along -z
    // The patrol car's front lies 2.3 m ahead of its middle.
    float nearest_gap = 1e9f, top_kmh = 0.0f;
    for (unsigned i = 0; i < 60 * 30 && car(); ++i) {
        frames(1);
        career_world()->traffic_boxes[0].centre.position.z -= AI_SPEED / 60.0f;
        if (!car())
            break;
        const float ai_rear = career_world()->traffic_boxes[0].centre.position.z + ai_car.half_size.z;
        nearest_gap = std::fmin(nearest_gap, car()->get_placement().position.z - 2.3f - ai_rear);
        top_kmh = std::fmax(top_kmh, car()->get_speed_kmh());
    }
    ASSERT_NE(car(), nullptr) << messages.all();
    EXPECT_GT(top_kmh, 60.0f) << "the patrol car never sped up to catch the AI car";
    EXPECT_GT(nearest_gap, 2.0f) << "the patrol car ran into the AI car";
    EXPECT_LT(nearest_gap, 40.0f) << "the patrol car never came up to the AI car";
    EXPECT_NEAR(car()->get_speed_kmh(), AI_SPEED * 3.6f, 12.0f) << "it follows at about the AI car's speed";
}

// The game controller's rig: the boxes of the body shapes of the actor's truck, where the
// truck stands, turned with it (the sample truck has one, 2.5 m wide, 2.8 m high and 6.8 m
// long, its middle 2.5 m above the truck's reference point).
TEST_F(police_chase_test_t, the_rig_of_the_game_controller_is_the_box_of_its_actors_truck)
{
    quat_t turned;
    turned.set(ypr_t(30.0f, 0.0f, 0.0f));
    const placement_t where(vec3(40.0f, 3.0f, -20.0f), turned);
    game_actor_u* player = make_actor(where);
    ASSERT_NE(player, nullptr) << messages.all();
    physics_vehicle_4wheel_u* truck = player->live_truck();
    ASSERT_NE(truck, nullptr);
    economy_rig_box_t boxes[ECONOMY_RIG_BOXES];
    const unsigned count = career_world()->game_ctrl_u::get_rig_boxes(boxes, ECONOMY_RIG_BOXES);
    ASSERT_EQ(count, 1u);
    const placement_t now = truck->get_placement();
    const vec3 middle = now.position + now.orientation.rotate(vec3(0.0f, 2.5f, 0.0f));
    EXPECT_LT((boxes[0].centre.position - middle).length(), 0.01f);
    EXPECT_NEAR(std::fabs(boxes[0].centre.orientation.dot(now.orientation)), 1.0f, 1e-4f);
    EXPECT_NEAR(boxes[0].half_size.x, 1.25f, 1e-4f);
    EXPECT_NEAR(boxes[0].half_size.y, 1.4f, 1e-4f);
    EXPECT_NEAR(boxes[0].half_size.z, 3.4f, 1e-4f);
    EXPECT_EQ(career_world()->game_ctrl_u::get_rig_boxes(boxes, 0), 0u) << "no room, no box";
}

// The player's engine off (a career just begun, the truck left standing at its garage): the
// vehicles' air supply follows the player's ignition, so the patrol car's gauge reads no
// air. Its brakes work all the same: coming along the lane from 350 m behind the standing
// truck at full throttle, it stands short of it and never touches it (it had no brakes
// but the engine's and ran into the truck).
TEST_F(police_chase_test_t, a_patrol_car_brakes_for_the_truck_while_the_players_engine_is_off)
{
    physics_vehicle_4wheel_u* truck = make_vehicle(samples.truck());
    ASSERT_NE(truck, nullptr) << messages.all();
    truck->set_placement(at(0.0f, 3.0f, -50.0f));
    truck->put_on_ground();
    steps(60);
    const vec3 stood = truck->get_placement().position;
    actor->ignition_on = false;
    ASSERT_TRUE(police->spawn_police_car(at(0.0f, 1.5f, 300.0f), POLICE_PATROL)) << messages.all();
    car()->put_on_ground();
    float closest = 1e9f, air = 0.0f;
    for (unsigned i = 0; i < 60 * 40 && car(); ++i) {
        career_world()->truck = truck->get_placement();
        frames(1);
        if (car()) {
            closest = std::fmin(closest, (car()->get_placement().position - stood).length());
            air = std::fmax(air, car()->air_psi);
        }
    }
    EXPECT_EQ(air, 0.0f) << "the car's air gauge follows the player's ignition";
    EXPECT_LT((truck->get_placement().position - stood).length(), 0.05f) << "closest " << closest;
    EXPECT_GT(closest, 5.0f) << "the car's middle came that near the truck's";
    EXPECT_EQ(police->get_meter(OFFENCE_POLICE_CRASH), 0.0f);
}
