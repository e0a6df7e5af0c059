// glass drops tests: the windshield drop actor's random placement, spawning and respawn timers, flow, growth stages, fading, the wiper's sweep and its geometry
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/actors/game_actor_glass.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// A drop actor on the sample archive with the scene set up: a pane 1 x 1 around the origin
// (no margin, no cut) unless a test makes another.
class glass_drops_test_t : public game_scene_fixture_t {
protected:
    void SetUp() override
    {
        game_scene_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        glass.set(usystem->create_unit(game_actor_glass_u::unit_descriptor));
        ASSERT_TRUE(glass);
        ASSERT_TRUE(glass->init(vec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f, 0.0f, 0.0f)) << messages.all();
    }
    void TearDown() override
    {
        glass.clear();
        game_scene_fixture_t::TearDown();
    }
    glass_drop_t& drop(unsigned i) const { return glass->get_drops()[i]; }
    float radius(unsigned i) const { return drop(i).x - glass->get_positions()[4 * i].x; }
    vec2 corner_uv(unsigned i) const { return glass->get_texcoords()[4 * i]; }
    // Every drop inactive with a timer that does not run out in a test's frames.
    void quiet_all()
    {
        for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i) {
            drop(i).active = 0;
            drop(i).timer = 1000.0f;
        }
    }
    // Drop i on the glass at (x, y) with the radius, stage 0, cell 0, of that age.
    void place_active(unsigned i, float x, float y, float r, float age)
    {
        glass_drop_t& d = drop(i);
        d = glass_drop_t{};
        d.x = x;
        d.y = y;
        d.age = age;
        d.active = 1;
        d.travel = 1.0f;
        d.stretch = 2.0f;
        vec3* q = const_cast<vec3*>(glass->get_positions()) + 4 * i;
        q[0] = vec3(x - r, y - r, 0.0f);
        q[1] = vec3(x - r, y + r, 0.0f);
        q[2] = vec3(x + r, y + r, 0.0f);
        q[3] = vec3(x + r, y - r, 0.0f);
    }

    owner_ptr_t<game_actor_glass_u> glass;
};

TEST_F(glass_drops_test_t, init_places_every_drop_from_its_own_generator_seeded_4357_with_quads_and_materials)
{
    // A new actor on a pane 2 wide with a margin of 0.25 and a cut of 0.1: the first drop
    // takes the first four draws of the generator as x, y, radius and respawn timer.
    glass.set(usystem->create_unit(game_actor_glass_u::unit_descriptor));
    ASSERT_TRUE(glass);
    ASSERT_TRUE(glass->init(vec3(0.1f, 0.2f, 0.3f), 30.0f, 2.0f, 1.5f, 0.25f, 0.1f));
    random_mt_t fresh(4357);
    const float rx = fresh.rand_f(), ry = fresh.rand_f(), rr = fresh.rand_f(), rt = fresh.rand_f();
    EXPECT_NEAR(drop(0).x, rx * 2.0f * 1.25f - 2.0f * 0.25f, 1e-6f);
    EXPECT_NEAR(drop(0).y, ry * 1.5f * 0.9f + 1.5f * 0.1f, 1e-6f);
    EXPECT_NEAR(radius(0), (rr + 1.0f) * 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(drop(0).timer, rt * 5.5f);
    // The second drop continues the same sequence.
    EXPECT_NEAR(drop(1).x, fresh.rand_f() * 2.5f - 0.5f, 1e-6f);
    for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i) {
        ASSERT_FALSE(drop(i).active);
        ASSERT_GE(drop(i).x, -0.5f);
        ASSERT_LE(drop(i).x, 2.0f);
    }
    // Quads: corners 0, 1, 3 and 3, 1, 2 of each drop; a drop off the glass has no sprite.
    const uint16_t* indices = glass->get_indices();
    for (unsigned i : {0u, 1u, 1499u}) {
        const uint16_t expected[6] = {uint16_t(4 * i), uint16_t(4 * i + 1), uint16_t(4 * i + 3),
                                      uint16_t(4 * i + 3), uint16_t(4 * i + 1), uint16_t(4 * i + 2)};
        for (unsigned k = 0; k < 6; ++k)
            EXPECT_EQ(indices[6 * i + k], expected[k]) << i << " " << k;
        EXPECT_EQ(corner_uv(i).x, 0.0f);
        EXPECT_EQ(glass->get_colours()[4 * i], 0xFFFFFFFFu);
    }
    // The pane tilted by 30 degrees about x at its position.
    EXPECT_NEAR(glass->pane.orientation.x, std::sin(15.0f * DEG), 1e-6f);
    EXPECT_EQ(glass->pane.position, vec3(0.1f, 0.2f, 0.3f));
    // Both materials of the sample data; the proto starts with rain.
    ASSERT_NE(glass->get_proto(), nullptr);
    ASSERT_NE(glass->get_rain_material(), nullptr) << messages.all();
    ASSERT_NE(glass->get_snow_material(), nullptr);
    EXPECT_EQ(glass->get_proto()->get_material().get(), glass->get_rain_material());
    glass->set_intensity(-1.0f);
    EXPECT_EQ(glass->get_proto()->get_material().get(), glass->get_snow_material());
    glass->set_intensity(0.0f);
    EXPECT_EQ(glass->get_proto()->get_material().get(), glass->get_snow_material());
    glass->set_intensity(0.4f);
    EXPECT_EQ(glass->get_proto()->get_material().get(), glass->get_rain_material());
}

TEST_F(glass_drops_test_t, without_weather_or_under_shelter_nothing_spawns_and_drawing_stops_after_the_last_drop)
{
    for (const bool shelter : {false, true}) {
        SCOPED_TRACE(shelter ? "sheltered" : "no weather");
        glass->flags = 0;
        glass->sheltered = shelter;
        glass->set_intensity(shelter ? 1.0f : 0.0f);
        for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i)
            drop(i).timer = 0.01f;
        glass->update(0.1f);
        EXPECT_FALSE(glass->flags & GLASS_ACTIVE);
        for (unsigned i = 0; i < GLASS_DROP_COUNT; ++i)
            ASSERT_FALSE(drop(i).active) << i;
    }
    // A drop already on the glass keeps ageing until it dies; then drawing stops.
    glass->sheltered = 1;
    glass->flags = GLASS_ACTIVE;
    quiet_all();
    place_active(7, 0.5f, 0.5f, 0.02f, 4.8f);
    glass->update(0.1f);
    EXPECT_TRUE(glass->flags & GLASS_ACTIVE);
    EXPECT_TRUE(drop(7).active);
    glass->update(0.2f);
    EXPECT_FALSE(drop(7).active);
    EXPECT_EQ(drop(7).timer, 0.0f);
    glass->update(0.1f);
    EXPECT_FALSE(glass->flags & GLASS_ACTIVE);
}

TEST_F(glass_drops_test_t, respawn_timers_follow_the_intensity_and_double_after_a_wipe)
{
    const struct {
        float intensity;
        bool wiped;
        const char* what;
    } cases[] = {{-1.0f, false, "snow: random x 2.3"},
                 {0.5f, false, "rain 0.5: random x 2.3 + 0.5 x random x 7"},
                 {1.0f, true, "wiped: doubled"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        quiet_all();
        drop(0).timer = 0.05f;
        glass->sheltered = 0;
        glass->set_intensity(k.intensity);
        glass->flags = k.wiped ? uint32_t(GLASS_WIPER_MOVED) : 0u;
        glass->random = random_mt_t(99);
        random_mt_t same(99);
        glass->update(0.1f);
        float expected = same.rand_f() * 2.3f;
        if (std::fabs(k.intensity) < 0.98f)
            expected += (1.0f - k.intensity) * same.rand_f() * 7.0f;
        if (k.wiped)
            expected *= 2.0f;
        EXPECT_FLOAT_EQ(drop(0).timer, expected);
        // Then it spawned: place (x, y, radius), cell, travel and stretch from the same draws.
        ASSERT_TRUE(drop(0).active);
        EXPECT_FLOAT_EQ(drop(0).x, same.rand_f());
        EXPECT_FLOAT_EQ(drop(0).y, same.rand_f());
        EXPECT_NEAR(radius(0), (same.rand_f() + 1.0f) * 0.01f, 1e-6f);
        EXPECT_EQ(drop(0).cell, same.rand_u(4));
        EXPECT_FLOAT_EQ(drop(0).travel, same.rand_f() * 6.0f + 0.5f);
        EXPECT_FLOAT_EQ(drop(0).stretch, 2.0f * same.rand_f() + 1.5f);
        EXPECT_EQ(drop(0).stage, 0);
        EXPECT_EQ(drop(0).age, 0.0f);
        EXPECT_FALSE(glass->flags & GLASS_WIPER_MOVED);
    }
}

TEST_F(glass_drops_test_t, flow_moves_toward_its_target_and_at_0_22_drops_neither_slide_nor_drift)
{
    glass->set_flow(10.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(glass->flow, 0.55f);
    EXPECT_FLOAT_EQ(glass->lateral, -0.8f);
    glass->set_flow(0.0f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(glass->flow, 0.3f);
    glass->set_flow(0.0f, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(glass->flow, 0.0f);

    const struct {
        float flow;
        float dy_sign;
    } cases[] = {{0.22f, 0.0f}, {0.0f, -1.0f}, {0.55f, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flow);
        quiet_all();
        glass->set_intensity(0.0f);
        glass->flags = GLASS_ACTIVE;
        glass->flow = k.flow;
        glass->lateral = 1.0f;
        place_active(3, 0.4f, 0.5f, 0.02f, 2.0f);
        glass->update(0.5f);
        const float dy = drop(3).y - 0.5f, dx = drop(3).x - 0.4f;
        if (k.dy_sign == 0.0f) {
            EXPECT_EQ(dy, 0.0f);
            EXPECT_EQ(dx, 0.0f);
            EXPECT_EQ(glass->get_positions()[12].y, 0.48f);
        } else {
            EXPECT_GT(dy * k.dy_sign, 0.0f);
            EXPECT_NEAR(dx, dy, 1e-6f);  // side = fall x lateral 1
        }
    }
}

TEST_F(glass_drops_test_t, drops_grow_through_their_stages_and_an_old_drop_catches_up_at_once)
{
    quiet_all();
    glass->set_intensity(0.0f);
    glass->flags = GLASS_ACTIVE;
    glass->flow = 0.22f;
    // Stage 0 -> 1 at 0.1 s: the stage 1 quadrant (u 0.5, v 0) and radius x 0.75.
    place_active(0, 0.5f, 0.5f, 0.02f, 0.05f);
    glass->update(0.06f);
    EXPECT_EQ(drop(0).stage, 1);
    EXPECT_EQ(corner_uv(0), vec2(0.5f, 0.0f));
    EXPECT_NEAR(radius(0), 0.015f, 1e-6f);
    // A jump from 0.05 to 0.95: the stage 3 quadrant (u 0, v 0.5) and half the radius, its
    // stage still 0.
    place_active(1, 0.5f, 0.5f, 0.02f, 0.05f);
    drop(1).cell = 3;
    glass->update(0.9f);
    EXPECT_EQ(drop(1).stage, 0);
    EXPECT_EQ(corner_uv(1), vec2(0.25f, 0.75f));
    EXPECT_NEAR(radius(1), 0.01f, 1e-6f);
    // Age 4: alpha (5 - 4) x 127 in the top byte, white below.
    place_active(2, 0.5f, 0.5f, 0.02f, 3.9f);
    glass->update(0.1f);
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(glass->get_colours()[8 + k], 0x7FFFFFFFu);
    // A drop that leaves the band of the pane dies with its sprite cleared, timer kept.
    glass->flow = 0.0f;
    place_active(4, 0.5f, 0.0001f, 0.02f, 2.0f);
    drop(4).timer = 0.7f;
    glass->update(0.5f);
    EXPECT_FALSE(drop(4).active);
    EXPECT_EQ(drop(4).timer, 0.7f);
    EXPECT_EQ(corner_uv(4), vec2(0.0f, 0.0f));
}

TEST_F(glass_drops_test_t, the_blade_wipes_drops_between_its_lines_within_0_7_of_the_pivot)
{
    quiet_all();
    glass->sweep(30.0f * DEG);
    // Placed after the first pass: (0.3, 0.3) lies between the 30 and 60 degree lines, as
    // does (0.5, 0.5), but that one is not nearer than 0.7 (0.5 is not below 0.49); (0.1,
    // 0.5) lies beside the lines.
    place_active(0, 0.3f, 0.3f, 0.02f, 1.0f);
    place_active(1, 0.5f, 0.5f, 0.02f, 1.0f);
    place_active(2, 0.1f, 0.5f, 0.02f, 1.0f);
    glass->sweep(60.0f * DEG);
    EXPECT_FALSE(drop(0).active);
    EXPECT_TRUE(drop(1).active);
    EXPECT_TRUE(drop(2).active);
    EXPECT_TRUE(glass->flags & GLASS_SWEEP_FORWARD);
    EXPECT_TRUE(glass->flags & GLASS_WIPER_MOVED);
    EXPECT_NEAR(glass->blade.x, 0.5f, 1e-6f);
    EXPECT_EQ(glass->previous_blade, glass->blade);
    // Back down the same way: swept again, (0.5, 0.5) still stays.
    place_active(0, 0.3f, 0.3f, 0.02f, 1.0f);
    glass->sweep(30.0f * DEG);
    EXPECT_FALSE(glass->flags & GLASS_SWEEP_FORWARD);
    EXPECT_FALSE(drop(0).active);
    EXPECT_TRUE(drop(1).active);
}

}  // namespace
