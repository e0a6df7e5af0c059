// prefab display tests: the sample junction, depot and trees with their roads built into segments and drawn from above through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include "game/management/item/model_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/tr_light_item.h"
#include "game/models/model_object.h"
#include "game/scene/flare_hookups.h"
#include "tests/game/segments/map_display_fixture.h"
#include "tests/game/segments/world_objects_display.h"

using namespace morva;

namespace {

class prefab_display_test_t : public morva_display::map_display_test_t {
protected:
    prefab_display_test_t() : map_display_test_t("prefab display tests") {}

    void SetUp() override
    {
        map_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        build_the_rest();
    }

    // Whether the colour is the asphalt's: grey, darker than light grey, not the sky.
    static bool is_asphalt(const colour_t& c)
    {
        return !is_clear(c) && std::abs(c.r - c.g) <= 8 && std::abs(c.g - c.b) <= 8 && brightness(c) < 3 * 160 &&
               brightness(c) > 3 * 15;
    }
};

TEST_F(prefab_display_test_t, the_junction_shows_asphalt_at_its_centre_on_its_arms_and_at_the_road_joints)
{
    ASSERT_TRUE(use_path(5));
    const prefab_item_u* junction = as_prefab(world->items.get(morva_display::ROADS));
    ASSERT_NE(junction, nullptr);
    ASSERT_NE(junction->segment, nullptr);
    const struct {
        const char* what;
        vec3 at;
    } cases[] = {
        {"centre", {120, 0, 0}},          {"west arm", {113, 0, 2}},   {"east arm", {127, 0, -2}},
        {"stem", {118, 0, 8}},            {"west joint", {108, 0, 1}}, {"east joint", {132, 0, -1}},
        {"stem joint", {121, 0, 12}},     {"depot yard", {120, 0, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pixels = draw_frame(above(c.at, vec3(1, 0, 0), 3.0f), false);
        const colour_t seen = mean(pixels, SIZE / 2, SIZE / 2);
        EXPECT_TRUE(is_asphalt(seen)) << text(seen);
    }
    // Beside the junction, away from every road, lies its grass; beyond its ground (16 m
    // from its side) nothing but the clear colour.
    const colour_t grass = mean(draw_frame(above(vec3(120, 0, -12), vec3(1, 0, 0), 3.0f), false), SIZE / 2, SIZE / 2);
    EXPECT_GT(grass.g, grass.r) << text(grass);
    EXPECT_GT(grass.g, grass.b) << text(grass);
    const std::vector<uint8_t> beyond = draw_frame(above(vec3(120, 0, -40), vec3(1, 0, 0), 3.0f), false);
    EXPECT_TRUE(is_clear(mean(beyond, SIZE / 2, SIZE / 2))) << text(mean(beyond, SIZE / 2, SIZE / 2));
    EXPECT_FALSE(m_messages.has("Part 'vis' not found")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(prefab_display_test_t, the_trees_are_drawn_with_their_green_crowns)
{
    ASSERT_TRUE(use_path(5));
    for (unsigned index : {morva_display::ROADS + 2, morva_display::ROADS + 3}) {
        SCOPED_TRACE(index);
        const model_item_u* tree = as_model_item(world->items.get(index));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->segment, nullptr);
        const std::vector<uint8_t> pixels = draw_frame(above(tree->node->position, vec3(1, 0, 0), 15.0f), false);
        const colour_t crown = mean(pixels, SIZE / 2, SIZE / 2);
        EXPECT_FALSE(is_clear(crown)) << text(crown);
        EXPECT_GT(crown.g, crown.r) << text(crown);
        EXPECT_GT(crown.g, crown.b) << text(crown);
    }
}

// The sample map with the junction's traffic lights.
class junction_light_display_test_t : public morva_display::world_objects_display_test_t {
protected:
    junction_light_display_test_t() : world_objects_display_test_t("prefab display tests") {}

    void SetUp() override
    {
        world_objects_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        build_the_rest();
    }
};

TEST_F(junction_light_display_test_t, the_west_approachs_light_shows_go_then_change_then_stop_as_the_timer_runs)
{
    ASSERT_TRUE(use_path(5));
    const prefab_item_u* junction = as_prefab(world->items.get(morva_display::ROADS));
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->lights.count(), 3u) << "one light for each node's lane in" << m_messages.all();
    tr_light_item_u* light = as_tr_light(junction->lights.get(0));
    ASSERT_NE(light, nullptr);
    traffic_light_timer_u* timer = world->light_timer(3);
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(light->state, timer->state_word(0)) << "the west node's light follows the first approach";
    ASSERT_NE(light->model_object.get(), nullptr);
    const placement_t head = light->model_object->get_placement_node()->get_absolute();
    // The lamps face the driver arriving from the west, along the road into the junction.
    const vec3 facing = head.orientation.rotate(vec3(0.0f, 0.0f, 1.0f));
    EXPECT_LT(facing.x, -0.9f);
    vec3 sun = head.orientation.rotate(vec3(0.0f, -0.3f, -1.0f));
    sun.normalize();
    scene_sun_light()->set_direction(sun);

    // The lamps' own parts: their glows, which from this near would cover the whole head,
    // are left dark (the glows are seen from the road in the flare host run).
    ptr_map_t no_glow;
    ASSERT_TRUE(no_glow.insert(&flare_traffic_u::unit_descriptor, nullptr));
    light->model_object->set_hookups_state(&no_glow);

    // The head seen straight on from 1.2 m: the amber lamp in the middle, red above, green
    // below, each about 14 pixels apart.
    const vec3 amber = head.position + head.orientation.rotate(vec3(1.5f, 5.3f, 0.2f));
    const placement_t camera = looking(amber + facing * 1.2f, -facing);
    struct lamps_t {
        colour_t red, amber, green;
    };
    // Each state is read from its second frame: the first frame after a switch still
    // shows the lamp that went out as well.
    auto lamps = [&]() {
        draw_world_objects(camera, false);
        const std::vector<uint8_t> pixels = draw_world_objects(camera, false);
        return lamps_t{mean(pixels, SIZE / 2, SIZE / 2 - 14), mean(pixels, SIZE / 2, SIZE / 2),
                       mean(pixels, SIZE / 2, SIZE / 2 + 14)};
    };
    auto lit_red = [](const colour_t& c) { return c.r > 150 && c.g < 100 && c.b < 100; };
    auto lit_amber = [](const colour_t& c) { return c.r > 150 && c.g > 110 && c.b < 100; };
    auto lit_green = [](const colour_t& c) { return c.g > 150 && c.r < 100; };
    auto dark = [](const colour_t& c) { return c.r < 90 && c.g < 90 && c.b < 90; };

    // Step 0 of the three-approach cycle: the west approach has go.
    lamps_t seen = lamps();
    EXPECT_TRUE(lit_green(seen.green)) << text(seen.green);
    EXPECT_TRUE(dark(seen.amber)) << text(seen.amber);
    EXPECT_TRUE(dark(seen.red)) << text(seen.red);
    // Past the go time (6 s on three approaches): change.
    timer->update(6.5f);
    seen = lamps();
    EXPECT_TRUE(lit_amber(seen.amber)) << text(seen.amber);
    EXPECT_TRUE(dark(seen.green)) << text(seen.green);
    EXPECT_TRUE(dark(seen.red)) << text(seen.red);
    // Past 9 s the next approach has go, this one stop.
    timer->update(2.5f);
    seen = lamps();
    EXPECT_TRUE(lit_red(seen.red)) << text(seen.red);
    EXPECT_TRUE(dark(seen.amber)) << text(seen.amber);
    EXPECT_TRUE(dark(seen.green)) << text(seen.green);
    EXPECT_EQ(m_messages.count_of("not built yet"), 0u) << m_messages.all();
}

}  // namespace
