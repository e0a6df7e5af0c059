// world map page tests: the zoom levels and their scales, the centre limits, the click, the layer switches and their buttons
#include <gtest/gtest.h>

#include "game/economy/pages/world_map_page.h"
#include "game/ui/views/ui_map.h"
#include "game/ui/widgets/button.h"
#include "tests/game/ui/menus/notebook_fixture.h"

using namespace morva;
using notebook_test::notebook_test_t;

namespace {

// Checks the world map page by sending actions to its window and reading the outcome from the map
// view, the child with id 100. The global ui::zoom_level decides the view's scale, its mode and
// how far its centre may move. Clicks are first stored by the view and take effect in a separate
// step, and the layer buttons each switch one bit of the view's show_mask. Both the level and the
// mask must survive hiding the notebook.
constexpr ui::action_type_t CLICK = ui::action_type_t(2);

class world_map_test_t : public notebook_test_t {
protected:
    void SetUp() override
    {
        notebook_test_t::SetUp();
        // The level is global and the zoom test leaves it at 4, so without this reset the results
        // would depend on the order of the tests.
        ui::zoom_level = 1;
    }
    void open()
    {
        game->show_notebook(true);
        notebook()->open_page("world_map", "@@ui_world_map@@");
    }
    ui::ui_map_u* map() const
    {
        ui::window_u* w = page("world_map");
        // Gives null when the window or the child is not found. The cast is unchecked, so id 100
        // must stay a map view.
        return w ? static_cast<ui::ui_map_u*>(w->get(100, false)) : nullptr;
    }
    bool button_state(unsigned id) const
    {
        // Needs the page to exist and the id to be one of its buttons, since neither lookup is
        // tested for null.
        ui::window_u* w = page("world_map");
        return static_cast<ui::button_u*>(w->get(id, false))->state;
    }
};

TEST_F(world_map_test_t, the_first_show_is_level_1_and_the_zoom_stops_at_both_ends)
{
    open();
    ui::window_u* w = page("world_map");
    ASSERT_NE(map(), nullptr) << "the page has its map view";
    EXPECT_EQ(map()->scale, 48500.0f);
    EXPECT_FALSE(map()->city_mode) << "overview below level 2";
    EXPECT_EQ(map()->show_mask, 1031u) << "road numbers, cities, gas stations and the unload point";

    // Button 200 lowers the level and 210 raises it. From level 1 the first press reaches 0 and
    // the second must stay there; the last two rows do the same at level 4.
    struct zoom_step_t {
        unsigned button;
        uint32_t level;
        float scale;
        bool detail;
    } const steps[] = {
        {200, 0, 90000.0f, false}, {200, 0, 90000.0f, false}, {210, 1, 48500.0f, false},
        {210, 2, 28500.0f, true},  {210, 3, 8500.0f, true},   {210, 4, 4000.0f, true},
        {210, 4, 4000.0f, true},
    };
    for (const zoom_step_t& s : steps) {
        SCOPED_TRACE(s.level);
        ASSERT_TRUE(act(w, s.button, CLICK, 1));
        EXPECT_EQ(ui::zoom_level, s.level);
        EXPECT_EQ(map()->scale, s.scale);
        EXPECT_EQ(map()->city_mode, s.detail) << "the mode is set after the scale";
        // At scale 48500 the unit is 97, at 4000 it is 8. The comparison allows for float rounding
        // in the product.
        EXPECT_FLOAT_EQ(map()->road_width_unit, s.scale * 0.01f * 0.2f);
    }
    // The level outlives the showing.
    game->show_notebook(false);
    open();
    EXPECT_EQ(map()->scale, 4000.0f);
}

TEST_F(world_map_test_t, the_centre_is_kept_within_the_limits_of_the_level)
{
    // Only x and z are limited, y passes through. Level 0 pins the centre to 0, 0, and the ranges
    // need not be symmetric: level 1 runs from -21000 to 24000 in x and from -14500 to 13000 in z.
    struct clamp_case_t {
        uint32_t level;
        vec3 in, out;
    } const cases[] = {
        {0, {500, 7, -800}, {0, 7, 0}},
        {1, {99999, 1, 99999}, {24000, 1, 13000}},
        {1, {-99999, 1, -99999}, {-21000, 1, -14500}},
        {1, {100, 1, -200}, {100, 1, -200}},
        {2, {-40000, 0, 30000}, {-31000, 0, 21000}},
        {3, {60000, 0, -39000}, {58000, 0, -38000}},
        {4, {57000, 0, 37000}, {57000, 0, 37000}},
    };
    for (const clamp_case_t& c : cases) {
        ui::zoom_level = c.level;
        vec3 centre = c.in;
        // Works on the global level alone, so no page has to be open here.
        ui::world_map_hdl_u::clamp_view(&centre);
        EXPECT_EQ(centre, c.out) << "level " << c.level;
    }
}

TEST_F(world_map_test_t, a_click_far_outside_recentres_on_the_nearest_allowed_centre)
{
    open();
    ui::window_u* w = page("world_map");
    ui::ui_map_u* m = map();
    ASSERT_NE(m, nullptr);
    // Far to the right and the top of the map view at level 1.
    ui::act_param_t param;
    param.x = m->coords_r;
    param.y = m->coords_t;
    // Starts 1000 inside the x limit and 500 inside the z limit, so a click in the corner
    // overshoots both.
    m->centre = vec3(23000, 0, -14000);
    ASSERT_TRUE(w->action(m, ui::act_mouse_down, &param));
    EXPECT_TRUE(m->click_pending);
    EXPECT_EQ(m->click_x, m->coords_r);
    // The mouse press just records the click; the centre moves here, where the eye position is
    // supplied.
    m->apply_click(m->eye());
    EXPECT_FALSE(m->click_pending);
    EXPECT_TRUE(m->recollect_pending);
    EXPECT_EQ(m->centre.x, 24000.0f);
    EXPECT_EQ(m->centre.z, -14500.0f) << "the top of the view is north, -z";

    // Down to level 0, whose limits leave a single centre, so the same corner click must now end
    // at the origin.
    ASSERT_TRUE(act(w, 200, CLICK, 1));
    ASSERT_TRUE(w->action(m, ui::act_mouse_down, &param));
    m->apply_click(m->eye());
    EXPECT_EQ(m->centre, vec3(0, 0, 0));
}

TEST_F(world_map_test_t, a_layer_switched_off_stays_off_and_the_buttons_read_the_mask)
{
    open();
    ui::window_u* w = page("world_map");
    // The eleven layer buttons read the first show's mask 1031: bits 0, 1, 2 and 10.
    for (uint32_t i = 0; i < 11; ++i)
        EXPECT_EQ(button_state(300 + 10 * i), i <= 2 || i == 10) << i;
    ASSERT_TRUE(act(w, 310, CLICK, 0));  // cities off
    ASSERT_TRUE(act(w, 350, CLICK, 1));  // dealers on
    // Button 300 + 10 * i stands for bit i: 310 clears bit 1 (0x2) and 350 sets bit 5 (0x20),
    // which turns 1031 into 1061.
    EXPECT_EQ(map()->show_mask, (1031u & ~0x2u) | 0x20u);
    game->show_notebook(false);
    // Opening again must not bring back the first show's mask.
    open();
    EXPECT_EQ(map()->show_mask, (1031u & ~0x2u) | 0x20u);
    EXPECT_FALSE(button_state(310));
    EXPECT_TRUE(button_state(350));
}

}  // namespace
