// trailer scenario tests: the sample truck towing the sample trailer on flat ground, and a loose trailer rolling to a stop
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/vehicle/trailer.h"
#include "mvcore/math/geometry_points.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// With the identity rotation (w first) a point in a body's own axes, such as a hook, keeps its
// offset in the world.
const quat_t NO_TURN(1.0f, 0.0f, 0.0f, 0.0f);

// SetUp builds a 400 m square of ground, loads the trailer definitions and sets up one trailer
// from the first of them; the truck is made by the test that needs it.
class trailer_scenario_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        ground = morva_test::make_flat_ground(scene(), 13, 400.0f);
        storage.set(usystem->create_unit(vehicle_storage_u::unit_descriptor));
        ASSERT_EQ(unit_array_append_setup(storage.get(), &trailer_vehicle_data_u::unit_descriptor,
                                          "/vehicle/trailer/trailer_storage.vkt"),
                  3u)
            << messages.all();
        auto* definition = static_cast<trailer_vehicle_data_u*>(storage->get(0));
        trailer.set(usystem->create_unit(trailer_actor_u::unit_descriptor));
        ASSERT_TRUE(trailer->setup(scene(), samples.make_owned(definition, {}), nullptr)) << messages.all();
    }
    void TearDown() override
    {
        // The trailer goes before the ground it stands on and the storage that holds its
        // definition; the base fixture ends last.
        trailer.clear();
        delete ground;
        storage.clear();
        vehicle_sim_fixture_t::TearDown();
    }

    owner_ptr_t<vehicle_storage_u> storage;
    owner_ptr_t<trailer_actor_u> trailer;
    physics_shape_t* ground = nullptr;
};

TEST_F(trailer_scenario_test_t, a_towed_trailer_keeps_its_hook_on_the_truck_and_follows_its_heading)
{
    physics_vehicle_4wheel_u* truck = make_vehicle(samples.truck());
    ASSERT_NE(truck, nullptr) << messages.all();
    truck->set_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), NO_TURN));
    const driveable_vehicle_data_u* data = truck->definition.get();
    const vec3 hook = data->thook_position;
    // Without a turn, body position plus hook_point is the trailer's hook, so subtracting
    // hook_point puts it exactly on the truck's hook and the hitch starts without a gap.
    trailer->set_world_placement(placement_t(hook - trailer->hook_point, NO_TURN));
    trailer->hitch(truck->body, hook);
    steps(60);  // settle on the ground

    const float rate = float(scene()->get_step_count());
    float worst_gap = 0.0f, worst_angle = 0.0f;
    for (unsigned i = 0; i < unsigned(20.0f * rate); ++i) {
        // The truck is held at 6 m/s straight ahead; the trailer only follows through the hitch.
        truck->body->set_linear_velocity(vec3(0.0f, 0.0f, -6.0f));
        steps(1);
        trailer->update(1.0f / rate);
        // The first second is left out, since the jerk of pulling away from rest is not what the
        // limits below are for.
        if (i < unsigned(rate))
            continue;
        const placement_t at = truck->body->placement_to_world(truck->body->get_current_placement());
        // Both hook points are worked out from the bodies' own placements, so the gap shows how
        // far the joint has really stretched.
        const vec3 truck_hook = at.position + at.orientation.rotate(hook);
        const placement_t body = trailer->body->placement_to_world(trailer->body->get_current_placement());
        const vec3 trailer_hook = body.position + body.orientation.rotate(trailer->hook_point);
        worst_gap = std::fmax(worst_gap, (truck_hook - trailer_hook).length());
        const float angle = vec3_angle(at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f)),
                                       body.orientation.rotate(vec3(0.0f, 0.0f, -1.0f)));
        // Radians to degrees, 180 / pi.
        worst_angle = std::fmax(worst_angle, angle * 57.29578f);
    }
    EXPECT_LT(worst_gap, 0.05f);
    EXPECT_LT(worst_angle, 2.0f);
    // 20 s at 6 m/s is about 120 m along -z; the limit of 100 leaves room for the trailer starting
    // behind the truck.
    EXPECT_LT(trailer->get_placement().position.z, -100.0f) << "the trailer came along";
}

TEST_F(trailer_scenario_test_t, a_loose_trailer_rolling_at_three_metres_a_second_stops_within_three_seconds)
{
    trailer->set_world_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), NO_TURN));
    steps(60);
    const vec3 rolling(0.0f, 0.0f, -3.0f);
    trailer->body->set_linear_velocity(rolling);
    // The wheels are bodies of their own; left at rest they would drag on the body from the first
    // step.
    for (physics_actor_dynamic_t* wheel : trailer->wheels)
        wheel->set_linear_velocity(rolling);
    steps(3 * scene()->get_step_count());
    // The physics body's velocity is multiplied by the scene's scale before it is compared in
    // metres per second.
    EXPECT_LT((trailer->body->body_get_linear_velocity() * scene()->get_scale()).length(), 0.1f);
}

}  // namespace
