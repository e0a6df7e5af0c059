// prefab display tests: the sample junction, depot and trees with their roads built into segments and drawn from above through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include "game/management/item/model_item.h"
#include "game/management/item/prefab_item.h"
#include "tests/game/segments/map_display_fixture.h"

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
    // Beside the junction, away from every road, is nothing but the clear colour.
    const std::vector<uint8_t> beside = draw_frame(above(vec3(120, 0, -20), vec3(1, 0, 0), 3.0f), false);
    EXPECT_TRUE(is_clear(mean(beside, SIZE / 2, SIZE / 2))) << text(mean(beside, SIZE / 2, SIZE / 2));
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

}  // namespace
