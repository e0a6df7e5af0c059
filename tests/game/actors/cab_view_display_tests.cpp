// cab view on a display: the interior view draws the cabin over a world nearer than it, and at night the low beam lights the road ahead
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/actors/visual_interior.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/gfx_frontend.h"
#include "mvshared/render/r_view.h"
#include "tests/game/actors/actor_display_fixture.h"
#include "tests/game/host_run/game_run.h"

using namespace morva;

namespace {

constexpr float PI = 3.14159265f;

// The shared actor display host with the player's actor in the interior view with its
// cabin, under a brighter sun from above and a view from 0.1 m.
class cab_view_display_test_t : public actor_display_test_t {
protected:
    cab_view_display_test_t() : actor_display_test_t("cab view display tests") {}

    void SetUp() override
    {
        actor_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        scene_sun_light()->ambient = vec4(0.5f, 0.5f, 0.5f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.5f, 0.5f, 0.5f, 0.0f);
        scene_sun_light()->set_direction(vec3(0.0f, -1.0f, -0.2f));
        view.near_plane = 0.1f;
        ASSERT_NE(actor->interior.get(), nullptr) << m_messages.all();
    }

    void drop_drawn() override
    {
        near_thing.clear();
        actor_display_test_t::drop_drawn();
    }

    // One frame from the eye at the origin looking as the cabin's camera looks: the near
    // thing drawn as the world, then (with the interior) the actor's interior view.
    std::vector<uint8_t> draw_frame(const placement_t& eye, bool interior, bool world_drawn = true)
    {
        begin_camera_frame(eye);
        if (model_object_u* thing = world_drawn ? near_thing.get() : nullptr) {
            thing->get_placement_node()->set_relative(thing_at);
            thing->draw();
        }
        shaderlib_queue_render_and_flush(context);
        if (interior)
            actor->update_interior_view(context);
        return end_camera_frame();
    }

    // The pixel of a point seen from the eye through the cabin's own camera: 60 degrees
    // across, the width over height of the game's view (4:3 without a game process) on the square
    // window; rows from the top down.
    static bool project(const placement_t& eye, const vec3& point, int* x, int* y)
    {
        quat_t inverse = eye.orientation;
        inverse.invert();
        const vec3 local = inverse.rotate(point - eye.position);
        if (local.z >= -0.1f)
            return false;
        const float t = std::tan(30.0f * PI / 180.0f);
        *x = int((local.x / -local.z / t + 1.0f) * 0.5f * SIZE);
        *y = int((1.0f - local.y / -local.z / t * (4.0f / 3.0f)) * 0.5f * SIZE);
        return *x >= 0 && *x < SIZE && *y >= 0 && *y < SIZE;
    }

    static bool same(const colour_t& a, const colour_t& b)
    {
        return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
    }

    owner_ptr_t<model_object_u> near_thing;
    placement_t thing_at;
};

TEST_F(cab_view_display_test_t, the_cabin_covers_a_world_drawn_nearer_than_it_once_the_depth_is_cleared)
{
    ASSERT_EQ(actor->camera_mode, 2);
    // The driver looks down at the dashboard: the eye as the interior view sets it, the
    // truck's orientation turned by the cabin camera's head attitude.
    auto* camera = static_cast<actor_interior_camera_u*>(actor->live_truck()->definition->interior_camera.get());
    ASSERT_NE(camera, nullptr);
    camera->view_attitude = attitude_t(0.0f, -25.0f * PI / 180.0f, 0.0f);
    const placement_t eye(vec3(0.0f, 0.0f, 0.0f), camera->view_attitude.get_quaternion());
    // The speedometer's dial on the dashboard's face, and the world: a wheel standing
    // halfway along the line of sight to it, nearer than the dashboard.
    const vec3 dial(-0.08f, -0.44f, -1.245f);
    unit_base_t* wheel_model = samples.truck()->rwheel_model;
    ASSERT_NE(wheel_model, nullptr);
    near_thing.set(static_cast<model_desc_u*>(wheel_model)->create_object(0, 0, nullptr, false));
    ASSERT_TRUE(near_thing);
    ASSERT_TRUE(model_object_use_scene_packets(near_thing.get()));
    thing_at = placement_t(dial * 0.5f, quat_t(1.0f, 0.0f, 0.0f, 0.0f));

    int x = 0, y = 0;
    ASSERT_TRUE(project(eye, dial, &x, &y));
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        // Without the interior view the wheel shows at the pillar's pixel.
        const colour_t world_only = at(draw_frame(eye, false), x, y);
        EXPECT_FALSE(std::abs(world_only.r - 26) <= 3 && std::abs(world_only.b - 153) <= 3) << text(world_only);
        // The dial alone over the clear colour.
        const colour_t cabin = at(draw_frame(eye, true, false), x, y);
        EXPECT_FALSE(same(cabin, world_only)) << text(cabin) << " against " << text(world_only);
        // With the world nearer than it, the depth is cleared and the dial covers the wheel;
        // the world stays where the cabin does not reach (the top corner, through the
        // windscreen above the dashboard).
        const std::vector<uint8_t> pixels = draw_frame(eye, true);
        EXPECT_TRUE(same(at(pixels, x, y), cabin)) << x << ", " << y << ": " << text(at(pixels, x, y));
        const colour_t corner = at(pixels, SIZE / 2, 1);
        EXPECT_TRUE(same(corner, at(draw_frame(eye, false), SIZE / 2, 1))) << text(corner);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[glass]")) << m_messages.all();
}

// The mean brightness of the road ahead in a host screenshot: the middle of the band
// between the horizon and the cabin's dashboard.
double road_brightness(const host_run_image_t& shot)
{
    double sum = 0.0;
    unsigned n = 0;
    for (unsigned y = shot.height / 2; y < shot.height * 9 / 16; y += 2)
        for (unsigned x = shot.width * 2 / 5; x < shot.width * 3 / 5; x += 2) {
            const unsigned char* p = shot.at(x, y);
            sum += p[0] + p[1] + p[2];
            ++n;
        }
    return n ? sum / (3.0 * n) : 0.0;
}

// The saved career's clock (info and economy) set to the minute of the day.
void set_clock(const game_run_t& run, int minute)
{
    for (const char* name : {"/Morva/save/1/info.vkt", "/Morva/save/1/game.vkt"}) {
        const std::string path = run.documents + name;
        std::stringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        std::string s = text.str();
        for (const char* key : {"time: 720", "game_time: 720"}) {
            const size_t at = s.find(key);
            if (at != std::string::npos)
                s.replace(at, std::string(key).size(),
                          std::string(key).substr(0, std::string(key).size() - 3) + std::to_string(minute));
        }
        std::ofstream(path, std::ios::binary) << s;
    }
}

TEST(cab_view_run, at_night_the_low_beam_makes_the_road_ahead_brighter)
{
    game_run_t run("cab_night");
    ASSERT_FALSE(run.folder.empty());
    run.write_career_on_the_road();
    set_clock(run, 23 * 60);
    // Set-1 code of the light key (L): off once the loading window (shown through the start's
    // countdown) is gone, then low beam.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "3 screenshot", "+0.3s t_key 0x26",
                "+1.2s screenshot", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    host_run_image_t dark, lit;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &dark)) << log;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &lit)) << log;
    const double before = road_brightness(dark), after = road_brightness(lit);
    RecordProperty("road_dark", int(before));
    RecordProperty("road_lit", int(after));
    EXPECT_GT(after, before + 8.0) << before << " -> " << after;
}

}  // namespace
