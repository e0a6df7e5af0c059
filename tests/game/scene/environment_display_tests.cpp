// environment display tests: the sample skybox at noon and at night and the rain drawn through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/management/base_ctrl.h"
#include "game/scene/environment.h"
#include "game/scene/rain.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/gl_display_fixture.h"

using namespace morva;

namespace {

// The sample sky textures' two gradient ends (sum of red, green and blue): the day sky
// runs from 5a8ed2 to c8dcf0, the night sky from 04060e to 141a2c.
constexpr int DAY_SKY = ((0x5a + 0x8e + 0xd2) + (0xc8 + 0xdc + 0xf0)) / 2;
constexpr int NIGHT_SKY = ((0x04 + 0x06 + 0x0e) + (0x14 + 0x1a + 0x2c)) / 2;

// The display host with the scene and a world whose environment has the sample sun data,
// skybox and weather.
class environment_display_test_t : public gl_display_test_t {
protected:
    environment_display_test_t() : gl_display_test_t("environment display tests") {}

    void SetUp() override
    {
        gl_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_environment_units(bindery);
        }
        view.near_plane = 0.5f;
        view.far_plane = 1000.0f;
        view.fov = 60.0f;
        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        world->environment.set(unit_system_t::get_default()->create_unit(environment_u::unit_descriptor));
        ASSERT_TRUE(world->environment);
        ASSERT_NE(world->environment->sky_material(), nullptr) << m_messages.all();
    }

    void drop_drawn() override
    {
        world.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_environment_units(bindery);
        }
        scene_teardown();
        unit_system_t::clean_garbage();
    }

    // One frame at the hour from a camera at the origin looking north and a little up:
    // the sky, then the weather.
    std::vector<uint8_t> draw_frame(uint32_t minutes)
    {
        environment_u* e = world->environment.get();
        e->set_time_of_day(minutes, 0.0f);
        begin_frame();
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        quat_t look;
        look.set(ypr_t(0.0f, 10.0f, 0.0f));
        scene_apply_camera(placement_t(vec3(0.0f, 2.0f, 0.0f), look), context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
        context->clear(true, true, false);
        e->draw_skybox();
        shaderlib_queue_render_and_flush(context);
        e->draw_weather(false, false);
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        return read_back_frame();
    }
    // The mean of red + green + blue over the frame.
    static int mean_brightness(const std::vector<uint8_t>& pixels)
    {
        long sum = 0;
        for (uint8_t v : pixels)
            sum += v;
        return int(sum / long(pixels.size() / 3));
    }

    owner_ptr_t<base_ctrl_u> world;
};

TEST_F(environment_display_test_t, the_noon_sky_is_brighter_than_the_night_sky)
{
    ASSERT_TRUE(use_path(5));
    const int noon = mean_brightness(draw_frame(13 * 60));
    const int night = mean_brightness(draw_frame(23 * 60));
    EXPECT_GE(noon - night, (DAY_SKY - NIGHT_SKY) / 2) << "noon " << noon << ", night " << night;
    EXPECT_GT(night, 0) << "the night sky is drawn too";
    // Over the hour the sky changes (04:00 night, 05:00 dawn) it blends from one to the other.
    const int before = mean_brightness(draw_frame(4 * 60));
    const int halfway = mean_brightness(draw_frame(4 * 60 + 30));
    const int after = mean_brightness(draw_frame(5 * 60));
    EXPECT_GT(halfway, before + (after - before) / 4) << before << " " << halfway << " " << after;
    EXPECT_LT(halfway, after - (after - before) / 4) << before << " " << halfway << " " << after;
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(environment_display_test_t, rain_adds_drops_the_dry_frame_lacks)
{
    ASSERT_TRUE(use_path(5));
    const std::vector<uint8_t> dry = draw_frame(23 * 60);
    world->environment->set_rain_intensity(1.0f);
    ASSERT_EQ(rain_u::drawn_vertex_count(), 3000u);
    const std::vector<uint8_t> wet = draw_frame(23 * 60);
    ASSERT_EQ(dry.size(), wet.size());
    int brighter = 0;
    for (size_t i = 0; i + 2 < dry.size(); i += 3)
        brighter += int(wet[i]) + wet[i + 1] + wet[i + 2] > int(dry[i]) + dry[i + 1] + dry[i + 2] + 6;
    EXPECT_GT(brighter, 0) << "no drop pixel";
    EXPECT_LT(brighter, SIZE * SIZE / 2) << "drops, not a curtain";
    world->environment->set_rain_intensity(0.0f);
}

// The drops' effect reads a normal as well as positions, colours and texture coordinates:
// rain and snow give it every one, so drawing them reports no missing attribute.
TEST_F(environment_display_test_t, rain_and_snow_give_their_effect_every_attribute_it_reads)
{
    ASSERT_TRUE(use_path(5));
    world->environment->set_rain_intensity(1.0f);
    draw_frame(12 * 60);
    world->environment->set_rain_intensity(0.0f);
    world->environment->set_snow_intensity(1.0f);
    draw_frame(12 * 60);
    world->environment->set_snow_intensity(0.0f);
    EXPECT_EQ(m_messages.count_of("did not provided vertex attribute"), 0u) << m_messages.all();
}

}  // namespace
