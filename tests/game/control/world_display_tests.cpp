// world display tests: the game controller's main view of the sample map from a camera above the first road, and the menu controller's grey under the menu windows, through the OpenGL driver plug-in
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/camera.h"
#include "game/scene/scene.h"
#include "game/segments/segment_cache.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/scene_display_fixture.h"

using namespace morva;

namespace {

// The frames the game view may take to build the segments in view.
constexpr unsigned SETTLING_FRAMES = 100;

class world_display_test_t : public scene_display_test_t {
protected:
    world_display_test_t() : scene_display_test_t("world display tests") {}

    bool update_test_units(bindery_t& bindery) override
    {
        const bool controllers = register_controller_units(bindery);
        return register_camera_units(bindery) && controllers;
    }

    void SetUp() override
    {
        scene_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        process = std::make_unique<game_proc_t>();
        process->context = context;
    }

    void drop_world() override
    {
        camera.clear();
        held.clear();
        unit_system_t::clean_garbage();
        if (process)
            process->context = nullptr;
        process.reset();
    }

    // A frame of the controller's render under the test's view.
    std::vector<uint8_t> frame(controller_u* controller)
    {
        begin_frame();
        gfx_view_push(&view);
        scene_set_projection(&view, context);
        controller->render();
        gfx_view_pop();
        return read_back_frame();
    }

    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<unit_base_t> held;
    owner_ptr_t<debug_camera_u> camera;
};

TEST_F(world_display_test_t, the_game_view_from_above_the_first_road_shows_road_apart_from_the_sky)
{
    held.set(unit_system_t::get_default()->create_unit(game_ctrl_u::unit_descriptor));
    auto* game = static_cast<game_ctrl_u*>(held.get());
    ASSERT_NE(game, nullptr);
    game->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    load_sample_definitions(*game->resource_server.get());
    ASSERT_TRUE(game->load_map_file(string("/map/sample.mbd"))) << m_messages.all();
    ASSERT_TRUE(use_path(5));

    // A free camera 5 m above the first road, 30 m along it, looking along it.
    camera.set(unit_system_t::get_default()->create_unit(debug_camera_u::unit_descriptor));
    ASSERT_TRUE(camera);
    camera->position = vec3(30.0f, 5.0f, 0.0f);
    camera->attitude = attitude_t(-1.5707964f, 0.0f, 0.0f);
    game->active_camera = camera.get();

    // The game spreads the building of segments over its frames: the item work of a frame
    // has a budget that the world's update renews, so on a loaded machine the first frame
    // may build no road at all. Frames run as the game runs them (update, then render)
    // until one does its item work within the budget and builds no further segment: every
    // road in view then has its segment, and that frame draws them all.
    std::vector<uint8_t> pixels;
    bool settled = false;
    for (unsigned i = 0; i < SETTLING_FRAMES && !settled; ++i) {
        const unsigned built = game->segment_pool.count();
        game->update();
        pixels = frame(game);
        settled = game->time_used_ms <= game->time_budget_ms && game->segment_pool.count() == built;
    }
    ASSERT_TRUE(settled) << "the segments in view are still being built after " << SETTLING_FRAMES << " frames";
    EXPECT_FALSE(m_messages.has("No active camera present")) << m_messages.all();
    EXPECT_GT(game->segment_pool.count(), 0u);
    const colour_t road = at(pixels, SIZE / 2, SIZE * 3 / 4), sky = at(pixels, 1, 1);
    EXPECT_EQ(text(sky), text(colour_t{0, 0, 0})) << "the clear colour above the horizon";
    EXPECT_GT(road.r + road.g + road.b, 3 * 15) << text(road) << m_messages.all();
}

// The menu controller draws no world: its view is the grey the main menu's windows are
// drawn over (the menu itself is the interface's, checked by the main menu's own runs).
TEST_F(world_display_test_t, the_menu_controller_clears_to_grey_under_the_menu_windows)
{
    held.set(unit_system_t::get_default()->create_unit(menu_ctrl_u::unit_descriptor));
    ASSERT_TRUE(held);
    const std::vector<uint8_t> pixels = frame(static_cast<menu_ctrl_u*>(held.get()));
    const colour_t c = at(pixels, SIZE / 2, SIZE / 2);
    EXPECT_NEAR(c.r, 46, 1);
    EXPECT_NEAR(c.g, 46, 1);
    EXPECT_NEAR(c.b, 46, 1);
}

}  // namespace
