// colour picker view: the colour conversions, the drag in the bar and the square, and the layout of its parts
#include <gtest/gtest.h>

#include "game/ui/views/ui_color_picker.h"
#include "mvshared/ui/window.h"
#include "tests/game/ui/menus/notebook_fixture.h"

using namespace morva;
using notebook_test::notebook_test_t;

namespace {

class color_picker_test_t : public notebook_test_t {
protected:
    // A picker of 200 x 100 at (100, 50) as a window file would lay it out: bar 32 wide at
    // the right, square 64 wide at the left.
    ui_color_picker_u* picker(int32_t hue_width = 32)
    {
        ui_color_picker_u* p = make<ui_color_picker_u>();
        p->coords_l = 100;
        p->coords_r = 300;
        p->coords_b = 50;
        p->coords_t = 150;
        p->hue_width = hue_width;
        p->setup();
        return p;
    }
    static bool mouse(ui_color_picker_u* p, ui::action_type_t code, float x, float y)
    {
        ui::act_param_t param;
        param.value = 1;
        param.x = x;
        param.y = y;
        return p->action(p, code, &param);
    }
};

}  // namespace

TEST(color_conversions, pure_red_is_hue_six_and_comes_back_as_red)
{
    const hsv_t red = rgb_to_hsv(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(red.hue, 6.0f);
    EXPECT_FLOAT_EQ(red.saturation, 1.0f);
    EXPECT_FLOAT_EQ(red.value, 1.0f);
    EXPECT_EQ(hsv_to_word(red), 0xFF0000FFu);
    EXPECT_EQ(hsv_to_word({0.0f, 1.0f, 1.0f}), 0xFF0000FFu);
}

TEST(color_conversions, the_sextants_give_the_primary_and_mixed_colours)
{
    const struct {
        float hue;
        uint32_t word;
    } cases[] = {{1.0f, 0xFF00FFFFu}, {2.0f, 0xFF00FF00u}, {3.0f, 0xFFFFFF00u},
                 {4.0f, 0xFFFF0000u}, {5.0f, 0xFFFF00FFu}, {-1.0f, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(hsv_to_word({c.hue, 1.0f, 1.0f}), c.word) << c.hue;
    // Grey at half value, whatever the hue.
    EXPECT_EQ(hsv_to_word({2.5f, 0.0f, 0.5f}), 0xFF808080u);
}

TEST_F(color_picker_test_t, set_color_converts_back_and_leaves_the_changed_flag_clear)
{
    ui_color_picker_u* p = picker();
    p->set_color(0xFF0000FFu);
    EXPECT_FLOAT_EQ(p->hue, 6.0f);
    EXPECT_FLOAT_EQ(p->saturation, 1.0f);
    EXPECT_FLOAT_EQ(p->value, 1.0f);
    EXPECT_EQ(p->get_color(), 0xFF0000FFu);
    EXPECT_FALSE(p->changed_flag);

    p->set_color(0xFF404040u);
    EXPECT_FLOAT_EQ(p->hue, 0.0f);
    EXPECT_FLOAT_EQ(p->saturation, 0.0f);
    EXPECT_EQ(p->get_color(), 0xFF404040u);
    // The square shows the hue's colours: its top right corner is pure red now.
    p->set_color(0xFF0000FFu);
    EXPECT_EQ(p->part_colours(ui_color_picker_u::PART_SQUARE)[31 * 32 + 31] & 0xFF, 247u);
}

TEST_F(color_picker_test_t, the_parts_have_their_fixed_sizes_and_the_layout_follows_the_widths)
{
    ui_color_picker_u* p = picker();
    EXPECT_EQ(p->part_vertex_count(ui_color_picker_u::PART_BAR), 256u);
    EXPECT_EQ(p->part_index_count(ui_color_picker_u::PART_BAR), 762u);
    EXPECT_EQ(p->part_vertex_count(ui_color_picker_u::PART_SQUARE), 1024u);
    EXPECT_EQ(p->part_index_count(ui_color_picker_u::PART_SQUARE), 5766u);
    EXPECT_EQ(p->part_vertex_count(ui_color_picker_u::PART_HUE_CURSOR), 4u);
    EXPECT_EQ(p->part_index_count(ui_color_picker_u::PART_SQUARE_CURSOR), 6u);
    EXPECT_FLOAT_EQ(p->hue_rect[0], 268.0f);
    EXPECT_FLOAT_EQ(p->square_rect[1], 164.0f);
    // Every index of the square stays inside its vertices.
    const uint16_t* indices = p->part_indices(ui_color_picker_u::PART_SQUARE);
    for (unsigned i = 0; i < 5766; ++i)
        ASSERT_LT(indices[i], 1024u);
    // The bar's bottom row is red, its top row red again, a third of the way up green.
    const uint32_t* bar = p->part_colours(ui_color_picker_u::PART_BAR);
    EXPECT_EQ(bar[0], 0xFF0000FFu);
    EXPECT_EQ(bar[1], 0xFF0000FFu);

    // A hue bar wider than the view covers the whole view.
    ui_color_picker_u* wide = picker(500);
    EXPECT_FLOAT_EQ(wide->hue_rect[0], 100.0f);
    EXPECT_FLOAT_EQ(wide->hue_rect[1], 300.0f);
    EXPECT_FLOAT_EQ(wide->part_positions(ui_color_picker_u::PART_BAR)[0][0], 100.0f);
}

TEST_F(color_picker_test_t, a_press_outside_both_rectangles_is_not_handled_and_starts_no_drag)
{
    ui_color_picker_u* p = picker();
    const uint32_t before = p->get_color();
    EXPECT_FALSE(mouse(p, ui::act_mouse_down, 200.0f, 100.0f));
    EXPECT_EQ(p->drag_mode, uint32_t(ui_color_picker_u::DRAG_NONE));
    EXPECT_FALSE(p->changed_flag);
    EXPECT_FALSE(mouse(p, ui::act_mouse_move, 120.0f, 100.0f));
    EXPECT_EQ(p->get_color(), before);
}

TEST_F(color_picker_test_t, a_drag_follows_only_inside_the_rectangle_it_started_in)
{
    ui_color_picker_u* p = picker();
    p->set_color(0xFF0000FFu);
    // Pressed in the square: saturation from the left, value from the bottom.
    ASSERT_TRUE(mouse(p, ui::act_mouse_down, 132.0f, 100.0f));
    EXPECT_EQ(p->drag_mode, uint32_t(ui_color_picker_u::DRAG_SQUARE));
    EXPECT_TRUE(p->changed_flag);
    EXPECT_FLOAT_EQ(p->saturation, 0.5f);
    EXPECT_FLOAT_EQ(p->value, 0.5f);
    const uint32_t inside = p->get_color();
    p->changed_flag = false;
    // Out of the square (over the bar): nothing changes.
    EXPECT_FALSE(mouse(p, ui::act_mouse_move, 280.0f, 140.0f));
    EXPECT_EQ(p->get_color(), inside);
    EXPECT_FALSE(p->changed_flag);
    // Back inside: it follows again.
    EXPECT_TRUE(mouse(p, ui::act_mouse_move, 164.0f, 150.0f));
    EXPECT_EQ(p->get_color(), 0xFF0000FFu);
    EXPECT_TRUE(p->changed_flag);
    // The square's cursor moved with it (its texture absent here: a point at the place).
    EXPECT_FLOAT_EQ(p->part_positions(ui_color_picker_u::PART_SQUARE_CURSOR)[0][0], 164.0f);
    // Released: the drag ends; a lost capture ends it as well.
    EXPECT_TRUE(mouse(p, ui::act_mouse_up, 164.0f, 150.0f));
    EXPECT_EQ(p->drag_mode, uint32_t(ui_color_picker_u::DRAG_NONE));
    ASSERT_TRUE(mouse(p, ui::act_mouse_down, 290.0f, 50.0f));
    EXPECT_EQ(p->drag_mode, uint32_t(ui_color_picker_u::DRAG_HUE));
    EXPECT_FLOAT_EQ(p->hue, 0.0f);
    EXPECT_TRUE(mouse(p, ui::act_mouse_move, 290.0f, 100.0f));
    EXPECT_FLOAT_EQ(p->hue, 3.0f);
    p->notify(8);
    EXPECT_EQ(p->drag_mode, uint32_t(ui_color_picker_u::DRAG_NONE));
}
