// the player's truck on a display: the actor draws the sample truck, its wheels and its driver through the scene set-up and the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_view.h"
#include "platform/dl/dl.h"
#include "tests/game/scene/gl_display_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

using namespace morva;

namespace {

constexpr float FOV = 60.0f;

// The shared display host with the model loaders, the scene, the host's sound front end
// without a device, the sample vehicles, a world container with its physics world and the
// player's actor set up with the sample truck at the origin.
class player_actor_display_test_t : public gl_display_test_t {
protected:
    player_actor_display_test_t() : gl_display_test_t("player actor display tests") {}

    void SetUp() override
    {
        gl_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        snd_common_init(plat::dl_program());
        snd_setup();
        scene_sun_light()->ambient = vec4(0.2f, 0.2f, 0.2f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_sun_light()->set_direction(vec3(-1.0f, -0.5f, -0.3f));
        view.near_plane = 0.5f;
        view.far_plane = 200.0f;
        view.fov = FOV;

        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        morva_test::vehicle_samples_t::register_classes(true);
        std::string why;
        ASSERT_TRUE(samples.load(&why)) << why << m_messages.all();
        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        world->setup_physics_world();
        actor.set(unit_system_t::get_default()->create_unit(game_actor_u::unit_descriptor));
        ASSERT_TRUE(actor);
        actor->setup(samples.make_owned(samples.truck()), nullptr, nullptr,
                     placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        ASSERT_NE(actor->live_truck(), nullptr) << m_messages.all();
    }

    void drop_drawn() override
    {
        actor.clear();
        samples.clear();
        world.clear();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
        }
        snd_teardown();
        scene_teardown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
    }

    // One frame from the camera: the actor's visuals over the clear colour, read back.
    std::vector<uint8_t> draw_frame(const placement_t& camera)
    {
        begin_frame();
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        scene_apply_camera(camera, context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
        context->clear(true, true, false);
        actor->update_vehicle_model();
        actor->update_visuals(false);
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        return read_back_frame();
    }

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
    static bool is_background(const colour_t& c)
    {
        return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 153) <= 3;
    }

    morva_test::vehicle_samples_t samples;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<game_actor_u> actor;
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
