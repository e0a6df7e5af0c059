// gauge view: the needle's sweep on the frame clock, clamped operations, the first draw, jumps, a zero range, the quad's corners and a missing picture
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/views/ui_gauge.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// The needle picture of the tests: 8 x 96 texels.
constexpr float PICTURE_W = 8.0f, PICTURE_H = 96.0f;

// Each test opens a gauge in a window, changes its value or limits, and calls frame() to draw. The
// draw moves the needle and leaves the angle, the jump flag and the quad's corners in the gauge,
// where the test reads them.
class gauge_test_t : public widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the unit system is used.
        if (HasFatalFailure())
            return;
        unit_system_t::get_default()->get_bank().register_class(ui_gauge_u::unit_descriptor);
        write_material("ui/needle.mat", 8, 96);
    }
    void TearDown() override
    {
        // The window is released and the garbage collected while ui_gauge is still registered, so
        // that no gauge outlives its class's registration.
        window.clear();
        unit_system_t::clean_garbage();
        if (unit_system_t* system = unit_system_t::get_default())
            system->get_bank().unregister_class(ui_gauge_u::unit_descriptor);
        widget_test_t::TearDown();
    }
    // One gauge of 100 x 100 at (400, 300) with the attribute lines given.
    ui_gauge_u* open_gauge(const std::string& attrs, const char* material = "/ui/needle.mat")
    {
        // The pieces are simply joined, so each line in attrs must bring its own leading space and
        // closing newline.
        const std::string picture = std::string(" material: ") + quoted(material) + "\n";
        if (!open({{"g", "ui_gauge", "", picture + attrs + at(1, 400, 500, 400, 300)}}))
            return nullptr;
        return get<ui_gauge_u>(1);
    }
};

TEST_F(gauge_test_t, a_smooth_needle_sweeps_180_degrees_in_1_2_seconds)
{
    ui_gauge_u* g = open_gauge("");
    ASSERT_TRUE(g) << messages.all();
    ASSERT_TRUE(g->has_material());
    g->set_value_now(0.0f);
    frame();
    EXPECT_FLOAT_EQ(g->shown_angle, -90.0f);
    EXPECT_FALSE(g->jump) << "the jump is taken once";
    g->set_value(100.0f);
    // The sweep runs at 180 / 1.2 = 150 degrees a second: 12 frames of 0.05 s cover 90 degrees,
    // from -90 to 0.
    for (int i = 0; i < 12; ++i)
        frame(0.05f);
    EXPECT_NEAR(g->shown_angle, 0.0f, 0.01f) << "halfway at 0.6 s";
    // Twelve frames cover the remaining 90 degrees; a thirteenth would reach 97.5 if the needle
    // did not stop at its target.
    for (int i = 0; i < 13; ++i)
        frame(0.05f);
    EXPECT_FLOAT_EQ(g->shown_angle, 90.0f) << "and it stops at the target";
    g->set_value_now(50.0f);
    frame(0.05f);
    EXPECT_FLOAT_EQ(g->shown_angle, 0.0f) << "set_value_now lands at the next draw";
}

TEST_F(gauge_test_t, the_first_draw_starts_at_minus_100_unless_the_needle_jumps_or_is_not_smooth)
{
    ui_gauge_u* g = open_gauge(" min: -130\n max: 130\n range: 120\n value: 60\n");
    ASSERT_TRUE(g) << messages.all();
    EXPECT_FLOAT_EQ(g->shown_angle, -100.0f);
    frame(0.05f);
    EXPECT_NEAR(g->shown_angle, -92.5f, 0.001f) << "7.5 degrees in 0.05 s toward 0";

    ui_gauge_u* rough = open_gauge(" value: 50\n smooth_move: false\n");
    ASSERT_TRUE(rough);
    // Without smoothing the first draw goes straight to the target: 50 of the default 100 is the
    // middle of -90 to 90.
    frame(0.05f);
    EXPECT_FLOAT_EQ(rough->shown_angle, 0.0f);
}

TEST_F(gauge_test_t, operations_clamp_but_attributes_are_kept_and_a_zero_range_stands_at_min)
{
    ui_gauge_u* g = open_gauge(" min: -130\n max: 130\n range: 120\n value: 150\n");
    ASSERT_TRUE(g) << messages.all();
    EXPECT_FLOAT_EQ(g->value, 150.0f) << "an attribute is not clamped";
    // The unclamped value gives -130 + 150 / 120 * 260 = 195 degrees.
    EXPECT_GT(g->target_angle(), 130.0f) << "so the needle may pass max";
    // The setters for value, min, max and range return the previous value, so the new one is read
    // from the field afterwards.
    EXPECT_FLOAT_EQ(g->set_value(150.0f), 150.0f);
    EXPECT_FLOAT_EQ(g->value, 120.0f);
    EXPECT_FLOAT_EQ(g->set_value(-5.0f), 120.0f);
    EXPECT_FLOAT_EQ(g->value, 0.0f);
    EXPECT_FLOAT_EQ(g->set_min(-10.0f), -130.0f);
    EXPECT_FLOAT_EQ(g->min, 0.0f);
    EXPECT_FLOAT_EQ(g->set_max(400.0f), 130.0f);
    EXPECT_FLOAT_EQ(g->max, 360.0f);
    EXPECT_FLOAT_EQ(g->set_range(-3.0f), 120.0f);
    EXPECT_FLOAT_EQ(g->range, -3.0f) << "the range is taken as it is";
    EXPECT_EQ(g->set_tag(7), 7);

    // Writing the fields directly bypasses the setters' clamping. With a range of 0 the share
    // value / range has no meaning, so the angle must fall back to min.
    g->range = 0.0f;
    g->value = 10.0f;
    g->min = 25.0f;
    EXPECT_FLOAT_EQ(g->target_angle(), 25.0f);
    g->set_value_now(10.0f);
    frame();
    EXPECT_FLOAT_EQ(g->shown_angle, 25.0f);
    EXPECT_TRUE(std::isfinite(g->corners[0].x));
}

TEST_F(gauge_test_t, the_quad_stands_about_the_pivot_and_turns_clockwise)
{
    // The speedometer's set-up: at 60 of 120 the needle points straight up from the pivot,
    // which is the view's centre (450, 350) moved by off_x, off_y.
    ui_gauge_u* g = open_gauge(" min: -130\n max: 130\n range: 120\n xref_pos: 4\n yref_pos: 84\n off_x: 10\n off_y: -20\n");
    ASSERT_TRUE(g) << messages.all();
    EXPECT_EQ(g->picture_size[0], 8u);
    EXPECT_EQ(g->picture_size[1], 96u);
    g->set_value_now(60.0f);
    frame();
    const float px = 460.0f, py = 330.0f;
    // Corners run top left, top right, bottom left, bottom right. The reference point (4, 84) lies
    // on the pivot, so the quad spans x 456 to 464 and y 318 to 414.
    const float want[4][2] = {{px - 4, py + 84}, {px + PICTURE_W - 4, py + 84}, {px - 4, py + 84 - PICTURE_H},
                              {px + PICTURE_W - 4, py + 84 - PICTURE_H}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g->corners[i].x, want[i][0], 0.01f) << i;
        EXPECT_NEAR(g->corners[i].y, want[i][1], 0.01f) << i;
    }
    EXPECT_FLOAT_EQ(g->texcoords[3][0], 1.0f);
    EXPECT_FLOAT_EQ(g->texcoords[3][1], 1.0f);
    // A quarter of the sweep further, clockwise: the tip now lies to the right of the pivot.
    g->min = -90.0f, g->max = 90.0f;
    // The value is now the full range, which gives 90 degrees. Corner 0 stood at (-4, 84) from the
    // pivot, and a clockwise quarter turn takes (x, y) to (y, -x), here (84, 4).
    g->set_value_now(120.0f);
    frame();
    EXPECT_NEAR(g->corners[0].x, px + 84, 0.01f);
    EXPECT_NEAR(g->corners[0].y, py + 4, 0.01f);
}

TEST_F(gauge_test_t, a_missing_picture_draws_nothing)
{
    ui_gauge_u* g = open_gauge(" value: 50\n", "/ui/no_needle.mat");
    ASSERT_TRUE(g) << messages.all();
    EXPECT_FALSE(g->has_material());
    g->set_value_now(50.0f);
    frame();
    // The draw stops before it touches the needle's state: the angle keeps its starting value and
    // the requested jump stays pending.
    EXPECT_FLOAT_EQ(g->shown_angle, -100.0f);
    EXPECT_TRUE(g->jump);
    EXPECT_FLOAT_EQ(g->corners[0].x, 0.0f);
}

}  // namespace
