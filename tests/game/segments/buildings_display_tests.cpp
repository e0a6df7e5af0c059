// buildings display tests: the sample town row built into segments and seen from the road through the OpenGL driver plug-in, by day and with its windows lit at night
#include <gtest/gtest.h>

#include "game/management/item/buildings_item.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "tests/game/segments/map_display_fixture.h"

using namespace morva;

namespace {

// The sample map's town row follows the career's places.
constexpr unsigned TOWN_ROW = morva_display::ROADS + 23;

class buildings_display_test_t : public morva_display::map_display_test_t {
protected:
    buildings_display_test_t() : map_display_test_t("buildings display tests") {}

    void SetUp() override
    {
        map_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // The world's building effects, which the windows switch to and from.
        const char* const names[] = {"kiv.building.day.fx", "kiv.building.night.fx", "kiv.building.add.env.day.fx",
                                     "kiv.building.add.env.night.fx"};
        for (unsigned i = 0; i < BUILDING_EFFECT_COUNT; ++i)
            world->resource_server->building_effects[i].set(r_effect_get(string(names[i])));
        build_the_rest();
        row = as_buildings_item(world->items.get(TOWN_ROW));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->segment, nullptr);
    }

    // The row runs from x = 96 west along z = 9; a building's fronts face the road. The x
    // of a point at model z of building i.
    float row_x(unsigned building, float z) const
    {
        const resource_server_u* server = world->resource_server.get();
        float d = 0.0f;
        for (unsigned i = 0; i < building; ++i)
            d += server->get_building_def(row->slots[i] & 0xFF)->width;
        return 96.0f - (d + z) * row->stretch;
    }
    // A camera on the road at x and height y, looking north at the row.
    static placement_t facing_row(float x, float y)
    {
        quat_t q;
        q.set_cartes(vec3(0.0f, 0.0f, 1.0f));
        return placement_t(vec3(x, y, 2.0f), q);
    }

    buildings_item_u* row = nullptr;
};

// The colours of the sample models' base-level walls (data/src/model/building), by
// definition (0 the house, 1 the shed) and the part chosen for the base level.
constexpr int WALL_COLOURS[2][4][3] = {
    {{170, 85, 65}, {205, 190, 160}, {170, 85, 65}, {205, 190, 160}},
    {{150, 120, 90}, {120, 130, 110}, {160, 150, 140}, {130, 100, 80}},
};

TEST_F(buildings_display_test_t, each_building_of_the_town_row_shows_the_colour_of_its_wall)
{
    ASSERT_TRUE(use_path(5));
    ASSERT_GE(row->slots.count(), 5u);
    unsigned sheds = 0, houses = 0;
    for (unsigned i = 0; i < row->slots.count(); ++i) {
        SCOPED_TRACE(i);
        const unsigned definition = row->slots[i] & 0xFF, part = row->part_choices[i] & 0xFF;
        ASSERT_LT(definition, 2u);
        ASSERT_LT(part, 4u);
        (definition ? sheds : houses) += 1;
        // The base level's wall 0.8 m into the building and 1.5 m up: below every roof, beside
        // every door and window. Lit by day, its colour keeps the proportions of the wall's
        // own colour (a textured look darkens it as a whole).
        const std::vector<uint8_t> pixels = draw_frame(facing_row(row_x(i, 0.8f), 1.5f), false);
        const colour_t seen = mean(pixels, SIZE / 2, SIZE / 2);
        EXPECT_FALSE(is_clear(seen)) << "a wall, not the sky beyond " << text(seen);
        EXPECT_GT(brightness(seen), 3 * 20) << text(seen);
        const int* wall = WALL_COLOURS[definition][part];
        const double seen_sum = brightness(seen), wall_sum = wall[0] + wall[1] + wall[2];
        const int channels[3] = {seen.r, seen.g, seen.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(channels[c] / seen_sum, wall[c] / wall_sum, 0.02)
                << "channel " << c << " of " << text(seen) << ", the wall " << wall[0] << " " << wall[1] << " "
                << wall[2];
    }
    EXPECT_GT(houses, 0u);
    EXPECT_GT(sheds, 0u);
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(buildings_display_test_t, at_night_the_windows_are_brighter_than_the_wall_beside_them_on_every_path)
{
    // A house whose base level has its first window between model z 1.7 and 2.6.
    unsigned house = row->slots.count();
    for (unsigned i = 0; i < row->slots.count() && house == row->slots.count(); ++i)
        if ((row->slots[i] & 0xFF) == 0 && (row->part_choices[i] & 0xFF) < 2)
            house = i;
    ASSERT_LT(house, row->slots.count()) << "the sample row has a house";
    // 23:00: the sun gives next to no light and the lamps are on.
    scene_sun_light()->ambient = vec4(0.02f, 0.02f, 0.02f, 0.0f);
    scene_sun_light()->diffuse = vec4(0.02f, 0.02f, 0.02f, 0.0f);
    world->lamps_on = 1;
    const float x = row_x(house, 2.2f);
    // The shader path and the two older ones, which light every vertex colour in the
    // fixed pipeline: the lit windows glow on each.
    for (gfx_path_t wanted : {5, 3, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        row->segment->set_building_effects(false);
        const colour_t window = mean(draw_frame(facing_row(x, 1.6f), false), SIZE / 2, SIZE / 2);
        const colour_t wall = mean(draw_frame(facing_row(x, 2.7f), false), SIZE / 2, SIZE / 2);
        EXPECT_FALSE(is_clear(window)) << text(window);
        EXPECT_FALSE(is_clear(wall)) << text(wall);
        EXPECT_GT(brightness(window), brightness(wall) + 3 * 30) << text(window) << " " << text(wall);
        // Warm light, as the windows' colour: red above blue.
        EXPECT_GT(window.r, window.b + 40) << text(window);
        row->segment->set_building_effects(true);
    }
    world->lamps_on = 0;
}

}  // namespace
