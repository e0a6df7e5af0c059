// the player's truck on a display: the actor draws the sample truck, its wheels and its driver through the scene set-up and the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "tests/game/actors/actor_display_fixture.h"

using namespace morva;

namespace {

// The shared actor display host: the player's actor on the sample truck at the origin.
class player_actor_display_test_t : public actor_display_test_t {
protected:
    player_actor_display_test_t() : actor_display_test_t("player actor display tests") {}

    // The pixel a world point lands on (the camera looks along its own -z, horizontal field
    // of view FOV over a square view; the frame read back has its rows from the top down).
    static bool project(const placement_t& camera, const vec3& point, int* x, int* y)
    {
        quat_t inverse = camera.orientation;
        inverse.invert();
        const vec3 local = inverse.rotate(point - camera.position);
        if (local.z >= -0.1f)
            return false;
        const float t = std::tan(FOV * 3.14159265f / 360.0f);
        *x = int((local.x / -local.z / t + 1.0f) * 0.5f * SIZE);
        *y = int((1.0f - local.y / -local.z / t) * 0.5f * SIZE);
        return *x >= 0 && *x < SIZE && *y >= 0 && *y < SIZE;
    }
};

TEST_F(player_actor_display_test_t, the_actor_draws_the_truck_its_wheels_and_its_driver)
{
    physics_vehicle_4wheel_u* truck = actor->live_truck();
    ASSERT_NE(actor->driver_model.get(), nullptr);
    // The set-up starts in the interior view, which leaves the truck undrawn: from behind.
    ASSERT_EQ(actor->camera_mode, 2);
    actor->set_camera_mode(1);
    // From the truck's right, a little above the cab, level with the driver: he shows
    // through the open side windows.
    const vec3 seat = truck->definition->driver_pos;
    quat_t look;
    look.set(ypr_t(90.0f, -7.3f, 0.0f));
    const placement_t camera(vec3(12.0f, 4.2f, seat.z), look);
    std::vector<vec3> centres;
    const placement_t body = truck->body->get_world_placement2();
    centres.push_back(body.position + body.orientation.rotate(truck->body->get_centre_offset()));
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        centres.push_back(truck->get_wheel_visual_placement(i).position);
    // The driver's chest, 0.3 m above his seat.
    const vec3 chest = seat + vec3(0.0f, 0.3f, 0.0f);

    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        actor->create_driver_model();
        const std::vector<uint8_t> pixels = draw_frame(camera);
        for (size_t n = 0; n < centres.size(); ++n) {
            SCOPED_TRACE(n);
            int x = 0, y = 0;
            ASSERT_TRUE(project(camera, centres[n], &x, &y));
            EXPECT_FALSE(is_background(at(pixels, x, y))) << x << ", " << y << ": " << text(at(pixels, x, y));
        }
        EXPECT_TRUE(is_background(at(pixels, 0, SIZE - 1))) << "the clear colour around it";

        int x = 0, y = 0;
        ASSERT_TRUE(project(camera, chest, &x, &y));
        const colour_t driver = at(pixels, x, y);
        EXPECT_FALSE(is_background(driver)) << text(driver);
        // Without the driver the window shows what lies behind him.
        actor->driver_model.clear();
        const colour_t empty = at(draw_frame(camera), x, y);
        EXPECT_TRUE(is_background(empty)) << "through both windows: " << text(empty);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[Actor]")) << m_messages.all();
}

}  // namespace
