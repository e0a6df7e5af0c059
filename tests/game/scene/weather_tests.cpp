// weather: the precipitation zone of the road under the truck, the variant and its command, the gradual change, rain with its thunder and snow
#include <gtest/gtest.h>

#include "game/management/item/no_weather_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/scene/rain.h"
#include "game/scene/snow.h"
#include "morvane/sound_unit.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/scene/environment_fixture.h"

using namespace morva;

namespace {

// Drives an environment's weather from its inputs and checks what it leaves in the rain, the snow
// and the truck. A road put under the truck decides the precipitation zone, weather_frames moves
// the weather on by fixed time steps, and set_weather_command hands console words to the command's
// handler. The gradual change follows the time of day instead, so its test sets the clock. Tests
// that are not about the road write the zone into the environment directly.
class weather_test_t : public environment_fixture_t {
protected:
    void TearDown() override
    {
        // The truck lets go of the road before the road is released, and both happen before the
        // base class takes its world down. A test that ended early may have no truck.
        if (truck())
            truck()->current_item.clear();
        road.clear();
        environment_fixture_t::TearDown();
    }
    // The truck stands on a road of the material with the two sides' terrain materials.
    void drive_onto(uint32_t material, uint16_t right, uint16_t left)
    {
        road.clear();
        road.set(usystem->create_unit(road_item_u::unit_descriptor));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(road);
        road->material = material;
        road->right.terrain_material = right;
        road->left.terrain_material = left;
        truck()->current_item = road.get();
    }
    // n game frames of dt seconds of weather.
    void weather_frames(unsigned n, float dt)
    {
        // update_weather takes its step from the process, so setting last_delta gives exact times
        // without running real frames.
        process->last_delta = dt;
        for (unsigned i = 0; i < n; ++i)
            env()->update_weather();
    }
    // The first word is the command's own name, as on the console, and the argument follows it.
    // The handler is static and finds the current environment by itself, so none is passed.
    static int32_t set_weather_command(std::initializer_list<const char*> words)
    {
        cmd_fn_param_t param;
        param.cmd = nullptr;
        param.state = 0;
        for (const char* w : words)
            param.args.append(string(w));
        return environment_u::cmd_set_weather(param);
    }

    // Keeps the road alive while the truck refers to it; each drive_onto replaces it.
    owner_ptr_t<road_item_u> road;
};

TEST_F(weather_test_t, the_zone_comes_from_the_road_under_the_player_s_truck)
{
    // Road material 7 or 8, or terrain 8 on either side, means snow; terrain 3 or 21 on either
    // side means dry. Dry outranks snow: {7, 21, 8} has snow on the road and on the left, yet the
    // 21 on the right decides. Numbers in neither group, as in {2, 5, 6}, leave rain.
    struct {
        uint32_t material;
        uint16_t right, left;
        int32_t zone;
    } const roads[] = {
        {0, 0, 0, ZONE_RAIN},  {7, 0, 0, ZONE_SNOW},  {8, 0, 0, ZONE_SNOW}, {0, 8, 0, ZONE_SNOW},
        {0, 0, 8, ZONE_SNOW},  {0, 3, 0, ZONE_DRY},   {0, 0, 21, ZONE_DRY}, {7, 21, 8, ZONE_DRY},
        {2, 5, 6, ZONE_RAIN},
    };
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    for (const auto& r : roads) {
        SCOPED_TRACE(testing::Message() << r.material << " " << r.right << " " << r.left);
        drive_onto(r.material, r.right, r.left);
        EXPECT_EQ(e->find_precipitation_zone(), r.zone);
    }
    // Off any road, or without a player actor, the zone is not known.
    truck()->current_item.clear();
    EXPECT_EQ(e->find_precipitation_zone(), ZONE_UNKNOWN);
    // Back on a rain road first, so that the unknown zone below can come only from the missing
    // actor.
    drive_onto(0, 0, 0);
    detach_actor(true);
    EXPECT_EQ(e->find_precipitation_zone(), ZONE_UNKNOWN);
    // Puts the actor back, so that TearDown meets the usual state.
    detach_actor(false);
}

TEST_F(weather_test_t, bad_weather_in_a_rain_zone_rains_at_once_elsewhere_only_the_variant_changes)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Written directly, as set_weather goes by the zone already stored and needs no road.
    e->precipitation_zone = ZONE_RAIN;
    ASSERT_TRUE(e->set_weather(1));
    EXPECT_EQ(e->weather_variant, 1u);
    EXPECT_FLOAT_EQ(e->get_rain_intensity(), 1.0f);
    EXPECT_FLOAT_EQ(e->get_snow_intensity(), 0.0f);
    EXPECT_FLOAT_EQ(e->precipitation_strength, 1.0f);

    // A new environment, so that the full rain of the first one does not reach the zeros expected
    // here.
    environment_u* f = make_environment();
    for (int32_t zone : {ZONE_DRY, ZONE_UNKNOWN}) {
        SCOPED_TRACE(zone);
        f->precipitation_zone = zone;
        // Reset for each zone; otherwise the second round would find the 1 left by the first and
        // prove nothing.
        f->weather_variant = 0;
        ASSERT_TRUE(f->set_weather(1));
        EXPECT_EQ(f->weather_variant, 1u);
        EXPECT_FLOAT_EQ(f->get_rain_intensity(), 0.0f);
        EXPECT_FLOAT_EQ(f->precipitation_strength, 0.0f);
    }
}

TEST_F(weather_test_t, g_set_weather_takes_0_and_1_in_any_base_and_refuses_other_numbers)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // The rows run in order on one environment. The refused ones expect variant 1 because "0x1"
    // has just set it, and "00" brings back the 0 that the check after the loop relies on.
    struct {
        std::initializer_list<const char*> words;
        uint32_t variant;
        bool refused;
    } const cases[] = {
        {{"g_set_weather"}, 0, false},
        {{"g_set_weather", "0x1"}, 1, false},
        {{"g_set_weather", "2"}, 1, true},
        {{"g_set_weather", "-1"}, 1, true},
        {{"g_set_weather", "rain"}, 1, true},
        {{"g_set_weather", "00"}, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.words.size() > 1 ? *(k.words.begin() + 1) : "no argument");
        // An earlier refusal would otherwise count for this row as well.
        messages.entries.clear();
        // A refused number still returns CMD_DONE; the refusal shows only in the message and the
        // unchanged variant.
        EXPECT_EQ(set_weather_command(k.words), CMD_DONE);
        EXPECT_EQ(e->weather_variant, k.variant);
        EXPECT_EQ(messages.has("g_set_weather takes 0 (nice weather) or 1 (bad weather)"), k.refused);
    }
    // set_weather itself takes no other number either.
    EXPECT_FALSE(e->set_weather(5));
    EXPECT_EQ(e->weather_variant, 0u);
}

TEST_F(weather_test_t, bad_weather_where_nothing_falls_requests_a_change_in_the_same_frame)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Terrain 3 on the right makes the zone dry.
    drive_onto(0, 3, 0);
    e->weather_variant = 1;
    e->weather_change = WEATHER_IDLE;
    // One frame must both find the zone and raise the request, since the stored zone was not set
    // by hand here.
    weather_frames(1, 0.02f);
    EXPECT_EQ(e->precipitation_zone, ZONE_DRY);
    EXPECT_EQ(e->weather_change, uint32_t(WEATHER_REQUESTED));
}

TEST_F(weather_test_t, a_change_begun_at_ten_past_ends_about_twenty_three_minutes_later)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // 12:xx: the sample sky stays the same into 13:00.
    e->precipitation_zone = ZONE_RAIN;
    // A request starts to run at the next setting of the time, and that moment becomes its start,
    // kept as a fraction of the hour: 10 / 60 = 1/6.
    e->weather_change = WEATHER_REQUESTED;
    e->set_time_of_day(12 * 60 + 10, 0.0f);
    EXPECT_EQ(e->weather_change, uint32_t(WEATHER_RUNNING));
    EXPECT_NEAR(e->weather_change_start, 1.0f / 6.0f, 1e-5f);
    // The change runs at 2.6 per hour, so ten minutes give 0.433 and the whole takes 60 / 2.6 =
    // 23.1 minutes. The rain is that share times the strength, about 0.433 * 0.433 = 0.188.
    e->set_time_of_day(12 * 60 + 20, 0.0f);
    EXPECT_NEAR(e->sky_paint->color.w, (10.0f / 60.0f) * 2.6f, 1e-4f);
    // The strength grows with the change and the rain with both.
    const float f = (10.0f / 60.0f) * 2.6f;
    EXPECT_NEAR(e->precipitation_strength, f, 1e-3f);
    EXPECT_NEAR(e->get_rain_intensity(), f * f, 1e-3f);
    // 23 minutes give 0.997, just short of the end, so the old variant still stands. One minute
    // later the share would be 1.04, which is held at 1 and ends the change.
    e->set_time_of_day(12 * 60 + 33, 0.0f);
    EXPECT_EQ(e->weather_change, uint32_t(WEATHER_RUNNING));
    EXPECT_EQ(e->weather_variant, 0u);
    e->set_time_of_day(12 * 60 + 34, 0.0f);
    EXPECT_EQ(e->weather_change, uint32_t(WEATHER_IDLE));
    EXPECT_EQ(e->weather_variant, 1u);
    EXPECT_FLOAT_EQ(e->sky_paint->color.w, 1.0f) << "the other sky in full";
    // Rain changes only by steps of 0.01 or more: it stays at 12:33's.
    EXPECT_NEAR(e->get_rain_intensity(), 1.0f, 0.01f);

    // While a change runs, the saved state is the request with the rain it began with.
    e->weather_change = WEATHER_REQUESTED;
    e->set_time_of_day(13 * 60 + 5, 0.0f);
    ASSERT_EQ(e->weather_change, uint32_t(WEATHER_RUNNING));
    // Values the call would not give back, so the checks show that it wrote them. The variant is
    // expected to be 1, the old one, because it switches only when the change ends.
    uint32_t mode = 9, variant = 9;
    float rain = -1.0f, snow = -1.0f, strength = -1.0f;
    e->get_weather_state(&mode, &variant, &rain, &snow, &strength);
    EXPECT_EQ(mode, uint32_t(WEATHER_REQUESTED));
    EXPECT_EQ(variant, 1u);
    EXPECT_FLOAT_EQ(rain, e->saved_rain);
}

TEST_F(weather_test_t, rain_draws_three_vertices_per_falling_drop)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Full rain is 1000 drops, so 0.5 gives 500 drops and 1500 vertices. The rows go up and down
    // to show that the count follows the last intensity and is not a maximum.
    struct {
        float intensity;
        uint32_t vertices;
    } const cases[] = {{0.5f, 1500}, {1.0f, 3000}, {0.0f, 0}, {0.25f, 750}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.intensity);
        e->set_rain_intensity(k.intensity);
        EXPECT_EQ(rain_u::drawn_vertex_count(), k.vertices);
    }
    // A restored state is held to 0..1; a variant that does not exist is refused.
    e->set_weather_state(0, 7, 1.7f, -0.5f, 3.0f);
    // The refused variant does not stop the rest of the state: 1.7 is applied as 1, which gives
    // 1000 drops again.
    EXPECT_EQ(rain_u::drawn_vertex_count(), 3000u);
    EXPECT_FLOAT_EQ(e->get_rain_intensity(), 1.0f);
    EXPECT_FLOAT_EQ(e->get_snow_intensity(), 0.0f);
    EXPECT_FLOAT_EQ(e->precipitation_strength, 1.0f);
    EXPECT_EQ(e->weather_variant, 0u);
    EXPECT_TRUE(messages.has("The saved weather 7 does not exist"));
}

TEST_F(weather_test_t, heavy_rain_thunders_first_after_10_s_then_10_to_50_s_apart_with_a_short_flash)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    rain_u* rain = e->get_rain();
    ASSERT_NE(rain, nullptr);
    e->set_rain_intensity(0.85f);
    EXPECT_FALSE(rain->thunder_enabled);
    // 20 seconds, twice the first delay, so a running timer would have fired by now.
    weather_frames(200, 0.1f);
    EXPECT_FALSE(e->lightning_flash);
    EXPECT_FLOAT_EQ(rain->thunder_timer, 10.0f) << "the timer runs only in heavy rain";

    e->set_rain_intensity(0.9f);
    EXPECT_TRUE(rain->thunder_enabled);
    // Seconds of 0.05 s frames until the flash is (or is no longer) shown.
    auto seconds_until = [&](bool flash) {
        unsigned frames = 0;
        // The limit of 2000 frames is 100 s, twice the longest gap, and ends the loop if the flash
        // never changes.
        while (e->lightning_flash != flash && frames < 2000) {
            weather_frames(1, 0.05f);
            ++frames;
        }
        return float(frames) * 0.05f;
    };
    // The tolerance is one frame of 0.05 s and a little for rounding.
    EXPECT_NEAR(seconds_until(true), 10.0f, 0.06f) << "the first thunder after 10 s";
    const sound_u* first = rain->get_thunder_sound(0);
    const sound_u* second = rain->get_thunder_sound(1);
    ASSERT_TRUE(first && second) << messages.all();
    // Either of the two sounds may have been picked, so one playing is enough.
    EXPECT_TRUE(first->is_playing() || second->is_playing()) << "a thunder rolls with the flash";
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Counting begins after the frame that raised the flash. The tolerance accepts 2 to 4
        // frames, that is 0.10, 0.15 or 0.20 s.
        const float flash = seconds_until(false);
        EXPECT_NEAR(flash, 0.15f, 0.06f) << "the flash is cleared 0.2 s after the frame it began";
        // Measured from the start of one flash to the start of the next, so the time the flash was
        // shown is part of the gap.
        const float gap = flash + seconds_until(true);
        EXPECT_GE(gap, 10.0f - 0.06f);
        EXPECT_LE(gap, 50.0f + 0.06f);
    }
}

TEST_F(weather_test_t, the_truck_throws_spray_in_rain_above_0_3_when_faster_than_15_km_h)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Both limits are exclusive and both must be passed: rain of exactly 0.3 throws nothing at 30
    // km/h, nor does rain of 0.5 at 10 km/h, while 16 km/h is just enough.
    struct {
        float rain, kmh;
        bool spray;
    } const cases[] = {{0.5f, 30.0f, true}, {0.3f, 30.0f, false}, {0.5f, 10.0f, false}, {1.0f, 16.0f, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rain << " " << k.kmh);
        e->set_rain_intensity(k.rain);
        // The truck keeps its speed in metres per second: 16 km/h is 4.44.
        truck()->speed = k.kmh / 3.6f;
        actor->update_particle_flags();
        EXPECT_EQ((truck()->particle_flags & TRUCK_PARTICLE_SPRAY) != 0, k.spray);
    }
}

TEST_F(weather_test_t, the_no_weather_area_nearest_the_view_is_the_current_one)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    // Two areas 50 m and 10 m from the view at the origin, 4 m wide and 9 m high.
    owner_array_t<> units;
    // Adds a node and the area centred on it to units, which owns both until the test ends. The
    // returned pointer stays usable when a later call resizes the array, as the array holds
    // pointers to the units.
    auto area = [&](float x) {
        units.resize(units.count() + 2);
        units[units.count() - 2].set(usystem->create_unit(node_item_u::unit_descriptor));
        units[units.count() - 1].set(usystem->create_unit(no_weather_item_u::unit_descriptor));
        auto* centre = static_cast<node_item_u*>(units.get(units.count() - 2));
        centre->position = vec3(x, 0.0f, 2.5f);
        auto* item = static_cast<no_weather_item_u*>(units.get(units.count() - 1));
        item->link_nodes(centre, nullptr);
        item->width = 4.0f;
        item->height = 9.0f;
        return item;
    };
    no_weather_item_u* far = area(50.0f);
    no_weather_item_u* near = area(10.0f);
    e->track_no_weather_item(far, false);
    EXPECT_EQ(e->get_no_weather_item(), far);
    e->track_no_weather_item(near, false);
    EXPECT_EQ(e->get_no_weather_item(), near);
    // Offering the farther area again shows that the distance decides and not the order of the
    // calls.
    e->track_no_weather_item(far, false);
    EXPECT_EQ(e->get_no_weather_item(), near) << "the farther one does not take over";
    // 4 m about x = 10 reach from 8 to 12, so 11 is inside and 13 is outside.
    EXPECT_TRUE(e->no_weather_contains(vec3(11.0f, 3.0f, 6.0f)));
    EXPECT_FALSE(e->no_weather_contains(vec3(13.0f, 0.0f, 0.0f)));
    e->track_no_weather_item(far, true);
    EXPECT_EQ(e->get_no_weather_item(), near) << "removing another area keeps the current one";
    // The far area was removed above, so nothing is left to take over, and a point that was inside
    // before is now in no area.
    e->track_no_weather_item(near, true);
    EXPECT_EQ(e->get_no_weather_item(), nullptr);
    EXPECT_FALSE(e->no_weather_contains(vec3(11.0f, 3.0f, 6.0f)));
}

TEST_F(weather_test_t, the_snow_drifts_add_up_to_nothing_and_the_flakes_follow_the_intensity)
{
    environment_u* e = make_environment();
    ASSERT_NE(e, nullptr);
    snow_u* snow = e->get_snow();
    ASSERT_NE(snow, nullptr);
    // The drifts cancel out, so the snow as a whole does not wander to one side. Adding floats
    // leaves a little rounding, hence the tolerance.
    vec3 sum(0.0f, 0.0f, 0.0f);
    for (const vec3& d : snow->drift)
        sum = sum + d;
    EXPECT_NEAR(sum.length(), 0.0f, 1e-5f);
    e->set_snow_intensity(0.5f);
    EXPECT_EQ(snow->active_count, 1000u);
    EXPECT_TRUE(snow->active);
    // So small an intensity counts as none: the snow is switched off and 0 is read back, not
    // 0.0005.
    e->set_snow_intensity(0.0005f);
    EXPECT_FALSE(snow->active);
    EXPECT_FLOAT_EQ(e->get_snow_intensity(), 0.0f);
}

}  // namespace
