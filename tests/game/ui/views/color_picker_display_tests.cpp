// colour picker on a display: the hue bar and the square drawn through the OpenGL driver, and a press injected into the window moving the square's cursor
#include <gtest/gtest.h>

#include "game/ui/views/ui_color_picker.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using namespace display_test;

namespace {

const rgb_t RED = {255, 0, 0}, CYAN = {0, 255, 255}, BLACK = {0, 0, 0}, RING = {240, 240, 240};

// The widget display host with the picker's class; its window holds a picker of 300 x 300
// at (100, 100): the hue bar 60 wide at the right, the square 200 wide at the left with
// the sample ring as its cursor.
class color_picker_display_test_t : public display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        ui_color_picker_u::register_class(unit_system_t::get_default()->get_bank());
    }
    void TearDown() override
    {
        shown.clear();
        unit_system_t::clean_garbage();
        if (unit_system_t* system = unit_system_t::get_default())
            system->get_bank().unregister_class(ui_color_picker_u::unit_descriptor);
        display_fixture_t::TearDown();
    }
    ui_color_picker_u* open_picker()
    {
        ui::window_u* w = open_window("/ui/picker.vkt", 390, 110);
        return w ? static_cast<ui_color_picker_u*>(w->get(10, false)) : nullptr;
    }
};

}  // namespace

TEST_F(color_picker_display_test_t, the_bar_runs_through_the_hues_over_a_square_black_at_the_bottom)
{
    ui_color_picker_u* picker = open_picker();
    ASSERT_NE(picker, nullptr);
    picker->set_color(0xFF0000FFu);
    frame();
    // The bar's bottom row red, its middle (hue 3) cyan; the square's bottom row black.
    EXPECT_TRUE(near(at(370, 101), RED, 12)) << text(at(370, 101));
    EXPECT_TRUE(near(at(370, 251), CYAN, 12)) << text(at(370, 251));
    EXPECT_GT(count_near(102, 298, 102, 100, BLACK, 8), 180 * 2);
    // Near its top right corner, below the cursor ring, the square shows its hue's red
    // (its top row has value 31 / 32).
    EXPECT_TRUE(near(at(290, 384), RED, 32)) << text(at(290, 384));
}

TEST_F(color_picker_display_test_t, a_press_in_the_square_moves_its_cursor_there)
{
    ui_color_picker_u* picker = open_picker();
    ASSERT_NE(picker, nullptr);
    frame();
    EXPECT_EQ(count_near(240, 260, 310, 290, RING, 24), 0);
    move_to(250, 300);
    frame();
    button(true);
    frame();
    button(false);
    frame();
    EXPECT_NEAR(picker->saturation, 0.75f, 0.01f);
    EXPECT_NEAR(picker->value, 0.667f, 0.01f);
    EXPECT_TRUE(picker->changed_flag);
    EXPECT_GT(count_near(240, 260, 310, 290, RING, 24), 8);
}
