// environment: sun profiles over the hours, the sun's arc, the light, fog and sky of the clock, the street lamps and the editor's colours and saving
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/scene/scene.h"
#include "game/scene/scene_lights.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_unit.h"
#include "tests/game/scene/environment_fixture.h"

using namespace morva;

namespace {

// The square root of one half: the size of both parts of a unit vector that leans 45 degrees
// between two axes.
constexpr float ROOT_HALF = 0.70710678f;

// The sky material holds items while a profile holds texture units, so this makes the two
// comparable. The cast is unchecked: pass only a resource unit or null, and null gives null.
c_item_t* item_of(unit_base_t* texture)
{
    return texture ? static_cast<resource_unit_u*>(texture)->get_item() : nullptr;
}

vec3 ambient_now()
{
    const vec4& a = scene_sun_light()->ambient;
    return vec3(a.x, a.y, a.z);
}

class environment_test_t : public environment_fixture_t {};

// Profiles keep the file's order, so night is 0, early 1, day 2 and noon 3. Night (5 hours), early
// (1) and day (18) fill all 24 hours without a gap, and noon then claims hour 12 a second time.
TEST_F(environment_test_t, profiles_cover_their_hours_across_midnight_and_a_later_profile_wins)
{
    write_sun_data(profile("night", 22, 2, 10) + profile("early", 3, 3, 40) + profile("day", 4, 21, 200) +
                   profile("noon", 12, 12, 250));
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    const sun_profile_u* night = e->profiles.get(0);
    for (unsigned h : {22u, 23u, 0u, 1u, 2u})
        EXPECT_EQ(e->hour_table[h].get(), night) << h;
    EXPECT_EQ(e->hour_table[3].get(), e->profiles.get(1)) << "start equal to end covers one hour";
    EXPECT_EQ(e->hour_table[12].get(), e->profiles.get(3));
    // The hour next to the overwritten one still belongs to day: noon takes hour 12 alone.
    EXPECT_EQ(e->hour_table[11].get(), e->profiles.get(2));
    EXPECT_TRUE(messages.has("Sun data for 12 hour is overwritten by sun.noon !")) << messages.all();
    EXPECT_FALSE(messages.has("hour is not defined"));
}

TEST_F(environment_test_t, an_hour_without_a_profile_is_reported_and_lit_by_the_hour_before)
{
    // Hour 3 is missing; a profile of one variant only is refused.
    write_sun_data(profile("night", 22, 2, 10) + profile("day", 4, 21, 200) +
                   "sun_profile : sun.half {\n start_hour: 3\n end_hour: 3\n ambient: 1\n ambient[0]: (1, 1, 1)\n}\n");
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Only night and day are kept; the refused profile leaves hour 3 empty and is named in the
    // log.
    EXPECT_EQ(e->profiles.count(), 2u);
    EXPECT_TRUE(messages.has("Sun data for 3 hour is not defined !")) << messages.all();
    EXPECT_TRUE(messages.has("sun.half"));
    // The lookup falls back to hour 2's profile, night. At 03:30 the blend is therefore between
    // night's 10 and day's 200: (10 + 200) / 2 = 105.
    EXPECT_EQ(e->profile_of_hour(3), e->profiles.get(0));
    // 03:30: halfway from hour 2's profile (10) to hour 4's (200).
    e->set_time_of_day(3 * 60 + 30, 0.0f);
    EXPECT_NEAR(ambient_now().x, 105.0f / 255.0f, 1e-5f);
}

// The copy under /map/def stands above the file in /def. Each damaged copy must leave the two
// profiles of /def in force with one report per load, and a good copy must replace them without a
// report.
TEST_F(environment_test_t, a_damaged_player_copy_of_the_sun_data_gives_way_to_the_installations_file)
{
    write_sun_data(profile("night", 22, 2, 10) + profile("day", 3, 21, 200));
    const std::string said = "The sun data '/map/def/sun_data.vkt' is damaged: the installation's '/def/sun_data.vkt' "
                             "is read instead.";
    // No unit file, no profile, and only a profile that is left out.
    const std::string copies[] = {
        "this is no sun profile\n",
        "VktNunit\n{\n}\n",
        "VktNunit\n{\nsun_profile : sun.half {\n start_hour: 3\n end_hour: 3\n ambient: 1\n ambient[0]: (1, 1, 1)\n}\n}\n",
    };
    // Messages pile up over the whole test, so the expected count grows by one with each copy: 1,
    // 2, 3.
    size_t reported = 0;
    for (const std::string& copy : copies) {
        SCOPED_TRACE(copy);
        write_file("map/def/sun_data.vkt", copy);
        environment_u* e = make_environment();
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->profiles.count(), 2u);
        EXPECT_EQ(e->hour_table[12].get(), e->profiles.get(1));
        EXPECT_EQ(messages.count_of(said), ++reported) << messages.all();
    }
    EXPECT_FALSE(messages.has("read failed"));
    EXPECT_FALSE(messages.has("hour is not defined"));
    // A copy that reads wins over the installation's.
    write_file("map/def/sun_data.vkt", "VktNunit\n{\n" + profile("all", 0, 23, 99) + "}\n");
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->profiles.count(), 1u);
    EXPECT_EQ(e->hour_table[12].get(), e->profiles.get(0));
    // Still 3: loading the good copy adds no report.
    EXPECT_EQ(messages.count_of(said), reported);
}

// Both data files are unusable here: the sun data is no unit file and the lamp data lacks its
// closing brace. The environment must still be created and its clock must still run.
TEST_F(environment_test_t, without_sun_data_the_light_stays_and_without_lamp_hours_the_defaults_serve)
{
    write_sun_data("this is no sun profile\n");
    write_file("def/env_data.vkt", "VktNunit\n{\n");
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(messages.has("sun_data.vkt read failed !")) << messages.all();
    EXPECT_EQ(e->profiles.count(), 0u);
    EXPECT_FALSE(e->env_profile);
    // Three different values that no profile wrote; finding the green one unchanged after the
    // clock moves shows that the light was left alone.
    scene_sun_light()->ambient = vec4(0.25f, 0.5f, 0.75f, 1.0f);
    e->set_time_of_day(12 * 60 + 30, 0.0f);
    EXPECT_FLOAT_EQ(scene_sun_light()->ambient.y, 0.5f) << "no light from no profile";
    EXPECT_EQ(world->lamps_on, 0);
    e->set_time_of_day(20 * 60, 0.0f);
    EXPECT_EQ(world->lamps_on, 1) << "the lamps keep their default hours";
    e->set_time_of_day(6 * 60, 0.0f);
    EXPECT_EQ(world->lamps_on, 0);
}

// The day arc runs from 06:00 to 20:00, 14 hours for half a turn, so the angle is a = pi * (hour -
// 6) / 14. At 13:00 a is pi / 2, the top of the arc. The light's direction is (-cos a, -sin a, -1)
// times ROOT_HALF.
TEST_F(environment_test_t, the_sun_rises_at_six_culminates_at_one_and_fades_near_the_horizon)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    struct {
        uint32_t minutes;
        vec3 direction;
    } const arc[] = {
        {6 * 60, vec3(-ROOT_HALF, 0.0f, -ROOT_HALF)},
        {13 * 60, vec3(0.0f, -ROOT_HALF, -ROOT_HALF)},
        {20 * 60, vec3(ROOT_HALF, 0.0f, -ROOT_HALF)},
    };
    for (const auto& k : arc) {
        SCOPED_TRACE(k.minutes);
        e->set_time_of_day(k.minutes, 0.0f);
        const vec3 d = scene_sun_light()->get_direction();
        EXPECT_NEAR((d - k.direction).length(), 0.0f, 1e-5f);
        // The sun stands 12 units from the origin against the light's direction, so the position
        // and 12 times the direction cancel out.
        EXPECT_NEAR((e->get_sun_position() + k.direction * 12.0f).length(), 0.0f, 1e-4f);
    }
    // These times lie just beside the limits of the fade: at 05:21 and 20:39 sin a is about
    // -0.145, still above -0.15, and at 04:50 it is about -0.259, already below -0.25.
    struct {
        uint32_t minutes;
        float visibility;
    } const fades[] = {
        {5 * 60 + 21, 1.0f}, {12 * 60, 1.0f}, {20 * 60 + 39, 1.0f},
        {4 * 60 + 50, 0.0f}, {23 * 60, 0.0f}, {1 * 60, 0.0f},
    };
    for (const auto& k : fades) {
        SCOPED_TRACE(k.minutes);
        e->set_time_of_day(k.minutes, 0.0f);
        EXPECT_FLOAT_EQ(e->get_sun_visibility(), k.visibility);
    }
    // Between sin a = -0.25 and -0.15 it fades linearly: at 05:00, a = -pi/14.
    e->set_time_of_day(5 * 60, 0.0f);
    // The fade is 0.1 wide, hence the factor 10: sin a is about -0.2225 at 05:00, which gives
    // about 0.275.
    const float expected = (std::sin(-3.14159265f / 14.0f) + 0.25f) * 10.0f;
    EXPECT_NEAR(e->get_sun_visibility(), expected, 1e-4f);
    EXPECT_GT(e->get_sun_visibility(), 0.0f);
    EXPECT_LT(e->get_sun_visibility(), 1.0f);
}

// Night holds hour 9 with grey 20 and day holds hour 10 with grey 220, so 09:30 must give 120 for
// each colour and 0.12, the mean of 0.02 and 0.22, for the fog density.
TEST_F(environment_test_t, half_past_the_hour_every_light_value_is_the_mean_of_both_hours)
{
    write_sun_data(profile("night", 21, 9, 20) + profile("day", 10, 20, 220));
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    e->set_time_of_day(9 * 60 + 30, 0.0f);
    // The pointer is taken once and read again after later clock changes, so it relies on the
    // scene updating this same light in place.
    const pp_scene_light_u* sun = scene_sun_light();
    const float mean = 120.0f / 255.0f;
    for (const vec4* c : {&sun->ambient, &sun->diffuse, &sun->specular, &sun->environment})
        EXPECT_NEAR(c->y, mean, 1e-5f);
    // The fog colour is in x, y and z and the density in w.
    const vec4& fog = scene_fog_packet()->fog_data;
    EXPECT_NEAR(fog.x, mean, 1e-5f);
    EXPECT_NEAR(fog.w, 0.12f, 1e-5f);
    // The minute's fraction counts: 09:29 and a whole minute is the same.
    e->set_time_of_day(9 * 60 + 29, 1.0f);
    EXPECT_NEAR(sun->ambient.x, mean, 1e-5f);
    // With the fog off its colour and density are 0; on again, computed anew.
    e->set_fog_enabled(false);
    EXPECT_EQ(scene_fog_packet()->fog_data.w, 0.0f);
    // The clock is not set again in between: switching the fog on must itself restore the density
    // for the current time.
    e->set_fog_enabled(true);
    EXPECT_NEAR(scene_fog_packet()->fog_data.w, 0.12f, 1e-5f);
}

// The on hour is included and the off hour is not: 05:59 is lit, 06:00 dark, 19:59 dark and 20:00
// lit. The lit span crosses midnight, so 00:00 is lit too.
TEST_F(environment_test_t, the_street_lamps_burn_from_the_on_hour_until_the_off_hour)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->env_profile);
    EXPECT_EQ(e->env_profile->lamps_on_hour, 20u);
    EXPECT_EQ(e->env_profile->lamps_off_hour, 6u);
    // The order matters, as each case starts from the lamps the one before left: 19:59 and 00:00
    // follow a case of the same state and must cause no switch.
    struct {
        uint32_t minutes;
        uint8_t on;
    } const cases[] = {{5 * 60 + 59, 1}, {6 * 60, 0}, {19 * 60 + 59, 0}, {20 * 60, 1}, {0, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.minutes);
        world->lamp_switch_pending = 0;
        // 7 is a marker: it survives when nothing switches, and a switch sets it back to 0.
        world->lamp_switch_index = 7;
        // Read before the clock moves, because the call below may change it.
        const uint8_t before = world->lamps_on;
        e->set_time_of_day(k.minutes, 0.0f);
        EXPECT_EQ(world->lamps_on, k.on);
        // A switch starts the lamps' progressive change from the first segment.
        EXPECT_EQ(world->lamp_switch_pending, before != k.on ? 1 : 0);
        EXPECT_EQ(world->lamp_switch_index, before != k.on ? 0u : 7u);
    }
}

// Texture 0 shows the current hour's sky and texture 1 the next hour's, and the paint's alpha is
// the part of the hour gone by. Night ends with hour 5, so 05:15 mixes night and day at 0.25; at
// 07:00 the alpha is 0 and texture 0 shows alone.
TEST_F(environment_test_t, the_sky_blends_to_the_next_texture_over_the_hour_it_changes)
{
    write_sun_data(profile("night", 21, 5, 20, 20, "sky_night", "sky_night_bad") +
                   profile("day", 6, 20, 220, 100, "sky_day", "sky_bad"));
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    material_t* sky = e->sky_material();
    ASSERT_NE(sky, nullptr) << messages.all();
    const sun_profile_u* night = e->profiles.get(0);
    const sun_profile_u* day = e->profiles.get(1);
    struct {
        uint32_t minutes;
        const sun_profile_u* first;
        const sun_profile_u* second;  // null: not looked at
        float alpha;
    } const cases[] = {
        {5 * 60 + 15, night, day, 0.25f},
        {5 * 60 + 45, night, day, 0.75f},
        {7 * 60, day, nullptr, 0.0f},
        {20 * 60 + 30, day, night, 0.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.minutes);
        e->set_time_of_day(k.minutes, 0.0f);
        EXPECT_EQ(sky->textures[0], item_of(k.first->sky_texture(0)));
        if (k.second) {
            EXPECT_EQ(sky->textures[1], item_of(k.second->sky_texture(0)));
        }
        EXPECT_NEAR(e->sky_paint->color.w, k.alpha, 1e-5f);
    }
    // In bad weather the bad-weather skies are shown.
    ASSERT_TRUE(e->set_weather(1));
    e->set_time_of_day(2 * 60, 0.0f);
    // Variant 0 is the fair sky and variant 1 the bad-weather one. 02:00 lies well inside night,
    // so no change of profile is involved.
    EXPECT_EQ(sky->textures[0], item_of(night->sky_texture(1)));
}

// Editor colours are whole numbers with red in the lowest byte, while a profile keeps channels
// from 0 to 1. The test takes colours through the setters, the getters, a saved file and a reload,
// and expects the same numbers at each stage.
TEST_F(environment_test_t, editor_colours_read_back_unchanged_and_save_as_whole_channels)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    ASSERT_GT(e->profiles.count(), 1u);
    const uint32_t colour = 0x00336699;  // red 0x99, green 0x66, blue 0x33
    // The arguments are profile, variant and colour. Both variants and different profile fields
    // are used, so a value stored in the wrong place would show.
    e->set_profile_ambient(1, 0, colour);
    e->set_profile_diffuse(1, 1, colour);
    e->set_profile_specular(1, 0, 0x00010203);
    e->set_profile_fog_color(1, 1, 0x00FFFFFF);
    EXPECT_EQ(e->get_profile_ambient(1, 0), colour);
    EXPECT_EQ(e->get_profile_diffuse(1, 1), colour);
    EXPECT_EQ(e->get_profile_specular(1, 0), 0x00010203u);
    EXPECT_EQ(e->get_profile_fog_color(1, 1), 0x00FFFFFFu);
    EXPECT_NEAR(e->profiles.get(1)->ambient[0].x, 0x99 / 255.0f, 1e-6f);
    // A profile or variant that does not exist gives 0 and changes nothing.
    EXPECT_EQ(e->get_profile_ambient(99, 0), 0u);
    // Each profile has two variants, 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(e->get_profile_ambient(1, 2), 0u);
    e->set_profile_ambient(1, 2, 0x00FFFFFF);

    // Saved: the file holds whole channels 0..255, memory keeps 0..1.
    const std::string folder = m_dir + "/saved";
    std::filesystem::create_directories(folder);
    // The test makes only the folder itself; the def folder below it has to come from the save.
    ASSERT_TRUE(e->save_sun_data_to(string(folder.c_str()))) << messages.all();
    std::ifstream file(folder + "/def/sun_data.vkt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    // The ambient set above as the file must hold it: 0x99, 0x66 and 0x33 are 153, 102 and 51, red
    // first.
    EXPECT_NE(text.str().find("(153, 102, 51)"), std::string::npos) << text.str();
    // Scaling to 0..255 is for the file only. If it stayed in memory, the red would be 153 here
    // instead of 0.6.
    EXPECT_NEAR(e->profiles.get(1)->ambient[0].x, 0x99 / 255.0f, 1e-6f);
    EXPECT_FALSE(std::filesystem::exists(folder + "/def/sun_data.vkt.tmp"));

    // Read back, the colours are the same.
    write_file("def/sun_data.vkt", text.str());
    // Loads into the same environment, and profile 1 must still be the same profile, so the file
    // has to keep the profiles' order.
    ASSERT_TRUE(e->load_sun_data());
    EXPECT_EQ(e->get_profile_ambient(1, 0), colour);
    EXPECT_EQ(e->get_profile_diffuse(1, 1), colour);
}

TEST_F(environment_test_t, the_sun_and_its_glow_go_to_the_flare_drawer_in_view_axes_and_the_flash_lights_the_sky)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->sun_flare && e->sun_glow_flare) << messages.all();
    // At 05:00 the visibility is about 0.275, neither 0 nor 1, so the scales below show that it is
    // really multiplied in.
    e->set_time_of_day(5 * 60, 0.0f);
    const float visibility = e->get_sun_visibility();
    e->draw_sun();
    e->draw_sun_glow(0.5f);
    // The world's flare drawer keeps both, in view axes: the sun's alpha whole, the
    // glow's from its colour.
    const auto& flares = world->instance_records;
    // The records follow the order of the draw calls: the sun is 0 and its glow 1.
    ASSERT_EQ(flares.count(), 2u) << messages.all();
    EXPECT_EQ(flares[0].model.get(), static_cast<unit_t*>(e->sun_flare.get()));
    EXPECT_FLOAT_EQ(flares[0].scale, visibility);
    EXPECT_EQ(flares[0].colour, 0u);
    EXPECT_EQ(flares[0].alpha, 255);
    EXPECT_EQ(flares[1].model.get(), static_cast<unit_t*>(e->sun_glow_flare.get()));
    EXPECT_FLOAT_EQ(flares[1].scale, 0.5f * visibility);
    // The top byte of the colour, 0x80, is the alpha checked on the next line; the other three
    // bytes are white.
    EXPECT_EQ(flares[1].colour, 0x80FFFFFFu);
    EXPECT_EQ(flares[1].alpha, 0x80);
    // The sun stands 12 m from the viewer; with the sky camera at rest, in world axes.
    EXPECT_NEAR(flares[0].position.length(), 12.0f, 1e-3f);
    world->instance_records.clear();

    // A lightning flash lights the sky half as bright again.
    e->lightning_flash = true;
    // The flag takes effect when the sky is drawn, so the sky is drawn once after each change of
    // it before the light is read.
    e->draw_skybox();
    EXPECT_FLOAT_EQ(e->sky_light->ambient.x, 1.5f);
    e->lightning_flash = false;
    e->draw_skybox();
    EXPECT_FLOAT_EQ(e->sky_light->ambient.x, 1.0f);
    flush();
}

}  // namespace
