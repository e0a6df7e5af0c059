// vehicles on a display: the sample truck set up in a scene and drawn with its visual models through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <vector>

#include "game/physics/physics_actor.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "tests/game/vehicle/vehicle_display_fixture.h"

using namespace morva;

namespace {

// The shared vehicle display host; the test sets its truck up in the world.
class vehicle_display_test_t : public sample_vehicles_display_test_t {
protected:
    vehicle_display_test_t() : sample_vehicles_display_test_t("vehicle display tests") {}

    void drop_drawn() override
    {
        truck.clear();
        sample_vehicles_display_test_t::drop_drawn();
    }

    // The truck's update_visual.
    void queue_vehicles() override
    {
        truck->update_model();
        truck->update_visual();
    }

    owner_ptr_t<physics_vehicle_4wheel_u> truck;
};

TEST_F(vehicle_display_test_t, the_sample_truck_shows_its_body_and_its_four_wheels)
{
    truck.set(unit_system_t::get_default()->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
    ASSERT_TRUE(truck);
    ASSERT_TRUE(truck->setup(world->physics_scene, samples.make_owned(samples.truck()))) << m_messages.all();
    quat_t turn;
    turn.set(ypr_t(20.0f, 0.0f, 0.0f));
    truck->set_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), turn));
    truck->set_steering(0.6f);

    // From the truck's right and above it, looking down at it.
    quat_t look;
    look.set(ypr_t(90.0f, -20.0f, 0.0f));
    const placement_t camera(vec3(11.0f, 5.0f, 0.0f), look);
    std::vector<vec3> centres;
    const placement_t body = truck->body->get_world_placement2();
    centres.push_back(body.position + body.orientation.rotate(truck->body->get_centre_offset()));
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        centres.push_back(truck->get_wheel_visual_placement(i).position);

    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        const std::vector<uint8_t> pixels = draw_frame(camera);
        for (size_t n = 0; n < centres.size(); ++n) {
            SCOPED_TRACE(n);
            int x = 0, y = 0;
            ASSERT_TRUE(project(camera, centres[n], &x, &y));
            const colour_t c = at(pixels, x, y);
            EXPECT_FALSE(is_background(c)) << x << ", " << y << ": " << c.r << " " << c.g << " " << c.b;
        }
        EXPECT_TRUE(is_background(at(pixels, 0, SIZE - 1))) << "the clear colour around it";
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[phys]")) << m_messages.all();
}

}  // namespace
