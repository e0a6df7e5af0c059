// map view on a display: a world of one straight road east of the centre and Testville to the north, drawn through the OpenGL driver and read back: the road, the arrow, the city's label and the names of cities close together
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/views/ui_map.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using namespace display_test;

namespace {

// The map view of "/ui/map_view.vkt": 200-712 by 200-584, its centre at (456, 392).
constexpr int LEFT = 200, RIGHT = 712, TOP = 584, BOTTOM = 200;
constexpr int MID_X = (LEFT + RIGHT) / 2, MID_Y = (TOP + BOTTOM) / 2;
constexpr float SCALE = 1000.0f;
// The camera's 70 degrees across the view's height at the scale's height: units per metre.
const float UNITS_PER_METRE = float(TOP - BOTTOM) / (2.0f * SCALE * std::tan(35.0f * 3.14159265f / 180.0f));

// The road's pale cream (its quads' colour 0xFFD5EDFA, red in the low byte, over a white
// texture); the arrow's yellow.
bool road_colour(const rgb_t& c)
{
    return std::abs(c.r - 0xfa) < 12 && std::abs(c.g - 0xed) < 12 && std::abs(c.b - 0xd5) < 12;
}
bool arrow_colour(const rgb_t& c)
{
    return c.r > 200 && c.g > 150 && c.b < 100;
}

class map_view_display_test_t : public display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        unit_system_t* system = unit_system_t::get_default();
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_map_item_units(bindery));
        ASSERT_TRUE(system->get_bank().register_class(ui::ui_map_u::unit_descriptor));
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(scene_setup());
        world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        city.set(system->create_unit(city_data_u::unit_descriptor));
        ASSERT_TRUE(city);
        ASSERT_TRUE(static_cast<city_data_u*>(city.get())->set_name("city.testville"));
        static_cast<city_data_u*>(city.get())->city_name.copy(string("Testville"));
    }
    void TearDown() override
    {
        shown.clear();
        world.clear();
        city.clear();
        unit_system_t::clean_garbage();
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
        scene_teardown();
        unit_system_t::clean_garbage();
        shaderlib_unregister_units();
        if (unit_system_t* system = unit_system_t::get_default()) {
            system->get_bank().unregister_class(ui::ui_map_u::unit_descriptor);
            bindery_t bindery(BINDERY_UNREGISTER);
            register_map_item_units(bindery);
        }
        display_fixture_t::TearDown();
    }

    template <class T>
    T* add_item(const vec3& low, const vec3& high)
    {
        T* item = static_cast<T*>(unit_system_t::get_default()->create_unit(T::unit_descriptor));
        const unsigned index = world->items.count();
        EXPECT_TRUE(world->items.resize(index + 1));
        world->items.last().set(item);
        item->set_item_index(index);
        item->bounds = kdop_box(low - vec3(1, 1, 1), high + vec3(1, 1, 1));
        return item;
    }
    node_item_u* add_node(const vec3& position)
    {
        node_item_u* node = static_cast<node_item_u*>(unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor));
        const unsigned index = world->nodes.count();
        EXPECT_TRUE(world->nodes.resize(index + 1));
        world->nodes.last().set(node);
        node->set_node_index(index);
        node->position = position;
        node->direction = vec3(1, 0, 0);
        return node;
    }
    // The road from 100 m to 400 m east of the origin, with an item at either end so that
    // it is drawn, and Testville's city item 200 m north.
    void build_world()
    {
        node_item_u* a = add_node(vec3(100, 0, 0));
        node_item_u* b = add_node(vec3(400, 0, 0));
        road_item_u* road = add_item<road_item_u>(vec3(100, 0, 0), vec3(400, 0, 0));
        road->link_nodes(a, b);
        prefab_item_u* cap = add_item<prefab_item_u>(vec3(90, 0, -10), vec3(410, 0, 10));
        a->backward_item.set(cap);
        b->forward_item.set(cap);
        city_item_u* town = add_item<city_item_u>(vec3(-50, 0, -250), vec3(50, 0, -150));
        town->node.set(add_node(vec3(0, 0, -200)));
        town->city.set(static_cast<city_data_u*>(city.get()));
        world->rebuild_item_trees();
    }
    ui::ui_map_u* open_map()
    {
        ui::window_u* w = open_window("/ui/map_view.vkt", MID_X, MID_Y);
        return w ? static_cast<ui::ui_map_u*>(w->get(100, false)) : nullptr;
    }
    // Where a map point (x, z) lands in the view.
    static int screen_x(float x) { return int(std::lround(MID_X + x * UNITS_PER_METRE)); }
    static int screen_y(float z) { return int(std::lround(MID_Y - z * UNITS_PER_METRE)); }

    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<> city;
};

}  // namespace

// The map drawn at scale 1,000 around the origin, heading north (the view looks along -z).
#define MAP_VIEW_DRAWN()                                                              \
    build_world();                                                                    \
    ui::ui_map_u* map = open_map();                                                   \
    ASSERT_NE(map, nullptr);                                                          \
    map->set_scale(SCALE, true);                                                      \
    map->build_geometry(vec3(0, 0, 0), quat_t(1.0f, 0.0f, 0.0f, 0.0f), false);        \
    for (int i = 0; i < 3; ++i)                                                       \
        frame()

TEST_F(map_view_display_test_t, testvilles_label_stands_on_its_point_and_detail_mode_draws_no_city_dot)
{
    MAP_VIEW_DRAWN();
    // Testville's label: its letters on the row of the city's point, from 2.5 x 9 units
    // left of it; nothing further left on that row, and no city dot (detail mode).
    const int city_x = screen_x(0.0f), city_y = screen_y(-200.0f);
    const int label_left = int(std::floor(city_x - 2.5f * 9.0f));
    int letters = 0, left_of_it = 0;
    for (int y = city_y - 2; y <= city_y + 2; ++y) {
        for (int x = label_left; x < label_left + 60; ++x)
            letters += near(at(x, y), BACKGROUND, 12) ? 0 : 1;
        for (int x = LEFT + 2; x < label_left - 2; ++x)
            left_of_it += near(at(x, y), BACKGROUND, 12) ? 0 : 1;
    }
    EXPECT_GT(letters, 10) << city_x << ", " << city_y;
    EXPECT_EQ(left_of_it, 0);
    // The dot would be a grey disc of some 150 pixels; the letters' edges give a few greys.
    int dot = 0;
    for (int y = city_y - 12; y <= city_y + 12; ++y)
        for (int x = city_x - 12; x <= city_x + 12; ++x) {
            const rgb_t c = at(x, y);
            dot += (std::abs(c.r - 0xb0) < 12 && std::abs(c.g - 0xb0) < 12 && std::abs(c.b - 0xb0) < 12) ? 1 : 0;
        }
    EXPECT_LT(dot, 30);
}

// Three cities a few metres apart, as the sample's three are at the world map's first zoom
// (overview mode, with a dot at each city): their names stand on lines of their own, one
// under the other, clear of each other and of the dots.
TEST_F(map_view_display_test_t, names_of_cities_close_together_stand_on_lines_of_their_own_clear_of_the_dots)
{
    const struct {
        const char* unit;
        const char* name;
        float x;
    } places[] = {{"city.testville", "Testville", 0.0f}, {"city.riverton", "Riverton", 20.0f},
                  {"city.hillcrest", "Hillcrest", 35.0f}};
    // Testville's data is the fixture's; the two others are made here.
    std::vector<owner_ptr_t<>> cities;
    for (const auto& place : places) {
        auto* data = static_cast<city_data_u*>(city.get());
        if (place.x != 0.0f) {
            cities.emplace_back();
            cities.back().set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
            data = static_cast<city_data_u*>(cities.back().get());
            ASSERT_TRUE(data->set_name(place.unit));
            data->city_name.copy(string(place.name));
        }
        city_item_u* town = add_item<city_item_u>(vec3(place.x - 5, 0, -205), vec3(place.x + 5, 0, -195));
        town->node.set(add_node(vec3(place.x, 0, -200)));
        town->city.set(data);
    }
    world->rebuild_item_trees();
    ui::ui_map_u* map = open_map();
    ASSERT_NE(map, nullptr);
    map->set_scale(SCALE, true);
    map->city_mode = false;
    map->build_geometry(vec3(0, 0, 0), quat_t(1.0f, 0.0f, 0.0f, 0.0f), false);
    for (int i = 0; i < 3; ++i)
        frame();

    // The letters are white; the dots grey in a dark ring, the arrow yellow.
    const auto letter = [this](int x, int y) {
        const rgb_t c = at(x, y);
        return c.r > 215 && c.g > 215 && c.b > 215;
    };
    // The rows from above the cities down to the view's middle that hold letters, and
    // their runs: one run a name, with clear rows between.
    const int left = screen_x(0.0f) - 30, right = screen_x(35.0f) + 30;
    const int top = screen_y(-200.0f) + 10;
    int runs = 0, longest = 0, run = 0;
    for (int y = top; y > MID_Y; --y) {
        bool inked = false;
        for (int x = left; x < right && !inked; ++x)
            inked = letter(x, y);
        run = inked ? run + 1 : 0;
        runs += run == 1 ? 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(runs, 3);
    // A run is one line of the map font's letters, not names on top of each other.
    EXPECT_LE(longest, 11);
    // No letter on a dot.
    for (const auto& place : places) {
        const int x0 = screen_x(place.x), y0 = screen_y(-200.0f);
        int on_dot = 0;
        for (int y = y0 - 9; y <= y0 + 9; ++y)
            for (int x = x0 - 9; x <= x0 + 9; ++x)
                on_dot += letter(x, y) ? 1 : 0;
        EXPECT_EQ(on_dot, 0) << place.name;
    }
}

// The roads and the arrow are drawn through the scene's queues into the view, with the
// scene's camera; a batch without the scene's packet set would be refused by the queue.
TEST_F(map_view_display_test_t, the_road_lies_east_of_the_arrow)
{
    MAP_VIEW_DRAWN();
    // Along the road's line: its colour from its start to its end, none beyond.
    const int start = screen_x(100.0f), end = screen_x(400.0f);
    int on_road = 0;
    for (int x = start + 3; x <= end - 3; ++x)
        on_road += road_colour(at(x, MID_Y)) ? 1 : 0;
    EXPECT_GE(on_road, (end - start - 6) * 9 / 10) << text(at((start + end) / 2, MID_Y));
    int beyond = 0;
    for (int x = end + 4; x < RIGHT - 2; ++x)
        beyond += road_colour(at(x, MID_Y)) ? 1 : 0;
    EXPECT_EQ(beyond, 0);
    EXPECT_FALSE(road_colour(at((start + end) / 2, MID_Y + 20)));
    // The arrow at the view's centre.
    EXPECT_TRUE(arrow_colour(at(MID_X, MID_Y)) || arrow_colour(at(MID_X, MID_Y + 3))) << text(at(MID_X, MID_Y));
}
