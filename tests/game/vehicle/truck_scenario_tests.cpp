// truck scenario tests: the sample truck put on flat ground and driven, braked and steered at 60 fixed steps per second
#include <gtest/gtest.h>

#include <cmath>

#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/economy_file.h"
#include "game/economy/player.h"
#include "game/management/unit_loading.h"
#include "game/physics/physics_actor.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// SetUp makes the ground and the fixture's truck but leaves it unplaced. A test first calls
// settle, which drops the truck and lets the air build, then sets controls or speed and steps on.
// The checks on air_psi before driving make a truck short of air fail there and not as a puzzling
// speed later.
class truck_scenario_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // run() and the step loops below count 60 steps to a second, so another rate would make
        // their times wrong.
        ASSERT_EQ(scene()->get_step_count(), 60u);
        ground = morva_test::make_flat_ground(scene(), 13);
        ASSERT_NE(ground, nullptr);
        truck = make_vehicle(samples.truck());
        ASSERT_NE(truck, nullptr) << messages.all();
    }
    void TearDown() override
    {
        // The trucks go while the ground and the scene they stand in still exist.
        vehicles.clear();
        delete ground;
        vehicle_sim_fixture_t::TearDown();
    }

    // Put on the ground from 3 m and stepped for the seconds; the air builds meanwhile.
    void settle(float seconds)
    {
        truck->set_placement(placement_t(vec3(0.0f, 3.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        truck->put_on_ground();
        run(seconds);
    }
    // Steps for the seconds, checking after every step that nothing became NaN.
    void run(float seconds)
    {
        // Rounded, not cut, so a product that lands just under a whole number does not lose a
        // step.
        const unsigned n = unsigned(std::lround(seconds * 60.0f));
        for (unsigned i = 0; i < n; ++i) {
            steps(1);
            // Stops at the first bad step, so the message names the step where the value broke
            // down and not a later one it had spread to.
            ASSERT_TRUE(finite_state()) << "step " << i;
        }
    }
    bool finite_state() const
    {
        // One NaN or infinite component is enough to spoil the vector.
        auto finite = [](const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        const placement_t at = truck->get_placement();
        if (!finite(at.position) || !std::isfinite(at.orientation.w) || !finite(truck->body_velocity()))
            return false;
        if (!std::isfinite(truck->get_rpm()) || !std::isfinite(truck->get_speed()) ||
            !std::isfinite(truck->acceleration))
            return false;
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
            if (!std::isfinite(truck->wheel_spin[i]) || !std::isfinite(truck->wheel_slip[i]) ||
                !finite(truck->wheel_actors[i]->get_position()))
                return false;
        return true;
    }
    // Gives the body and the wheels the velocity along the truck's forward axis, the
    // wheels rolling with it.
    void roll_forward(float v)
    {
        // Forward is -z in the body's axes; turning it by the body's orientation makes the speed
        // right on a settled truck that is slightly pitched.
        const vec3 forward = truck->body->get_orientation().rotate(vec3(0.0f, 0.0f, -v));
        truck->body->set_linear_velocity(forward);
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
            truck->wheel_actors[i]->set_linear_velocity(forward);
            // Rolling without slip: 15 m/s on a wheel of radius 0.5 m needs 30 radians per second.
            // With the wheels at rest the tyres would start by skidding and slow the truck.
            truck->wheel_spin[i] = v / truck->definition->wheel_radius;
        }
    }

    physics_vehicle_4wheel_u* truck = nullptr;
    physics_shape_t* ground = nullptr;
};

TEST_F(truck_scenario_test_t, put_on_the_ground_the_truck_comes_to_rest_upright_on_all_wheels)
{
    settle(5.0f);
    EXPECT_TRUE(truck->all_wheels_on_ground);
    EXPECT_TRUE(truck->is_upright());
    EXPECT_LT(truck->body_velocity().length(), 0.05f);
    EXPECT_GE(truck->air_psi, 45.0f) << "the air built up meanwhile";
    // The group SetUp gave the ground, which shows that the truck knows what it stands on.
    EXPECT_EQ(truck->get_current_item_group(), 13u);
    const float height = truck->get_placement().position.y;
    EXPECT_GT(height, -0.3f);
    EXPECT_LT(height, 0.3f) << "the reference point rests near the ground";
}

TEST_F(truck_scenario_test_t, full_throttle_in_first_gear_reaches_the_gear_s_top_speed)
{
    settle(2.0f);
    ASSERT_GE(truck->air_psi, 45.0f);
    const vehicle_transmission_accessory_u* gearbox = truck->transmission.get();
    // The road speed at the engine's rpm limit: rpm times 2 pi / 60 gives radians per second, the
    // two ratios bring that down to the wheel and the radius turns it into metres per second. For
    // example 2000 rpm is 209.4 rad/s; through a total ratio of 20 and a 0.5 m wheel that is about
    // 5.2 m/s.
    const float top = gearbox->rpm_limit * 0.1047198f / (gearbox->ratios[1] * gearbox->differential_ratio) *
                      truck->definition->wheel_radius;
    truck->set_gear(1);
    truck->throttle = 1.0f;
    const vec3 start = truck->get_placement().position;
    // 20 s keep the truck on the 400 m square of ground.
    const float seconds = 20.0f;
    run(seconds);
    EXPECT_GE(truck->get_speed(), 0.9f * top);
    // The rpm limit has to hold the truck back: full throttle may come close to this speed but not
    // pass it.
    EXPECT_LE(truck->get_speed(), 1.0f * top);
    const vec3 moved = truck->get_placement().position - start;
    // Half the way at top speed leaves time for pulling away, yet fails a truck that spins its
    // wheels or goes backwards.
    EXPECT_LT(moved.z, -0.5f * top * seconds) << "forward is -z";
    EXPECT_TRUE(truck->is_upright());
}

TEST_F(truck_scenario_test_t, a_full_brake_from_15_m_s_stops_the_truck_and_holds_it)
{
    settle(2.0f);
    ASSERT_GE(truck->air_psi, 45.0f);
    roll_forward(15.0f);
    truck->brake = 1.0f;
    bool stopped = false;
    // At most 1200 steps, 20 s. Stepping one at a time lets the loop end on the step the truck
    // stops.
    for (unsigned i = 0; i < 60 * 20 && !stopped; ++i) {
        steps(1);
        ASSERT_TRUE(finite_state());
        // The test is for exactly zero: a braked truck must come to a full stop and not creep at a
        // tiny speed.
        stopped = truck->get_speed() == 0.0f;
    }
    ASSERT_TRUE(stopped) << "speed " << truck->get_speed();
    EXPECT_EQ(truck->get_speed(), 0.0f);
    // The placement of the last step (the drawn one lags a step behind).
    const vec3 held = truck->body->get_world_placement2().position;
    // The brake is still full, so five more seconds show that it holds the truck in place as well
    // as stopping it.
    run(5.0f);
    EXPECT_LT((truck->body->get_world_placement2().position - held).length(), 0.01f);
}

TEST_F(truck_scenario_test_t, steering_left_while_rolling_turns_the_truck_about_plus_y)
{
    settle(2.0f);
    roll_forward(5.0f);
    // Some throttle keeps the truck rolling through the turn.
    truck->throttle = 0.3f;
    truck->set_steering(0.5f);
    run(1.0f);
    // A positive turn about +y takes -z towards -x, so the sign here and the heading below must
    // agree.
    EXPECT_GT(truck->body->body_get_angular_velocity().y, 0.0f);
    const vec3 heading = truck->body->get_orientation().rotate(vec3(0.0f, 0.0f, -1.0f));
    EXPECT_LT(heading.x, 0.0f) << "the nose turned towards -x, the truck's left";
}

TEST_F(truck_scenario_test_t, the_truck_of_every_template_career_is_fitted_and_drives_off)
{
    {
        // The bindery lives just for this block, so the economy classes are registered before a
        // unit of theirs is loaded; the same call at the end takes them out again.
        bindery_t bindery(BINDERY_REGISTER);
        register_economy_units(bindery);
    }
    // What the careers name besides the truck: the cargo and company definitions and the
    // trailer's definition (a stand-in).
    owner_ptr_t<> trailer;
    trailer.set(usystem->create_unit(trailer_vehicle_data_u::unit_descriptor));
    // The careers refer to the trailer definition by this name, so a bare unit carrying it lets
    // the link resolve.
    ASSERT_TRUE(trailer && static_cast<unit_t*>(trailer.get())->set_name("trailer.boxtrailer"));
    unit_owner_array_t cargos, companies;
    ASSERT_TRUE(load_filtered_unit_array(cargos, string("/def/economy/cargo_storage.vkt"),
                                         &cargo_permanent_u::unit_descriptor))
        << messages.all();
    ASSERT_TRUE(load_filtered_unit_array(companies, string("/def/economy/company_storage.vkt"),
                                         &company_permanent_u::unit_descriptor))
        << messages.all();
    for (const char* level : {"easy", "medium", "hard"}) {
        SCOPED_TRACE(level);
        const std::string path = std::string("/def/economy/initial_saves/") + level + "/game.vkt";
        owner_ptr_t<economy_u> career;
        career.set(load_economy_file(string(path.c_str())));
        ASSERT_TRUE(career && career->player) << messages.all();
        vehicle_u* owned = career->player->assigned_truck.get();
        ASSERT_NE(owned, nullptr);
        // Emptied so that the warning check below sees what fitting this truck reports, not what
        // loading the career did.
        messages.entries.clear();
        // The index the new truck will get, read before it is added. Clearing the slot later keeps
        // the list's length, so each career gets a slot of its own.
        const unsigned slot = vehicles.count();
        auto* career_truck = static_cast<physics_vehicle_4wheel_u*>(make_of(physics_vehicle_4wheel_u::unit_descriptor, owned));
        ASSERT_NE(career_truck, nullptr) << messages.all();
        EXPECT_FALSE(messages.has("has no", message_t::WARNING)) << messages.all();
        ASSERT_NE(career_truck->engine.get(), nullptr);
        ASSERT_NE(career_truck->transmission.get(), nullptr);
        ASSERT_NE(career_truck->brakes.get(), nullptr);
        ASSERT_NE(career_truck->wheels.get(), nullptr);
        EXPECT_NE(career_truck->hood.get(), nullptr);
        EXPECT_NE(career_truck->wheels->pacejka_longitudinal.get(), nullptr) << "the tyre sets resolve";

        // Away from the fixture's own truck, which waits at the origin.
        career_truck->set_placement(placement_t(vec3(40.0f, 3.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        career_truck->put_on_ground();
        // Two seconds to come to rest and build the air the next line asks for.
        steps(2 * 60);
        ASSERT_GE(career_truck->air_psi, 45.0f);
        const vec3 start = career_truck->get_placement().position;
        career_truck->set_gear(1);
        career_truck->throttle = 1.0f;
        steps(5 * 60);
        // The careers' trucks differ in engine and gearbox, so these limits just ask that the
        // truck truly pulls away.
        EXPECT_GT(career_truck->get_speed(), 2.0f);
        EXPECT_LT((career_truck->get_placement().position - start).z, -5.0f) << "forward is -z";

        // The physics vehicle holds the owned vehicle: it goes before the career.
        vehicles[slot].clear();
        career.clear();
        unit_system_t::clean_garbage();  // the unit names of this career are free for the next
    }
    // Released in the reverse order of loading, and the garbage is cleaned while the economy
    // classes are still registered.
    companies.clear();
    cargos.clear();
    trailer.clear();
    unit_system_t::clean_garbage();
    bindery_t bindery(BINDERY_UNREGISTER);
    register_economy_units(bindery);
}

}  // namespace
