// vehicle physics tests: the sample truck set up in a scene, its tyres, drivetrain, wheel forces, instruments, wear, paint, police rule, models and faults
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/commands/game_cvars.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/scene/scene.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/random/random.h"
#include "mvcore/strings/token.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "tests/game/vehicle/vehicle_link_doubles.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;
using morva_test::vehicle_samples_t;

namespace {

// Checks the vehicle simulation piece by piece on the sample truck. Many tests write the truck's
// state directly (contact flags, wheel spin, speed, pedals) and then call a single computation, so
// that its result can be compared with a number worked out by hand; others run whole steps or
// updates. The order matters in the first kind: the state must be written before the call, and the
// rear contact flags must be set before a wheel has any load to push with. Tests of set-up change
// the sample definition or the owned vehicle first and build the vehicle afterwards.
constexpr float DT = 1.0f / 60.0f;
// The identity turn, with w first. The truck then faces -z, and its wheel positions in the world
// equal the offsets in its definition.
const placement_t UPRIGHT(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));

// Gives each test a fresh truck at the origin and room for the extra scene objects a test may add.
// The ground and the other body start as null and stay null in tests that don't need them.
class vehicle_physics_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the truck would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        truck = make_vehicle(samples.truck());
        ASSERT_NE(truck, nullptr) << messages.all();
        truck->set_placement(UPRIGHT);
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests that added no object need no special case. The
        // sphere's shape goes before the actor it was made on, and all of them go before the base
        // fixture is torn down. The truck is not deleted here.
        delete ground;
        delete other_shape;
        delete other;
        vehicle_sim_fixture_t::TearDown();
    }

    // A free body with a sphere of the group somewhere apart, moving at the velocity.
    physics_shape_t* moving_sphere(uint32_t group, const vec3& velocity)
    {
        // Call this once in a test: the two fields hold a single pair, and TearDown deletes what
        // they point to at the end.
        other = scene()->create_dynamic_actor();
        other_shape = scene()->create_shape();
        other_shape->make_sphere(other, 0.5f, nullptr);
        other_shape->set_group(group);
        // 50 m to the side keeps the sphere clear of the truck at the origin, so the two meet
        // through the on_contact calls the test makes itself.
        other->set_position(vec3(50.0f, 0.0f, 0.0f));
        other->set_linear_velocity(velocity);
        return other_shape;
    }
    // The rear wheel's spin after one force computation at rest from 100 rad/s in neutral.
    float rear_spin_after_braking(unsigned wheel)
    {
        // The caller chooses neutral, the brake and the speed beforehand. The force written to out
        // is ignored, because the answer is the spin that the computation leaves behind.
        truck->wheel_spin[wheel] = 100.0f;
        vec3 out(0.0f, 0.0f, 0.0f);
        truck->compute_wheel_forces(&out, wheel, 0.0f);
        return truck->wheel_spin[wheel];
    }
    vehicle_transmission_accessory_u* gearbox() { return truck->transmission.get(); }

    physics_vehicle_4wheel_u* truck = nullptr;
    physics_shape_t* ground = nullptr;
    physics_actor_dynamic_t* other = nullptr;
    physics_shape_t* other_shape = nullptr;
};

// With a tolerance of 0 the comparison is exact, which the tests use where a velocity or force
// must be set to zero and not merely come close to it.
void expect_near_vec(const vec3& a, const vec3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(vehicle_physics_test_t, the_sample_truck_sets_up_a_body_four_wheels_joints_and_its_models)
{
    EXPECT_FLOAT_EQ(truck->mass, 1200.0f);
    ASSERT_NE(truck->body, nullptr);
    EXPECT_EQ(truck->body->get_listener(), &truck->step_listener);
    // A sleeping body's update leaves the speed and the instruments as they are, so a new truck
    // has to start awake.
    EXPECT_FALSE(truck->body->is_sleeping());
    ASSERT_EQ(truck->body_shapes.count(), 1u);
    const physics_shape_t* box = truck->body_shapes[0].get();
    EXPECT_EQ(box->get_group(), 1u);
    EXPECT_EQ(box->get_material(), 1u);
    EXPECT_EQ(box->get_listener(), &truck->body_contact_listener);
    expect_near_vec(truck->get_size(), vec3(2.5f, 2.8f, 6.8f));
    // The centre's z is half of the length: 6.8 / 2 = 3.4.
    expect_near_vec(truck->size_center, vec3(0.0f, 0.0f, 3.4f));
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(truck->wheel_actors[i], nullptr);
        ASSERT_NE(truck->wheel_shapes[i], nullptr);
        ASSERT_NE(truck->joints[i], nullptr);
        EXPECT_EQ(truck->wheel_shapes[i]->get_group(), 3u);
        EXPECT_EQ(truck->wheel_shapes[i]->get_material(), 0u);
        EXPECT_EQ(truck->joints[i]->get_kind(), physics_joint_t::KIND_HINGE2);
        EXPECT_EQ(truck->wheel_driven[i], i >= 2) << "rear-wheel drive is (F, F, T, T)";
    }
    // Placed: the wheels stand at the front positions and the last two rear positions.
    expect_near_vec(truck->wheel_actors[0]->get_position(), vec3(-1.05f, 0.5f, -2.5f));
    // Even wheels stand on the left (-x) and odd ones on the right; 0 and 1 are the front pair, 2
    // and 3 the rear pair.
    expect_near_vec(truck->wheel_actors[3]->get_position(), vec3(1.05f, 0.5f, 2.6f));
    EXPECT_EQ(truck->get_gear(), 1);
    EXPECT_FLOAT_EQ(truck->get_rpm(), 0.0f) << "the first gear is taken from neutral";
    EXPECT_FLOAT_EQ(truck->drive_factor, 0.5f);
    EXPECT_FLOAT_EQ(truck->fuel, 1.0f);
    EXPECT_FLOAT_EQ(truck->condition, 1.0f) << "nothing is worn";
    ASSERT_TRUE(truck->model);
    EXPECT_EQ(truck->front_wheel_models.count(), 2u);
    // There is one model for each rear position in the definition, four here, while the physics
    // has just two rear wheels.
    EXPECT_EQ(truck->rear_wheel_models.count(), 4u);
    for (unsigned j = 0; j < 4; ++j)
        EXPECT_NE(truck->rear_wheel_models.get(j), nullptr);
    ASSERT_TRUE(truck->paint_packet);
    ASSERT_TRUE(truck->light_packet);
    pp_array_t* body_packets = truck->model->get_parameter_packets();
    ASSERT_NE(body_packets, nullptr);
    EXPECT_EQ(body_packets->get(PP_SLOT_PAINT), truck->paint_packet.get());
    EXPECT_EQ(body_packets->get(PP_SLOT_SCENE_LIGHT), truck->light_packet.get());
    pp_array_t* wheel_packets = truck->rear_wheel_models.get(3)->get_parameter_packets();
    ASSERT_NE(wheel_packets, nullptr);
    EXPECT_EQ(wheel_packets->get(PP_SLOT_PAINT), truck->paint_packet.get()) << "one paint for every model";
    // The shared paint packet lets one colour change reach the body and the wheels together. The
    // packet in the model slot must differ, or the wheel and the body would share what is set in
    // it.
    EXPECT_NE(wheel_packets->get(PP_SLOT_MODEL), body_packets->get(PP_SLOT_MODEL));

    // Both classes are known by their type names.
    owner_ptr_t<> by_name;
    by_name.set(usystem->create_unit(string("physics_vehicle_police")));
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->get_descriptor(), &physics_vehicle_police_u::unit_descriptor);
    by_name.set(usystem->create_unit(string("physics_vehicle_4wheel")));
    EXPECT_TRUE(by_name);
}

TEST_F(vehicle_physics_test_t, tyre_limits_follow_the_peak_factor_and_airborne_rear_wheels_carry_no_load)
{
    auto* tyres = static_cast<pacejka_data_u*>(truck->wheels->pacejka_longitudinal.get());
    ASSERT_NE(tyres, nullptr);
    tyres->a[0] = 0.0f;
    tyres->a[1] = 1.0f;
    float B, C, D, E;
    // 1200 kg over four wheels is 300 kg each, and 300 x 9.81 / 1000 = 2.943 kN. The load passed
    // in runs from nothing to far above that, yet neither D nor the stored limit may move with it.
    for (float fz : {0.0f, 2.943f, 10.0f}) {
        ASSERT_TRUE(truck->tyre_coefficients(false, 1, fz, &B, &C, &D, &E));
        EXPECT_FLOAT_EQ(D, 1.0f);
        EXPECT_NEAR(truck->longitudinal_limit[1], 2.943f, 1e-5f) << "the static share of the weight in kN";
    }
    // With both rear wheels in the air no wheel carries a load.
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        EXPECT_FLOAT_EQ(truck->get_wheel_load(i), 0.0f);
    // One rear wheel on the ground is enough to load all four, even the front ones whose own flags
    // are still unset. Each then carries 380 x 9.81 = 3727.8 N.
    truck->wheel_contact[3] = true;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        EXPECT_FLOAT_EQ(truck->get_wheel_load(i), (300.0f + 80.0f) * 9.81f);

    EXPECT_FLOAT_EQ(pacejka_magic_formula(0.0f, 3.0f, 1.5f, 2.0f, 0.7f), 0.0f);
    // With the last argument 0 the curve is D sin(C atan(B x)). Here B x = 0.2 x 5 = 1, so the
    // result is 2 sin(1.5 x 0.785) = 1.848.
    EXPECT_FLOAT_EQ(pacejka_magic_formula(5.0f, 0.2f, 1.5f, 2.0f, 0.0f), 2.0f * std::sin(1.5f * std::atan(1.0f)));

    // Group 14 stands last on purpose of the check: it must bring both factors back to 1 after
    // group 19 has lowered them, so a factor left over from the surface before would show.
    struct {
        uint32_t group;
        float grip, rear;
    } const surfaces[] = {{15, 0.8f, 0.7f}, {16, 0.8f, 0.8f}, {17, 0.8f, 0.6f}, {19, 0.8f, 0.8f}, {14, 1.0f, 1.0f}};
    for (const auto& s : surfaces) {
        truck->surface_group = s.group;
        truck->update_surface_factors();
        EXPECT_FLOAT_EQ(truck->surface_grip, s.grip) << s.group;
        EXPECT_FLOAT_EQ(truck->surface_rear_grip, s.rear) << s.group;
    }
}

TEST_F(vehicle_physics_test_t, the_engine_torque_curve_wear_and_throttle)
{
    auto* engine = truck->engine.get();
    ASSERT_FLOAT_EQ(engine->torque, 1500.0f);
    EXPECT_FLOAT_EQ(truck->get_engine_torque(200.0f, 1.0f), 0.33f * 1500.0f);
    EXPECT_FLOAT_EQ(truck->get_engine_torque(300.0f, 1.0f), 0.33f * 1500.0f);
    // Between 300 and 2500 rpm the factor rises in a straight line from 0.33 to 1. 1400 rpm is
    // halfway, (1400 - 300) / 2200 = 0.5, so the factor is 0.33 + 0.67 x 0.5 = 0.665 and the
    // torque 997.5.
    EXPECT_NEAR(truck->get_engine_torque(1400.0f, 1.0f), 0.665f * 1500.0f, 0.01f);
    EXPECT_FLOAT_EQ(truck->get_engine_torque(2500.0f, 1.0f), 1500.0f);
    EXPECT_FLOAT_EQ(truck->get_engine_torque(4000.0f, 1.0f), 1500.0f);
    // Wear takes its share off the whole curve and the throttle scales what is left: 0.8 x 997.5 x
    // 0.5 = 399 at 1400 rpm, and 0.8 x 1500 x 0.5 = 600 on the flat part.
    engine->wear = 0.2f;
    EXPECT_NEAR(truck->get_engine_torque(1400.0f, 0.5f), 0.8f * 0.665f * 1500.0f * 0.5f, 0.01f);
    EXPECT_NEAR(truck->get_engine_torque(3000.0f, 0.5f), 0.8f * 1500.0f * 0.5f, 0.01f);
}

TEST_F(vehicle_physics_test_t, gears_carry_the_engine_speed_over_and_neutral_revs_freely)
{
    const array_dyn_t<float>& ratios = gearbox()->ratios;
    // Gear and engine speed are written directly to give the shift a known start; set_gear would
    // already change the engine speed on the way there.
    truck->gear = 3;
    truck->rpm = 2000.0f;
    truck->set_gear(4);
    EXPECT_EQ(truck->get_gear(), 4);
    EXPECT_FLOAT_EQ(truck->get_rpm(), 2000.0f * ratios[4] / ratios[3]);
    // Reverse, gear -1, is stored at index 0 of the ratios and forward gear g at index g. Neutral
    // has no entry of its own and counts as ratio 0.
    EXPECT_FLOAT_EQ(truck->get_total_ratio(-1), ratios[0]);
    EXPECT_FLOAT_EQ(truck->get_total_ratio(0), 0.0f);

    // Gears outside -1 .. n-1 are ignored.
    for (int32_t g : {-2, int32_t(ratios.count()), 40}) {
        truck->set_gear(g);
        EXPECT_EQ(truck->get_gear(), 4) << g;
    }

    // Neutral: 0, then the idle speed, then towards 5000 x throttle at 6000 rpm/s per
    // driven wheel (two driven wheels move it twice per step).
    truck->set_gear(0);
    EXPECT_FLOAT_EQ(truck->get_rpm(), 0.0f);
    vec3 out(0.0f, 0.0f, 0.0f);
    truck->compute_wheel_forces(&out, 2, 0.0f);
    EXPECT_FLOAT_EQ(truck->get_rpm(), 300.0f);
    truck->throttle = 1.0f;
    // One step of 1/60 s at 6000 rpm/s adds 100 rpm for each driven wheel, so the two calls take
    // the engine from 300 to 500.
    truck->compute_wheel_forces(&out, 2, 0.0f);
    truck->compute_wheel_forces(&out, 3, 0.0f);
    EXPECT_NEAR(truck->get_rpm(), 500.0f, 0.01f);
    truck->compute_wheel_forces(&out, 0, 0.0f);
    EXPECT_NEAR(truck->get_rpm(), 500.0f, 0.01f) << "a wheel that is not driven leaves the engine alone";
    // Sixty rounds of 200 rpm would add 12000, far beyond the 4500 still needed, so the engine
    // must stop at 5000 and hold there.
    for (int i = 0; i < 60; ++i) {
        truck->compute_wheel_forces(&out, 2, 0.0f);
        truck->compute_wheel_forces(&out, 3, 0.0f);
    }
    EXPECT_FLOAT_EQ(truck->get_rpm(), 5000.0f);

    // A broken transmission blocks the gear.
    gearbox()->wear = 0.97f;
    // The truck is in neutral from the steps above, so a blocked shift into second reads back as
    // 0.
    truck->set_gear(2);
    EXPECT_EQ(truck->get_gear(), 0);
}

// Trucks set on flat ground and let go rolling on the level, no pedal pressed, in a gear that
// turns the engine with the wheels: forward in second or fourth gear, backwards in reverse.
// Engine braking and rolling resistance slow each of them every second, whichever way the
// wheels roll: the reverse ratio's own sign never turns the engine brake into a drive.
TEST_F(vehicle_physics_test_t, a_truck_let_go_on_the_level_slows_every_second_forward_and_in_reverse)
{
    ground = morva_test::make_flat_ground(scene(), 13);
    ASSERT_NE(ground, nullptr);
    const struct {
        const char* what;
        float kmh;  // negative: rolling backwards
        int32_t gear;
    } cases[] = {
        {"forward at 25 km/h in second gear", 25.0f, 2},
        {"forward at 40 km/h in fourth gear", 40.0f, 4},
        {"backwards at 25 km/h in reverse", -25.0f, -1},
        {"backwards at 40 km/h in reverse", -40.0f, -1},
    };
    constexpr unsigned CASES = sizeof(cases) / sizeof(cases[0]);
    // Side by side across the ground, each on a strip of its own; the fixture's truck aside.
    truck->set_placement(placement_t(vec3(0.0f, 3.0f, 150.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    physics_vehicle_4wheel_u* rolling[CASES] = {};
    for (unsigned c = 0; c < CASES; ++c) {
        rolling[c] = make_vehicle(samples.truck());
        ASSERT_NE(rolling[c], nullptr) << messages.all();
        // The trucks stand at x = -60, -20, 20 and 60. They start 3 m up, and put_on_ground brings
        // them down to the ground.
        rolling[c]->set_placement(
            placement_t(vec3(-60.0f + 40.0f * float(c), 3.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        rolling[c]->put_on_ground();
    }
    // Two simulated seconds pass before the speeds are set, and the check that follows makes sure
    // the air is high enough. A spring brake that came on would slow the trucks too and hide what
    // the engine brake does.
    steps(2 * 60);
    const float diff = gearbox()->differential_ratio;
    for (unsigned c = 0; c < CASES; ++c) {
        physics_vehicle_4wheel_u* t = rolling[c];
        ASSERT_GE(t->air_psi, 45.0f) << cases[c].what << ": the spring brake stays off";
        const float v = cases[c].kmh / 3.6f;
        // Forward is -z in the truck's own frame, so a positive speed gives a negative z and a
        // truck rolling backwards moves towards +z.
        const vec3 along = t->body->get_orientation().rotate(vec3(0.0f, 0.0f, -v));
        t->body->set_linear_velocity(along);
        // Body, wheel actors and wheel spin all get the same motion, so the truck starts without
        // wheel slip. 25 km/h is 6.94 m/s, which on a radius of 0.5 m is 13.9 rad/s.
        const float w = v / t->definition->wheel_radius;
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
            t->wheel_actors[i]->set_linear_velocity(along);
            t->wheel_spin[i] = w;
        }
        t->gear = cases[c].gear;
        // 9.549296 is 60 / (2 pi) and turns rad/s into rpm. In reverse both the ratio and the spin
        // are negative, so the engine speed still comes out positive. The gear is written directly
        // because set_gear would rescale the engine speed by its own rule.
        t->rpm = std::fmin(t->get_total_ratio(cases[c].gear) * w * diff * 9.549296f, gearbox()->rpm_limit);
        ASSERT_GT(t->rpm, 1000.0f) << cases[c].what;
        t->throttle = 0.0f;
        t->brake = 0.0f;
    }
    float before[CASES];
    for (unsigned c = 0; c < CASES; ++c)
        before[c] = std::fabs(cases[c].kmh);
    // All the trucks share one scene, so each round steps it once for everybody and then looks at
    // every truck. The comparison is strict: a truck that stood still for a whole second would
    // fail as well.
    for (unsigned second = 1; second <= 5; ++second) {
        steps(60);
        for (unsigned c = 0; c < CASES; ++c) {
            physics_vehicle_4wheel_u* t = rolling[c];
            const float kmh = t->get_speed_kmh();
            EXPECT_LT(kmh, before[c]) << cases[c].what << ", after " << second << " s";
            // This is the speed along the truck's nose, with its sign. Multiplied by the starting
            // speed it stays positive while the direction is kept: -5 m/s in the -25 km/h case
            // gives 125.
            const float heading = t->body->get_orientation().rotate(vec3(0.0f, 0.0f, -1.0f)).dot(t->body_velocity());
            EXPECT_GE(heading * cases[c].kmh, 0.0f) << cases[c].what << ": still rolling its way";
            before[c] = kmh;
        }
    }
}

TEST_F(vehicle_physics_test_t, the_brake_balance_goes_to_the_driven_rear_wheels_only_while_moving)
{
    // The truck's brakes need air, so it is built up before the pedal is used. Neutral then keeps
    // the engine from turning the wheels, and what is left is the brake's work.
    build_air(truck);
    ASSERT_GE(truck->air_psi, 45.0f);
    auto* brakes = truck->brakes.get();
    ASSERT_FLOAT_EQ(brakes->balance, 0.6f);
    truck->set_gear(0);
    truck->brake = 1.0f;
    truck->speed = 5.0f;
    // k is 1 / 10 = 0.1. The balance of 0.6 leaves 0.4 for the rear, so one step takes 0.1 x 0.4 /
    // 60, or 1/1500 of the brake torque, off the spin; a torque of 3000 would cost 2 rad/s.
    const float k = 1.0f / (0.5f * 0.5f * 40.0f);
    EXPECT_NEAR(rear_spin_after_braking(2), 100.0f - DT * k * 0.4f * brakes->torque, 1e-3f);
    EXPECT_NEAR(rear_spin_after_braking(3), 100.0f - DT * k * 0.4f * brakes->torque, 1e-3f);
    truck->wheel_spin[0] = 100.0f;
    vec3 out(0.0f, 0.0f, 0.0f);
    truck->compute_wheel_forces(&out, 0, 0.0f);
    EXPECT_FLOAT_EQ(truck->wheel_spin[0], 0.0f) << "the front wheel rolls freely with the road";
    // Below 0.5 m/s no brake acts on the wheels.
    truck->speed = 0.4f;
    EXPECT_FLOAT_EQ(rear_spin_after_braking(2), 100.0f);
}

TEST_F(vehicle_physics_test_t, a_stopped_wheel_slips_only_under_throttle)
{
    // Without rear contact the wheels would carry no load, and a force of zero would say nothing
    // about the slip.
    truck->wheel_contact[2] = truck->wheel_contact[3] = true;
    vec3 out(0.0f, 0.0f, 0.0f);
    truck->compute_wheel_forces(&out, 2, 0.0f);
    EXPECT_FLOAT_EQ(truck->wheel_slip[2], 0.0f);
    expect_near_vec(out, vec3(0.0f, 0.0f, 0.0f));
    // Wheel and truck stand exactly as before and just the throttle differs, so the jump of the
    // slip from 0 to 1 comes from the pedal alone.
    truck->throttle = 1.0f;
    truck->compute_wheel_forces(&out, 2, 0.0f);
    EXPECT_FLOAT_EQ(truck->wheel_slip[2], 1.0f);
    EXPECT_LT(out.z, 0.0f) << "the drive pushes forward (-z)";
}

TEST_F(vehicle_physics_test_t, sideways_motion_below_1_m_s_is_stopped_in_a_step_above_it_the_tyre_takes_over)
{
    truck->wheel_contact[2] = truck->wheel_contact[3] = true;
    physics_actor_dynamic_t* wheel = truck->wheel_actors[2];
    wheel->set_linear_velocity(vec3(0.9f, 0.0f, 0.0f));
    vec3 out(0.0f, 0.0f, 0.0f);
    truck->compute_lateral_force(&out, 2, 0.0f);
    // The force is what stops a quarter of the mass within one step: 300 kg x 0.9 m/s x 60 = 16200
    // N, against the motion.
    EXPECT_NEAR(out.x, -0.25f * 1200.0f * 0.9f / DT, 0.5f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);

    wheel->set_linear_velocity(vec3(1.1f, 0.0f, 0.0f));
    truck->compute_lateral_force(&out, 2, 0.0f);
    const float load = truck->get_wheel_load(2);
    float B, C, D, E;
    // The first argument picks the lateral set, and the load goes in as kN while the force comes
    // out in N: 3727.8 N is passed as 3.7278. The wheel moves purely sideways, which makes the
    // slip angle 90 degrees.
    ASSERT_TRUE(truck->tyre_coefficients(true, 2, load * 0.001f, &B, &C, &D, &E));
    const float expected = -pacejka_magic_formula(90.0f, B, C, D, E) * load * 2.0f;
    EXPECT_NEAR(out.x, expected, std::fabs(expected) * 1e-4f) << "a rear wheel at a slip angle of 90 degrees";
}

TEST_F(vehicle_physics_test_t, forces_at_both_limits_are_scaled_by_one_over_root_two)
{
    // Forces are in N and limits in kN, so each force is exactly at its own limit. The squared
    // shares add up to 1 + 1 = 2, and dividing by root two leaves 1414.2 and -2121.3.
    vec3 lateral(2000.0f, 0.0f, 0.0f), longitudinal(0.0f, 0.0f, -3000.0f);
    apply_friction_ellipse(&lateral, &longitudinal, 2.0f, 3.0f);
    EXPECT_NEAR(lateral.x, 2000.0f / std::sqrt(2.0f), 0.01f);
    EXPECT_NEAR(longitudinal.z, -3000.0f / std::sqrt(2.0f), 0.01f);
    // Inside the ellipse nothing changes; a zero limit counts as 0.001 kN.
    vec3 small(500.0f, 0.0f, 0.0f), none(0.0f, 0.0f, 0.0f);
    apply_friction_ellipse(&small, &none, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(small.x, 500.0f);
}

TEST_F(vehicle_physics_test_t, a_hard_brake_stops_the_truck_dead_and_a_light_one_holds_it)
{
    build_air(truck);
    // Sets the body, the four wheels and the speed field together. If they disagreed, the joints
    // would pull the parts against each other and the speed read by the update might not be the
    // one meant.
    auto moving = [&](float v) {
        truck->body->set_linear_velocity(vec3(0.0f, 0.0f, -v));
        for (physics_actor_dynamic_t* wheel : truck->wheel_actors)
            wheel->set_linear_velocity(vec3(0.0f, 0.0f, -v));
        truck->speed = v;
    };
    // At 0.9 m/s with the pedal at 0.6 the truck is stopped outright: the speed field and the
    // wheel spin are cleared along with the velocities, all exactly to zero.
    moving(0.9f);
    truck->brake = 0.6f;
    truck->wheel_spin[2] = 3.0f;
    truck->update(truck->body);
    EXPECT_EQ(truck->get_speed(), 0.0f);
    EXPECT_EQ(truck->wheel_spin[2], 0.0f);
    expect_near_vec(truck->body->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f), 0.0f);

    // With the pedal at 0.4 the velocities are zeroed just the same, but the speed field keeps its
    // 0.4 m/s. That field is what tells holding from stopping.
    moving(0.4f);
    truck->brake = 0.4f;
    truck->update(truck->body);
    EXPECT_NEAR(truck->get_speed(), 0.4f, 1e-4f) << "held, not stopped";
    expect_near_vec(truck->body->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f), 0.0f);
    expect_near_vec(truck->wheel_actors[1]->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(vehicle_physics_test_t, steering_gives_the_inside_wheel_the_larger_angle)
{
    // Negative steers right and positive left. The wheel on the inside of the turn gets 1.1 times
    // the input: wheel 1 goes to -1.1 here, and wheel 0 to 0.55 at an input of 0.5.
    truck->set_steering(-1.0f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[0], -1.0f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[1], -1.1f);
    truck->set_steering(0.5f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[0], 0.55f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[1], 0.5f);
    truck->set_steering(0.0f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[0], 0.0f);
    EXPECT_FLOAT_EQ(truck->wheel_angle[1], 0.0f);
    EXPECT_FLOAT_EQ(truck->get_steering_input(), 0.0f);
}

TEST_F(vehicle_physics_test_t, the_odometer_rolls_over_above_1_1_in_the_unit_shown)
{
    vehicle_u* owned = truck->vehicle.get();
    owned->odometer = 7;
    owned->odometer_float_part = 1.1f;
    // At speed 0 an update adds no distance, so the counter can move through the rollover alone.
    // Exactly 1.1 stays, while 1.1001 gives one unit to the counter and keeps 0.1001.
    truck->speed = 0.0f;
    truck->update_odometer();
    EXPECT_EQ(owned->odometer, 7u);
    EXPECT_FLOAT_EQ(owned->odometer_float_part, 1.1f);
    owned->odometer_float_part = 1.1001f;
    truck->update_odometer();
    EXPECT_EQ(owned->odometer, 8u);
    EXPECT_NEAR(owned->odometer_float_part, 0.1001f, 1e-6f);

    owned->odometer = 0;
    owned->odometer_float_part = 0.0f;
    // The factor is global and would carry over into later tests, so it is put back right after
    // the loop. No ASSERT may stand in between, as its early return would skip that.
    const float kept = speed_unit_factor;
    speed_unit_factor = MILES_PER_KILOMETRE;
    truck->speed = 100.0f / 3.6f;
    // 216000 steps make one hour. 100 km are 62.14 miles, which the odometer holds as 62 whole
    // units and a fraction of about 0.14.
    for (int i = 0; i < 60 * 3600; ++i)
        truck->update_odometer();
    speed_unit_factor = kept;
    EXPECT_EQ(owned->odometer, 62u) << "one hour at 100 km/h in miles";

    // A sleeping body keeps its speed, instruments and odometer as they are.
    const float fraction = owned->odometer_float_part;
    const float tachometer = truck->tachometer;
    truck->body->set_sleeping(true);
    // A new engine speed that would move the tachometer if the update did not skip the sleeping
    // body.
    truck->rpm = 2000.0f;
    truck->update(truck->body);
    EXPECT_EQ(owned->odometer_float_part, fraction);
    EXPECT_EQ(truck->get_speed(), 100.0f / 3.6f);
    EXPECT_EQ(truck->tachometer, tachometer);
}

TEST_F(vehicle_physics_test_t, the_brake_air_runs_down_and_refills_with_one_air_sound)
{
    build_air(truck);
    truck->brake = 1.0f;
    // 180 updates are 3 s of full braking and use 0.3 of the air, a tenth each second.
    for (int i = 0; i < 180; ++i)
        truck->update_instrument_targets();
    EXPECT_NEAR(truck->air_fraction, 0.7f, 1e-4f);
    EXPECT_TRUE(truck->air_refill_pending);
    truck->brake = 0.0f;
    // Refilling 0.3 takes 15 s, or 900 updates. The loop stops 6 short of that, where no sound may
    // have played yet; the next 12 go 6 past it, which leaves room for rounding and shows that the
    // sound is not repeated once the air is full.
    for (int i = 0; i < 60 * 15 - 6; ++i)
        truck->update_instrument_targets();
    EXPECT_LT(truck->air_fraction, 1.0f);
    EXPECT_EQ(playing(actor->sound_set->air_brake), 0u);
    for (int i = 0; i < 12; ++i)
        truck->update_instrument_targets();
    EXPECT_FLOAT_EQ(truck->air_fraction, 1.0f);
    EXPECT_FALSE(truck->air_refill_pending);
    EXPECT_EQ(playing(actor->sound_set->air_brake), 1u) << "one of the player's air sounds";
}

TEST_F(vehicle_physics_test_t, low_air_engages_the_spring_brake_unless_the_parking_brake_is_on)
{
    // Half-worn brakes lower the top pressure to 70 psi, and 0.6 of that is 42 psi, low enough for
    // the spring brake. Two seconds of updates give the gauge time to reach it.
    truck->brakes->wear = 0.5f;
    truck->air_fraction = 0.6f;
    for (int i = 0; i < 120; ++i)
        truck->update_instrument_targets();
    EXPECT_FLOAT_EQ(truck->max_air_pressure, 70.0f);
    EXPECT_NEAR(truck->air_psi, 42.0f, 1e-3f);
    EXPECT_TRUE(truck->is_spring_brake_applied());
    // The parking brake takes the gauge to 0, even lower than before, and still the spring brake
    // reads as off.
    truck->set_parking_brake(0.4f);
    for (int i = 0; i < 60; ++i)
        truck->update_instrument_targets();
    EXPECT_FLOAT_EQ(truck->air_psi, 0.0f);
    EXPECT_FALSE(truck->is_spring_brake_applied());

    // With the ignition off every gauge sinks; the fuel lamp follows the gauge.
    truck->set_parking_brake(0.0f);
    actor->ignition_on = false;
    for (int i = 0; i < 60 * 4; ++i)
        truck->update_instrument_targets();
    EXPECT_FLOAT_EQ(truck->oil_psi, 0.0f);
    EXPECT_TRUE(truck->is_fuel_low());
    EXPECT_FLOAT_EQ(truck->vehicle->fuel, 1.0f);
}

TEST_F(vehicle_physics_test_t, a_transmission_worn_to_0_9_breaks_at_45_percent_of_the_checks)
{
    // A fixed seed makes the draws the same on every run.
    v_seed(4711);
    unsigned broken = 0;
    for (int i = 0; i < 4000; ++i) {
        // Wear and timer are set anew each round, because a breakdown leaves the wear at 1 and
        // would spoil the rounds after it. 299 s and 1 s together just reach the 300 s of one
        // check.
        gearbox()->wear = 0.9f;
        truck->breakdown_timer = 0.0f;
        truck->update_breakdowns(299.0f);
        EXPECT_FLOAT_EQ(gearbox()->wear, 0.9f) << "no check before 300 s";
        truck->update_breakdowns(1.0f);
        broken += gearbox()->wear == 1.0f;
    }
    // With 4000 rounds the share scatters by about 0.008, so 0.03 is nearly four times the usual
    // spread.
    EXPECT_NEAR(broken / 4000.0, 0.45, 0.03);
    EXPECT_FALSE(truck->engine->wear == 1.0f);
}

TEST_F(vehicle_physics_test_t, a_front_engine_drives_the_front_wheels_and_six_rear_positions_use_the_last_two)
{
    vehicle_u* owned = samples.make_owned(samples.truck());
    // Set before the vehicle is built, since the set-up decides which wheels are driven. The two
    // rear positions are added to the definition beforehand for the same reason.
    vehicle_samples_t::part<vehicle_engine_accessory_u>(owned)->front_wheel_engine = true;
    array_dyn_t<vec3>& rear = samples.truck()->rwheel_positions;
    ASSERT_TRUE(rear.append(vec3(-1.05f, 0.5f, 3.8f)));
    ASSERT_TRUE(rear.append(vec3(1.05f, 0.5f, 3.8f)));
    auto* six = static_cast<physics_vehicle_4wheel_u*>(make_of(physics_vehicle_4wheel_u::unit_descriptor, owned));
    ASSERT_NE(six, nullptr);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        EXPECT_EQ(six->wheel_driven[i], i < 2) << i;
    six->set_placement(placement_t(vec3(10.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    // The truck stands at x = 10, so the wheels are at 10 - 1.05 and 10 + 1.05. Their z of 3.8
    // belongs to the pair just added, not to the former last pair at 2.6.
    expect_near_vec(six->wheel_actors[2]->get_position(), vec3(8.95f, 0.5f, 3.8f));
    expect_near_vec(six->wheel_actors[3]->get_position(), vec3(11.05f, 0.5f, 3.8f));
    EXPECT_EQ(six->rear_wheel_models.count(), 6u);
}

TEST_F(vehicle_physics_test_t, body_contacts_wear_the_parts_and_reach_the_player)
{
    physics_shape_t* body_shape = truck->body_shapes[0].get();
    physics_shape_t* moving = moving_sphere(6, vec3(20.0f, 0.0f, 0.0f));
    // The parts are of different classes, so the parameter is generic; each of them has a wear
    // member.
    auto wear = [&](auto* part) { return part->wear; };
    // The contact is reported by hand, without a scene step. The truck stands still, so the
    // closing speed is the sphere's 20 m/s. The hood takes the most wear, then the engine, with
    // the wheels and the transmission taking half the engine's.
    truck->on_contact(body_shape, moving, vec3(1.0f, 2.0f, 3.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(wear(truck->hood.get()), 0.0016f, 1e-7f);
    EXPECT_NEAR(wear(truck->wheels.get()), 0.0005f, 1e-7f);
    EXPECT_NEAR(wear(truck->engine.get()), 0.001f, 1e-7f);
    EXPECT_NEAR(wear(truck->transmission.get()), 0.0005f, 1e-7f);
    // The player's actor takes the impact where it happened.
    EXPECT_EQ(actor->scrape_time, 0.25f);
    expect_near_vec(actor->contact_point, vec3(1.0f, 2.0f, 3.0f));

    // 0.9995 + 0.0016 would be 1.0011, so the wear must be cut off at 1, and a further hit must
    // leave it there.
    truck->hood->wear = 0.9995f;
    truck->on_contact(body_shape, moving, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(truck->hood->wear, 1.0f);
    truck->on_contact(body_shape, moving, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(truck->hood->wear, 1.0f);
}

TEST_F(vehicle_physics_test_t, wheel_contacts_count_points_and_name_the_surface)
{
    ground = morva_test::make_flat_ground(scene(), 16);
    // Reports one contact point for each wheel, then as many further points on wheel 0 as asked
    // for.
    auto touch_all = [&](unsigned extra_on_wheel_0) {
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
            truck->on_wheel_contact(truck->wheel_shapes[i], ground, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
        for (unsigned n = 0; n < extra_on_wheel_0; ++n)
            truck->on_wheel_contact(truck->wheel_shapes[0], ground, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    };
    touch_all(0);
    EXPECT_EQ(truck->contact_count, 4u);
    EXPECT_EQ(truck->surface_group, 16u);
    // Applying the forces uses the contacts up: the flag for all wheels is worked out from them,
    // then the count and the wheel flags are cleared for the next step's reports.
    truck->apply_wheel_forces();
    EXPECT_TRUE(truck->all_wheels_on_ground);
    EXPECT_EQ(truck->contact_count, 0u);
    for (bool contact : truck->wheel_contact)
        EXPECT_FALSE(contact);
    // All four wheels touch again, but wheel 0 reports two points. The count of 5 is not the 4
    // that the flag asks for, so it turns false.
    touch_all(1);
    EXPECT_EQ(truck->contact_count, 5u);
    truck->apply_wheel_forces();
    EXPECT_FALSE(truck->all_wheels_on_ground);
    // The other order of the shapes names the same wheel and surface.
    truck->on_wheel_contact(ground, truck->wheel_shapes[1], vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(truck->wheel_contact[1]);
    EXPECT_EQ(truck->surface_group, 16u);
}

TEST_F(vehicle_physics_test_t, the_paint_is_split_packed_back_and_shown_only_with_the_default_look)
{
    // The packed colour holds alpha in its top byte, then blue, green and red. 0x80FF0000 is
    // therefore full blue, with alpha 128 / 255 = 0.502.
    truck->set_color(0x80FF0000u);
    const vec4 colour = truck->paint_packet->color;
    EXPECT_FLOAT_EQ(colour.x, 0.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.0f);
    EXPECT_FLOAT_EQ(colour.z, 1.0f);
    EXPECT_NEAR(colour.w, 0.502f, 0.001f);
    EXPECT_EQ(truck->vehicle->color, 0x80FF0000u);
    EXPECT_TRUE(truck->paint_packet->use_color);
    // Channels outside 0..1 are limited.
    truck->set_color_rgba(-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0.2f);
    EXPECT_EQ(truck->vehicle->color, 0x3300FF00u);

    vehicle_u* owned = samples.make_owned(samples.truck());
    // The look is changed before the vehicle is made, because the set-up reads it to decide
    // whether the paint colour is used.
    string_to_token(&owned->look, string("plain"));
    owned->color = 0xFF112233u;
    physics_vehicle_u* plain = make_of(physics_vehicle_4wheel_u::unit_descriptor, owned);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->is_default_look());
    EXPECT_FALSE(plain->paint_packet->use_color);
    EXPECT_EQ(owned->color, 0xFF112233u) << "the owned vehicle keeps its colour";
}

TEST_F(vehicle_physics_test_t, the_police_car_reports_hits_by_the_player_only_and_brakes_without_air_or_spring_brake)
{
    // Registers itself as the police link for as long as it lives, so it must exist before the
    // first contact is reported. Its destructor clears the link at the end of the test.
    morva_test::police_link_double_t police;
    auto* car = make_vehicle<physics_vehicle_police_u>(samples.police());
    ASSERT_NE(car, nullptr) << messages.all();
    ASSERT_GE(car->body_shapes.count(), 1u);
    // The police car's shapes are in group 2 and the player's truck is in group 1, which lets a
    // contact tell them apart.
    for (unsigned i = 0; i < car->body_shapes.count(); ++i)
        EXPECT_EQ(car->body_shapes[i]->get_group(), 2u);
    physics_shape_t* own = car->body_shapes[0].get();
    physics_shape_t* player_truck = truck->body_shapes[0].get();
    // The car touches the truck on the truck's -z side: the normal moves the car's shape out
    // of the truck's. Only a truck that drives into the car, faster than the car comes at
    // it, hit the police car.
    const vec3 away_from_truck(0.0f, 0.0f, -1.0f);
    // Positive speeds bring the two vehicles together. In the last case the truck moves at (0, 0,
    // -20) and the car at (0, 0, 5), so the truck is the one driving in faster, and it is charged.
    struct {
        const char* what;
        float truck_speed;  // towards the car
        float car_speed;    // towards the truck
        vec3 truck_across;  // across the normal
        bool charged;
    } cases[] = {
        {"both stand", 0.0f, 0.0f, vec3(0.0f, 0.0f, 0.0f), false},
        {"the car runs into the standing truck", 0.0f, 30.0f, vec3(0.0f, 0.0f, 0.0f), false},
        {"the car runs into the back of the truck driving away", -10.0f, 30.0f, vec3(0.0f, 0.0f, 0.0f), false},
        {"the car sideswipes the truck driving past it", 0.0f, 2.0f, vec3(20.0f, 0.0f, 0.0f), false},
        {"the truck barely creeps against the car", 0.5f, 0.0f, vec3(0.0f, 0.0f, 0.0f), false},
        {"head-on, the car the faster", 20.0f, 30.0f, vec3(0.0f, 0.0f, 0.0f), false},
        {"the truck drives into the standing car", 8.0f, 0.0f, vec3(0.0f, 0.0f, 0.0f), true},
        {"the truck runs down the car driving away", 20.0f, -10.0f, vec3(0.0f, 0.0f, 0.0f), true},
        {"head-on, the truck the faster", 20.0f, 5.0f, vec3(0.0f, 0.0f, 0.0f), true},
    };
    for (auto& c : cases) {
        police.offences.clear();
        // The part across the normal is added separately, so a truck can pass at 20 m/s without
        // closing in on the car at all.
        truck->body->set_linear_velocity(away_from_truck * c.truck_speed + c.truck_across);
        car->body->set_linear_velocity(away_from_truck * -c.car_speed);
        car->on_contact(own, player_truck, vec3(0.0f, 0.0f, 0.0f), away_from_truck);
        EXPECT_EQ(police.offences.size(), c.charged ? 1u : 0u) << c.what;
    }
    police.offences.clear();
    truck->body->set_linear_velocity(away_from_truck * 8.0f);
    car->body->set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
    // Reports the same hit at three points; the offences are not merged into one.
    for (int point = 0; point < 3; ++point)
        car->on_contact(own, player_truck, vec3(0.0f, 0.0f, 0.0f), away_from_truck);
    ASSERT_EQ(police.offences.size(), 3u) << "one offence per contact point";
    EXPECT_EQ(police.offences[0].first, 7u);
    EXPECT_FLOAT_EQ(police.offences[0].second, 100.0f);
    // The sphere is as fast as the one that wore the truck's parts, but it is not the player's
    // truck, so the number of offences must stay at 3.
    physics_shape_t* traffic = moving_sphere(6, vec3(20.0f, 0.0f, 0.0f));
    car->on_contact(own, traffic, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(police.offences.size(), 3u);
    EXPECT_FLOAT_EQ(car->hood ? car->hood->wear : 0.0f, 0.0f) << "the police car takes no wear";
    EXPECT_EQ(actor->scrape_time, 0.0f) << "no impact reached the player's actor";
    car->air_psi = 0.0f;
    EXPECT_FALSE(car->is_spring_brake_applied());
    EXPECT_TRUE(car->has_brake_air()) << "the car's brakes act without air";
    truck->air_psi = 0.0f;
    EXPECT_FALSE(truck->has_brake_air()) << "the truck's need it";
}

TEST_F(vehicle_physics_test_t, extra_rear_axles_are_drawn_along_the_body_and_the_models_steer_half_as_far)
{
    viewport_t view;
    view.rect = rect_t{0.0f, 64.0f, 64.0f, 0.0f};
    view.near_plane = 0.5f;
    view.far_plane = 200.0f;
    view.fov = 60.0f;
    // update_visual needs a current view to judge whether the truck can be seen. The view is
    // passed by pointer, so it has to stay alive until the pop at the end.
    gfx_view_push(&view);
    gfx_camera_identity();
    quat_t turn;
    turn.set(ypr_t(30.0f, 0.0f, 0.0f));
    truck->set_placement(placement_t(vec3(0.0f, 0.0f, -20.0f), turn));
    truck->set_steering(1.0f);
    truck->update_visual();

    const array_dyn_t<vec3>& rear = samples.truck()->rwheel_positions;
    for (unsigned j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const placement_t wheel = truck->get_wheel_visual_placement(2 + j % 2);
        // Models 2 and 3 sit right on the physics wheels. Models 0 and 1 have no physics wheel of
        // their own: they borrow the one on their side and are moved along the turned body by the
        // distance between the axles.
        const vec3 expected =
            j < 2 ? wheel.position + turn.rotate(vec3(0.0f, 0.0f, rear[j].z - rear[2 + j % 2].z)) : wheel.position;
        expect_near_vec(truck->rear_wheel_models.get(j)->get_placement_node()->get_relative().position, expected);
    }
    // Full left steering: the physics turns front wheel 0 by 55 degrees, its model by 27.5.
    const placement_t front = truck->get_wheel_visual_placement(0);
    quat_t steer, flip;
    // Half of 55 degrees is 27.5. The flip turns the model of this left wheel half round about the
    // vertical axis.
    steer.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 27.5f * 3.14159265f / 180.0f);
    flip.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 3.14159265f);
    const quat_t expected = turn * steer * flip;
    // Two turned axes are compared instead of the quaternions themselves, because q and -q stand
    // for the same turn and could differ in every sign.
    expect_near_vec(front.orientation.rotate(vec3(1.0f, 0.0f, 0.0f)), expected.rotate(vec3(1.0f, 0.0f, 0.0f)), 1e-4f);
    expect_near_vec(front.orientation.rotate(vec3(0.0f, 0.0f, -1.0f)), expected.rotate(vec3(0.0f, 0.0f, -1.0f)),
                    1e-4f);

    // Out of the view: the body model is placed, nothing else.
    const placement_t before = truck->rear_wheel_models.get(0)->get_placement_node()->get_relative();
    // The camera stands at the origin and looks along -z, so z = 30 is behind it.
    truck->set_placement(placement_t(vec3(0.0f, 0.0f, 30.0f), turn));
    truck->update_visual();
    expect_near_vec(truck->rear_wheel_models.get(0)->get_placement_node()->get_relative().position, before.position);
    expect_near_vec(truck->model->get_placement_node()->get_relative().position, vec3(0.0f, 0.0f, 30.0f));
    gfx_view_pop();
}

TEST_F(vehicle_physics_test_t, the_ground_below_takes_the_truck_and_nothing_below_leaves_it)
{
    truck->set_placement(placement_t(vec3(3.0f, 3.0f, 4.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    truck->put_on_ground();
    expect_near_vec(truck->get_placement().position, vec3(3.0f, 3.0f, 4.0f));
    ground = morva_test::make_flat_ground(scene(), 13);
    // The speed is given on purpose, so that the zero velocity expected below shows that putting
    // the truck down also stops it.
    truck->body->set_linear_velocity(vec3(1.0f, 2.0f, 3.0f));
    truck->put_on_ground();
    // The wheels (centres 0.5 m up, radius 0.5 m) rest on the ground, none inside it.
    expect_near_vec(truck->get_placement().position, vec3(3.0f, 0.0f, 4.0f));
    expect_near_vec(truck->wheel_actors[2]->get_position(), vec3(3.0f - 1.05f, 0.5f, 4.0f + 2.6f));
    expect_near_vec(truck->body->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f), 0.0f);
    truck->update_current_item();
    EXPECT_EQ(truck->get_current_item_group(), 13u);

    // Upright on a 60 degree slope, not at 75 degrees of roll.
    quat_t roll;
    // The roll is the last of the three angles. The truck hangs 5 m up, so the answer comes from
    // its tilt and not from the ground.
    roll.set(ypr_t(0.0f, 0.0f, 60.0f));
    truck->set_placement(placement_t(vec3(0.0f, 5.0f, 0.0f), roll));
    EXPECT_TRUE(truck->is_upright());
    roll.set(ypr_t(0.0f, 0.0f, 75.0f));
    truck->set_placement(placement_t(vec3(0.0f, 5.0f, 0.0f), roll));
    EXPECT_FALSE(truck->is_upright());
}

TEST_F(vehicle_physics_test_t, broken_tyre_sets_and_missing_parts_are_reported_once_and_give_no_force)
{
    // A tyre set short of seven coefficients: said at set-up, no force, no NaN.
    auto* lateral = static_cast<pacejka_data_u*>(truck->wheels->pacejka_lateral.get());
    // Trucks made from the samples share their tyre data, so shortening the set through the
    // fixture's truck also shortens it for the truck built next.
    ASSERT_TRUE(lateral->a.resize(6));
    // Counted first, so that the check below looks at the one message the new truck adds.
    const size_t before = messages.count_of("seven coefficients");
    physics_vehicle_u* short_set = make_vehicle(samples.truck());
    ASSERT_NE(short_set, nullptr);
    EXPECT_EQ(messages.count_of("seven coefficients"), before + 1);
    short_set->wheel_contact[2] = true;
    short_set->wheel_actors[2]->set_linear_velocity(vec3(3.0f, 0.0f, 0.0f));
    // Starts at ones, so a zero afterwards has been written by the call and is not just left over.
    vec3 out(1.0f, 1.0f, 1.0f);
    short_set->compute_lateral_force(&out, 2, 0.0f);
    expect_near_vec(out, vec3(0.0f, 0.0f, 0.0f), 0.0f);

    // A degenerate longitudinal set (D = 0 at every load): reported once, force 0.
    auto* longitudinal = static_cast<pacejka_data_u*>(truck->wheels->pacejka_longitudinal.get());
    // With both coefficients 0 the peak is 0, and dividing by it would give infinity or NaN. Three
    // calls must still give a zero force, a finite spin and a single message.
    longitudinal->a[0] = 0.0f;
    longitudinal->a[1] = 0.0f;
    truck->wheel_contact[2] = truck->wheel_contact[3] = true;
    truck->throttle = 1.0f;
    for (int i = 0; i < 3; ++i) {
        out = vec3(0.0f, 0.0f, 0.0f);
        truck->compute_wheel_forces(&out, 2, 10.0f);
        expect_near_vec(out, vec3(0.0f, 0.0f, 0.0f), 0.0f);
        EXPECT_TRUE(std::isfinite(truck->wheel_spin[2]));
    }
    EXPECT_EQ(messages.count_of("that force is 0"), 1u);

    // No parts at all: neutral only, no torque, no brake, no grip, no wear; nothing breaks.
    physics_vehicle_u* bare = make_vehicle(samples.truck(), {});
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(messages.has("has no engine", message_t::WARNING));
    EXPECT_TRUE(messages.has("has no tyres", message_t::WARNING));
    bare->set_gear(1);
    EXPECT_EQ(bare->get_gear(), 0);
    EXPECT_FLOAT_EQ(bare->get_engine_torque(2000.0f, 1.0f), 0.0f);
    bare->throttle = 1.0f;
    bare->brake = 1.0f;
    bare->speed = 5.0f;
    // Half a second with full throttle and full brake, so that the drive and brake code both run
    // without their parts.
    for (int i = 0; i < 30; ++i)
        bare->update(bare->body);
    bare->add_collision_wear(1.0f);
    bare->update_breakdowns(300.0f);
    EXPECT_TRUE(std::isfinite(bare->get_rpm()));
    EXPECT_TRUE(std::isfinite(bare->get_placement().position.y));

    // A gear without a ratio entry has ratio 0 and carries no engine speed over.
    gearbox()->ratios.resize(3);
    EXPECT_FLOAT_EQ(truck->get_total_ratio(5), 0.0f);
    truck->gear = 2;
    truck->rpm = 1500.0f;
    // The shift from second to first would give 1500 x ratios[1] / 0, so a current ratio of 0 has
    // to be caught before the division.
    gearbox()->ratios[2] = 0.0f;
    EXPECT_FLOAT_EQ(truck->get_rpm_for_gear(1), 0.0f);
}

TEST_F(vehicle_physics_test_t, a_look_the_body_model_lacks_refuses_the_set_up_and_the_vehicle_does_nothing)
{
    vehicle_u* owned = samples.make_owned(samples.truck());
    string_to_token(&owned->look, string("nosuch"));
    owner_ptr_t<physics_vehicle_4wheel_u> broken;
    broken.set(usystem->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->setup(scene(), owned));
    EXPECT_TRUE(messages.has("Wrong vehicle model!"));
    EXPECT_EQ(broken->body, nullptr);
    // None of these calls is followed by a check: getting through them with no body, joints or
    // model is the test.
    broken->set_placement(UPRIGHT);
    broken->set_position(vec3(1.0f, 2.0f, 3.0f));
    broken->put_on_ground();
    broken->update(nullptr);
    broken->update_visual();
    broken->update_model();
    broken->hold_still();
    broken->stop();
    EXPECT_FALSE(broken->setup(scene(), nullptr));

    // A definition whose wheels have no radius cannot roll: refused as well.
    samples.truck()->wheel_radius = 0.0f;
    EXPECT_EQ(make_vehicle(samples.truck()), nullptr);
    EXPECT_TRUE(messages.has("cannot roll"));
}

}  // namespace
