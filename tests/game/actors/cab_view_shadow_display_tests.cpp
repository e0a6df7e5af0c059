// the player's truck's shadow on the sample map's road at noon: laid on the ground beside the truck in the camera behind it, left out in the bumper camera; drawn through the OpenGL driver plug-in and read back
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/camera.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/snd_host.h"
#include "platform/dl/dl.h"
#include "tests/game/segments/map_display_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

using namespace morva;

namespace {

// The sample map's display world with the sample truck of the player's actor standing on
// Testville's main road, a game process whose view is the test's and the world's active
// camera where the frame's eye is (the projection is cut to the view the camera sees).
class cab_view_shadow_display_test_t : public morva_display::map_display_test_t {
protected:
    cab_view_shadow_display_test_t() : map_display_test_t("cab view shadow display tests") {}

    bool update_test_units(bindery_t& bindery) override
    {
        register_vehicle_data_units(bindery);
        return register_camera_units(bindery);
    }
    void SetUp() override
    {
        map_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // Noon: the sun straight above.
        scene_sun_light()->set_direction(vec3(0.0f, -1.0f, 0.0f));
        snd_common_init(plat::dl_program());
        snd_setup();
        morva_test::vehicle_samples_t::register_classes(true);
        std::string why;
        ASSERT_TRUE(samples.load(&why)) << why << m_messages.all();
        process = std::make_unique<game_proc_t>();
        process->context = context;
        process->view = view;
        world->setup_physics_world();
        camera.set(unit_system_t::get_default()->create_unit(debug_camera_u::unit_descriptor));
        ASSERT_TRUE(camera);
        world->active_camera = camera.get();

        vec3 along;
        stand = road_point(0, 0.5f, 0.0f, &along);
        along.y = 0.0f;
        ASSERT_TRUE(along.normalize());
        side = vec3(-along.z, 0.0f, along.x);
        // The truck faces along the road (its forward is -z).
        quat_t heading;
        heading.set(ypr_t(std::atan2(-along.x, -along.z) * 180.0f / morva_display::PI, 0.0f, 0.0f));
        actor.set(unit_system_t::get_default()->create_unit(game_actor_u::unit_descriptor));
        ASSERT_TRUE(actor);
        actor->setup(samples.make_owned(samples.truck()), nullptr, nullptr,
                     placement_t(stand + vec3(0.0f, 0.6f, 0.0f), heading));
        ASSERT_NE(actor->live_truck(), nullptr) << m_messages.all();
        ASSERT_NE(actor->shadow_projector.get(), nullptr);
        eye = above(stand, along, 20.0f);
        camera->placement_position = eye.position;
        camera->placement_orientation = eye.orientation;
    }
    void drop_world() override
    {
        actor.clear();
        samples.clear();
        if (world)
            world->active_camera = nullptr;
        camera.clear();
        if (process)
            process->context = nullptr;
        process.reset();
        map_display_test_t::drop_world();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        snd_teardown();
    }

    // The road from the eye with the actor's shadow in the camera mode (the truck itself is
    // left out of the picture, so the ground under and beside it shows).
    std::vector<uint8_t> draw_ground(int32_t mode)
    {
        actor->camera_mode = mode;
        begin_camera_frame(eye);
        for (segment_t* segment : world->segment_pool)
            segment->draw(true);
        shaderlib_queue_render_and_flush(context);
        actor->render_shadow_projection(context);
        gfx_view_pop();
        return read_back_frame();
    }
    // The pixel a world point lands on, straight below the eye of `above` (the road's
    // direction to the image's right, its left side to the top).
    int row_of(const vec3& point) const
    {
        const float across = (point - stand).dot(side);  // metres to the road's right
        const float half = 20.0f * std::tan(view.fov * 0.5f * morva_display::PI / 180.0f);
        return int((0.5f + 0.5f * across / half) * SIZE);
    }

    morva_test::vehicle_samples_t samples;
    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<debug_camera_u> camera;
    owner_ptr_t<game_actor_u> actor;
    vec3 stand, side;
    placement_t eye;
};

TEST_F(cab_view_shadow_display_test_t, at_noon_the_ground_beside_the_truck_is_darker_behind_it_than_from_the_bumper)
{
    ASSERT_TRUE(use_path(5));
    const physics_vehicle_4wheel_u* truck = actor->live_truck();
    ASSERT_NE(truck, nullptr);
    // Beside the truck: 0.4 of its width from its middle, on the road.
    const int y = row_of(stand + side * (0.4f * truck->get_size().x));
    ASSERT_GT(y, 2);
    ASSERT_LT(y, SIZE - 3);
    const colour_t behind = mean(draw_ground(1), SIZE / 2, y);
    const colour_t bumper = mean(draw_ground(3), SIZE / 2, y);
    EXPECT_LT(brightness(behind), brightness(bumper) * 17 / 20) << text(behind) << " against " << text(bumper);
    EXPECT_GT(brightness(bumper), 3 * 20) << "the road is lit " << text(bumper);
    EXPECT_FALSE(m_messages.has("/material/decal/")) << m_messages.all();
}

}  // namespace
