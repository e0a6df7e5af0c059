// traffic crash tests: AI vehicles crashing on contact in the game controller's physics scene, the offence told to the traffic's host, their physics wheels and friction, and the recovery back to the lane
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "tests/game/actors/actor_fixture.h"
#include "tests/game/traffic/traffic_samples.h"
#include "tests/game/traffic/traffic_test_host.h"
#include "tests/game/vehicle/trailer_samples.h"

using namespace morva;

namespace {

const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);
// Seconds handed to crashed_step where a test calls it directly. Tests that go through update()
// pass step_length * 1.01 instead, a little over one step, so that rounding cannot leave the
// update short of a fixed step.
constexpr float H = 1.0f / 30.0f;

// A turn about the y axis. spawn() derives the direction from the same quaternion, so the tests do
// not depend on which way a positive angle turns.
quat_t yaw(float degrees)
{
    quat_t q;
    q.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f);
    return q;
}

// The player's actor in the game controller on flat ground, and a traffic in that world with the
// sample truck as its AI vehicle, hosted by a stand-in that sees the actor's truck and keeps the
// offences.
class traffic_crash_test_t : public actor_fixture_t {
protected:
    void SetUp() override
    {
        actor_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked for here before the world and the truck are used.
        if (HasFatalFailure())
            return;
        // True only if this fixture did the registering: with the class already known the && stops
        // before register_class, and TearDown then leaves the class registered for whoever added
        // it.
        registered = !usystem->find_unit_type(string("traffic")) &&
                     usystem->get_bank().register_class(traffic_u::unit_descriptor);
        trailer_definition = morva_test::load_sample_trailer(usystem, &trailers, messages.all());
        ASSERT_TRUE(trailer_definition);
        definition.set(morva_test::make_sample_ai_truck(usystem, samples.truck()));
        ASSERT_TRUE(definition);
        definition->speed = 20.0f;
        // The world owns the traffic. One it already has is used as it is, otherwise a new one is
        // handed to it; the member is a borrowed pointer in both cases.
        traffic = game_world()->traffic.get();
        if (!traffic) {
            game_world()->traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
            traffic = game_world()->traffic.get();
        }
        ASSERT_TRUE(traffic);
        // The host must be filled in before the first update, which reads the player from it. The
        // traffic gets only its address, so the host has to outlive the traffic's use of it.
        host.world = game_world();
        host.truck = truck();
        traffic->controller = &host;
        morva_test::free_traffic_slots(traffic, definition.get());
    }
    void TearDown() override
    {
        // The traffic goes first, as its vehicles use the definitions released below. The world is
        // checked because gtest runs TearDown even after a fatal failure in SetUp.
        if (game_world())
            game_world()->traffic.clear();
        // The shape is deleted before the actor it was made on, and both before the base TearDown.
        // In tests that throw no box both are null, which delete accepts.
        delete box;
        delete box_actor;
        definition.clear();
        trailers.clear();
        // Units still waiting for collection are destroyed while their class is registered;
        // unregistering comes after this.
        unit_system_t::clean_garbage();
        if (registered)
            usystem->get_bank().unregister_class(traffic_u::unit_descriptor);
        actor_fixture_t::TearDown();
    }
    // A driving AI vehicle standing at the position, heading -z, its body there.
    traffic_vehicle_t* spawn(const vec3& at, float speed = 0.0f, const quat_t& orientation = IDENTITY)
    {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        EXPECT_NE(r, nullptr) << messages.all();
        if (!r)
            return nullptr;
        // All three placements get the same value, so nothing in the record still points to where
        // the spawn had put the vehicle.
        r->placement = r->render_placement = r->previous_placement = placement_t(at, orientation);
        r->direction = orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
        // With the three speeds equal, the vehicle has nothing to speed up or slow down to.
        r->speed = r->target_speed = r->desired_speed = speed;
        // The physics body does not follow the record by itself, so it is moved separately.
        r->body_actor->set_world_placement(r->placement);
        return r;
    }
    // A 1 m box of group 1 (the player's truck's group) flying at the velocity from the point.
    void throw_box(const vec3& from, const vec3& velocity)
    {
        // The members keep the box for TearDown to delete. A second call in one test would
        // overwrite them, so a test throws one box at most.
        box_actor = scene()->create_dynamic_actor();
        box = scene()->create_shape();
        ASSERT_TRUE(box_actor && box);
        // Mass and shape sizes are in the scene's units, hence the inverse scale, while the
        // position and velocity below are passed in world units.
        box_actor->body_set_mass_box(100.0f, vec3(1.0f, 1.0f, 1.0f) * scene()->get_inverse_scale());
        ASSERT_TRUE(box->make_box(box_actor, vec3(1.0f, 1.0f, 1.0f) * scene()->get_inverse_scale(), nullptr));
        box->set_group(1);
        box_actor->set_world_position(from);
        box_actor->set_linear_velocity(velocity);
    }
    vec3 body_velocity(physics_actor_dynamic_t* actor) const
    {
        // The getter answers in the scene's units although set_linear_velocity takes world units.
        // Scaled here, a velocity set as (3, 0, -4) reads back as the same numbers.
        return actor->body_get_linear_velocity() * scene()->get_scale();
    }
    unsigned wheel_actors(const traffic_vehicle_t* r) const
    {
        // 0 means the wheels are not built yet or have been removed again, 4 that the crashed
        // vehicle stands on its physics wheels.
        unsigned n = 0;
        for (physics_actor_dynamic_t* wheel : r->wheel_actors)
            n += wheel != nullptr;
        return n;
    }
    bool listed(uint32_t id) const
    {
        for (uint32_t w : traffic->watch_list)
            if (w == id)
                return true;
        return false;
    }
    // A traffic trailer of the sample trailer hitched behind the vehicle, as a spawn makes it.
    void tow(traffic_vehicle_t* r)
    {
        ASSERT_TRUE(morva_test::make_traffic_trailer(usystem, scene(), trailer_definition, r)) << messages.all();
        traffic->place_trailer(r);
        ASSERT_TRUE(r->trailer->is_attached());
    }
    // A running total, so an unchanged value after another contact shows that no further offence
    // was reported.
    float offence() const { return host.offence_total(0); }

    bool registered = false;
    owner_ptr_t<vehicle_storage_u> trailers;
    // Borrowed: the storage in trailers keeps the definition alive, so it must not be used once
    // trailers is cleared.
    trailer_vehicle_data_u* trailer_definition = nullptr;
    owner_ptr_t<traffic_vehicle_data_u> definition;
    morva_test::traffic_test_host_t host;
    traffic_u* traffic = nullptr;
    physics_actor_dynamic_t* box_actor = nullptr;
    physics_shape_t* box = nullptr;
};

TEST_F(traffic_crash_test_t, a_box_of_the_players_group_crashes_a_driving_car_once_with_one_offence)
{
    traffic_vehicle_t* r = spawn(vec3(40.0f, 1.5f, 0.0f), 12.0f);
    ASSERT_TRUE(r);
    throw_box(vec3(40.0f, 1.5f, 8.0f), vec3(0.0f, 0.0f, -15.0f));
    // The body is put back at the record's placement before each step, so the box, starting 8 m
    // behind at 15 m/s, meets a standing target. The limit of 60 steps ends the loop if no contact
    // comes.
    for (int i = 0; i < 60 && r->state != TRAFFIC_CRASHED; ++i) {
        r->body_actor->set_world_placement(r->placement);
        steps(1);
    }
    ASSERT_EQ(r->state, uint32_t(TRAFFIC_CRASHED));
    EXPECT_EQ(offence(), 20.0f);
    EXPECT_TRUE(listed(r->id));
    EXPECT_TRUE(r->inner_indicator && r->outer_indicator);
    EXPECT_EQ(r->speed, 0.0f);
    EXPECT_EQ(r->target_speed, 0.0f);
    for (physics_shape_t* shape : r->shapes)
        EXPECT_EQ(shape->get_group(), 7u);
    // The contact is reported while the scene is stepping, so the crash only changes the record
    // and the groups; building the wheel actors waits for the traffic's own step.
    EXPECT_EQ(wheel_actors(r), 0u) << "not inside the physics step";

    // The next fixed step builds the four wheels, once; the body slows by 1 % a step.
    traffic->update(traffic->step_length * 1.01f);
    EXPECT_EQ(wheel_actors(r), 4u);
    physics_actor_dynamic_t* first = r->wheel_actors[0];
    r->body_actor->set_linear_velocity(vec3(3.0f, 0.0f, -4.0f));
    // A long wait keeps crashed_step from trying the recovery, so only the slowing is seen: 3
    // becomes 2.97 and -4 becomes -3.96.
    r->recovery_timer = 100.0f;
    traffic->crashed_step(r, H);
    const vec3 v = body_velocity(r->body_actor);
    EXPECT_NEAR(v.x, 3.0f * 0.99f, 1e-4f);
    EXPECT_NEAR(v.z, -4.0f * 0.99f, 1e-4f);
    // The same actor as before the second step: wheels that exist are kept, not built anew.
    EXPECT_EQ(r->wheel_actors[0], first);
    morva_test::expect_near_vec(body_velocity(r->wheel_actors[2]), v, 1e-4f);

    // Touched again: no second offence, a new wait of 0 to 5 s.
    r->recovery_timer = 100.0f;
    traffic->on_contact(box, r->shapes[0]);
    EXPECT_EQ(offence(), 20.0f);
    // The timer was set to 100 just before, so a value under 5 can only come from a new draw.
    EXPECT_GE(r->recovery_timer, 0.0f);
    EXPECT_LT(r->recovery_timer, 5.0f);
}

TEST_F(traffic_crash_test_t, the_player_is_what_the_host_shows_its_truck_indicators_trailer_and_lanes)
{
    host.left = true;
    host.lane = 1.5f;
    host.has_trailer = true;
    host.trailer_body = placement_t(vec3(3.0f, 0.0f, 10.0f), IDENTITY);
    host.trailer_centre = placement_t(vec3(3.0f, 0.0f, 12.0f), IDENTITY);
    traffic->update(traffic->step_length * 1.01f);
    EXPECT_TRUE(traffic->player.present);
    morva_test::expect_near_vec(traffic->player.truck.position, truck()->get_placement().position, 1e-4f);
    EXPECT_TRUE(traffic->player.left_indicator);
    EXPECT_FALSE(traffic->player.right_indicator);
    EXPECT_TRUE(traffic->player.has_trailer);
    EXPECT_EQ(traffic->player_centre_lane, 1.5f);
    for (float lane : traffic->player_lanes)
        EXPECT_EQ(lane, 1.5f);
    morva_test::expect_near_vec(traffic->player_points[2], vec3(3.0f, 0.0f, 10.0f), 0.0f);
    morva_test::expect_near_vec(traffic->player_points[3], vec3(3.0f, 0.0f, 12.0f), 0.0f);

    // Without a truck there is no player, and its lanes are out of reach.
    host.truck = nullptr;
    traffic->update(traffic->step_length * 1.01f);
    EXPECT_FALSE(traffic->player.present);
    EXPECT_EQ(traffic->player_centre_lane, -10.0f);
    for (float lane : traffic->player_lanes)
        EXPECT_EQ(lane, -10.0f);
}

TEST_F(traffic_crash_test_t, two_ai_cars_touching_both_crash_without_offence_also_after_they_slept)
{
    for (const bool slept : {false, true}) {
        // The cars stand 0.5 m apart, so their bodies overlap from the start. The second round
        // takes place 40 m away from the first.
        traffic_vehicle_t* a = spawn(vec3(40.0f, 1.5f, slept ? 40.0f : 0.0f));
        traffic_vehicle_t* b = spawn(vec3(40.5f, 1.5f, slept ? 40.0f : 0.0f));
        ASSERT_TRUE(a && b);
        if (slept) {
            // Two sleeping bodies normally raise no contact in a physics engine, so this round
            // passes only if the update or the step gets them going again.
            a->body_actor->set_sleeping(true);
            b->body_actor->set_sleeping(true);
        }
        for (int i = 0; i < 10 && (a->state != TRAFFIC_CRASHED || b->state != TRAFFIC_CRASHED); ++i) {
            traffic->update(traffic->step_length * 1.01f);
            steps(1);
        }
        EXPECT_EQ(a->state, uint32_t(TRAFFIC_CRASHED)) << slept;
        EXPECT_EQ(b->state, uint32_t(TRAFFIC_CRASHED)) << slept;
        EXPECT_EQ(offence(), 0.0f);
        traffic->deactivate_vehicle(a->id);
        traffic->deactivate_vehicle(b->id);
    }
}

TEST_F(traffic_crash_test_t, the_crash_speed_is_capped_at_ten_along_the_direction)
{
    struct case_t {
        float speed, expected;
    };
    // One case on each side of the cap: 25 is cut to 10, 4 stays 4. The turn by 90 degrees makes a
    // velocity along a fixed -z fail.
    for (const case_t& c : {case_t{25.0f, 10.0f}, case_t{4.0f, 4.0f}}) {
        traffic_vehicle_t* r = spawn(vec3(60.0f, 3.0f, 0.0f), c.speed, yaw(90.0f));
        ASSERT_TRUE(r);
        traffic->crash(r);
        morva_test::expect_near_vec(body_velocity(r->body_actor), r->direction * c.expected, 1e-4f);
        traffic->deactivate_vehicle(r->id);
    }
}

TEST_F(traffic_crash_test_t, a_wheel_sliding_is_held_by_a_force_that_saturates)
{
    // The step count belongs to the whole scene, so it is remembered, held at 60 while the forces
    // are checked, and put back at the end.
    const uint32_t rate = scene()->get_step_count();
    scene()->set_step_count(60);
    physics_actor_dynamic_t* wheel = scene()->create_dynamic_actor();
    ASSERT_NE(wheel, nullptr);
    wheel->body_set_mass_sphere(10.0f, 0.5f * scene()->get_inverse_scale());
    wheel->set_world_position(vec3(80.0f, 5.0f, 0.0f));
    wheel->set_linear_velocity(vec3(1.0f, 0.0f, 1.0f));
    wheel->body_set_angular_velocity(vec3(2.0f, 0.0f, 0.0f));
    // Starting from no force, and with no step run in between, the force read below is just what
    // wheel_friction added.
    wheel->body_set_force(vec3(0.0f, 0.0f, 0.0f));
    traffic->wheel_friction(wheel);
    // Both parts oppose the sliding, but x gets twice the force of z although the wheel moves at 1
    // m/s along each: the two axes are not treated alike.
    morva_test::expect_near_vec(wheel->body_get_force() * scene()->get_scale(), vec3(-1800.0f, 0.0f, -900.0f), 1e-2f);
    morva_test::expect_near_vec(wheel->body_get_angular_velocity(), vec3(0.0f, 0.0f, 0.0f), 0.0f);
    delete wheel;
    scene()->set_step_count(rate);
}

TEST_F(traffic_crash_test_t, a_body_near_its_lane_and_along_it_recovers_but_not_at_forty_five_degrees)
{
    for (const float degrees : {30.0f, 45.0f}) {
        traffic_vehicle_t* r = spawn(vec3(60.0f, 0.0f, 0.0f), 10.0f);
        ASSERT_TRUE(r);
        r->curve_end = vec3(60.0f, 0.0f, -20.0f);
        r->curve_length = 40.0f;
        traffic->crash(r);
        // With this wait the first crashed_step only builds the wheels and cannot recover the car
        // yet.
        r->recovery_timer = 100.0f;
        traffic->crashed_step(r, H);
        ASSERT_EQ(wheel_actors(r), 4u);
        // The body 7 m beside the lane point, turned off the direction.
        r->body_actor->set_world_placement(placement_t(vec3(67.0f, 0.0f, 0.0f), yaw(degrees)));
        r->body_actor->set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
        steps(1);
        // The step before can have moved or turned the body, so it is put back to have the offset
        // and angle under test when the recovery is decided.
        r->body_actor->set_world_placement(placement_t(vec3(67.0f, 0.0f, 0.0f), yaw(degrees)));
        steps(1);
        // Less than H, about 0.033 s, so the wait runs out within the next crashed_step.
        r->recovery_timer = 0.01f;
        traffic->crashed_step(r, H);
        if (degrees == 45.0f) {
            EXPECT_EQ(r->state, uint32_t(TRAFFIC_CRASHED));
            EXPECT_EQ(wheel_actors(r), 4u);
            EXPECT_TRUE(listed(r->id));
        } else {
            EXPECT_EQ(r->state, uint32_t(TRAFFIC_RECOVERING));
            EXPECT_EQ(r->speed, 0.0f);
            // The crash had set the target speed to 0; recovering brings back the 10 the car was
            // spawned with, to be reached from a standstill.
            EXPECT_EQ(r->target_speed, 10.0f);
            EXPECT_FALSE(r->inner_indicator || r->outer_indicator);
            EXPECT_EQ(wheel_actors(r), 0u);
            for (physics_shape_t* shape : r->shapes)
                EXPECT_EQ(shape->get_group(), 6u);
            EXPECT_FALSE(listed(r->id));
            EXPECT_EQ(r->curve_parameter, 0.0f);
            // The 40 m set above is replaced: the new curve starts at the body, 7 m beside the
            // lane. The tolerance leaves room for what the last physics step moved.
            EXPECT_NEAR(r->curve_length, 7.0f, 0.2f) << "from the body to the lane point";
        }
        traffic->deactivate_vehicle(r->id);
    }
}

TEST_F(traffic_crash_test_t, a_car_with_a_trailer_never_recovers_and_lets_its_trailer_go)
{
    traffic_vehicle_t* r = spawn(vec3(60.0f, 1.5f, 0.0f), 10.0f);
    ASSERT_TRUE(r);
    tow(r);
    r->curve_end = vec3(60.0f, 0.0f, -20.0f);
    traffic->crash(r);
    EXPECT_TRUE(r->trailer->is_attached()) << "not inside the physics step";
    // The wait is already over and the car is on its lane and along it, so neither time, offset
    // nor angle is what keeps it from recovering.
    r->recovery_timer = -1.0f;
    traffic->crashed_step(r, H);
    EXPECT_FALSE(r->trailer->is_attached());
    EXPECT_EQ(r->state, uint32_t(TRAFFIC_CRASHED));
    // The trailer is no longer attached during these steps, yet the car stays crashed: letting the
    // trailer go does not open the way to a recovery.
    for (int i = 0; i < 5; ++i)
        traffic->crashed_step(r, H);
    EXPECT_EQ(r->state, uint32_t(TRAFFIC_CRASHED));
}

}  // namespace
