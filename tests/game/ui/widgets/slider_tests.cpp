// slider widgets: values and positions, key steps, paging on the frame clock, dragging and its reports, templated looks by shape
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_common.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::slider_u;

namespace {

constexpr uint16_t KEY_LEFT = 203;
constexpr uint16_t KEY_RIGHT = 205;
constexpr uint16_t KEY_UP = 200;

// A thumb 20 x 20 units; no track look, so the view's own length is the track.
std::string thumb_looks(const char* extra = "")
{
    const std::string thumb = quoted("<img src=/ui/pic.mat width=20 height=20>");
    return " n_zml: " + thumb + "\n s_zml: " + thumb + "\n p_zml: " + thumb + "\n d_zml: " + thumb + "\n" + extra;
}

std::vector<int> values_of(const std::vector<act_t>& acts, int code)
{
    std::vector<int> out;
    for (const act_t& a : acts)
        if (a.code == code)
            out.push_back(a.value);
    return out;
}

class slider_test_t : public widget_test_t {
protected:
    // A horizontal slider of 200 x 20 at (100, 100): the thumb travels 180 units.
    slider_u* open_slider(const char* extra = "")
    {
        if (!open({{"s", "ui::slider", "", thumb_looks(extra) + at(1, 100, 300, 120, 100)}}))
            return nullptr;
        frame();
        return get<slider_u>(1);
    }
    std::vector<int> reports() { return values_of(actions_of(1), 2); }
};

TEST_F(slider_test_t, values_round_clamp_and_step_by_their_tick)
{
    slider_u* s = open_slider();
    ASSERT_TRUE(s) << messages.all();
    EXPECT_EQ(s->travel, 180);
    EXPECT_FALSE(s->vertical);
    s->min = 0, s->max = 10;
    s->position = 0.55f;
    EXPECT_EQ(s->get_value(), 6);
    EXPECT_EQ(s->set_value(12, false), 6);
    EXPECT_EQ(s->position, 1.f);
    EXPECT_EQ(s->get_value(), 10);
    EXPECT_TRUE(reports().empty());
    s->set_value(-3, true);
    EXPECT_EQ(s->position, 0.f);
    EXPECT_EQ(reports(), std::vector<int>{0});

    // Keys step by the tick, clamped; at the end nothing changes and nothing is reported.
    g_actions.clear();
    s->tick = 3;
    s->set_value(9, false);
    window->focus(s);
    send(key(KEY_RIGHT, false));
    EXPECT_EQ(s->get_value(), 10);
    send(key(KEY_RIGHT, false));
    EXPECT_EQ(s->get_value(), 10);
    send(key(KEY_UP, false));  // up is no direction for a horizontal slider
    EXPECT_EQ(s->get_value(), 10);
    send(key(KEY_LEFT, false));
    EXPECT_EQ(s->get_value(), 7);
    EXPECT_EQ(reports(), (std::vector<int>{10, 7}));

    // Minimum and maximum equal (a child less than half a unit wider than its portal):
    // position 0, never NaN.
    s->min = s->max = 0;
    s->set_value(5, true);
    EXPECT_EQ(s->position, 0.f);
    EXPECT_FALSE(std::isnan(s->position));
    EXPECT_EQ(s->get_value(), 0);
}

TEST_F(slider_test_t, holding_the_track_pages_every_0_15_s_until_the_thumb_reaches_the_pointer)
{
    slider_u* s = open_slider(" tick: 1\n");
    ASSERT_TRUE(s) << messages.all();
    s->min = 0, s->max = 10;
    s->set_value(0, false);
    frame();
    // The thumb lies at 100 to 120; the pointer holds the track at 250.
    send(mouse(250, 110));
    send(mouse(250, 110, 1, true));
    ASSERT_TRUE(s->paging);
    EXPECT_FALSE(s->paging_to_min);
    std::vector<int> seen;
    for (int i = 1; i <= 30; ++i) {
        frame(0.05f);
        seen.push_back(s->get_value());
    }
    // A step at once, then one every third frame of 0.05 s; at 8 the thumb (244 to 264)
    // covers the pointer and paging stops.
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(seen[3], 2);
    EXPECT_EQ(seen[20], 7);
    EXPECT_EQ(seen[21], 8);
    EXPECT_EQ(seen[29], 8);
    EXPECT_FALSE(s->paging);
    EXPECT_EQ(reports(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Pressing left of the thumb pages toward the minimum; the release stops it.
    send(mouse(150, 110, 1, false));
    send(mouse(150, 110, 1, true));
    EXPECT_TRUE(s->paging_to_min);
    frame(0.05f);
    EXPECT_EQ(s->get_value(), 7);
    send(mouse(150, 110, 1, false));
    EXPECT_FALSE(s->paging);
}

TEST_F(slider_test_t, a_drag_reports_its_value_and_its_end_and_reports_while_moving_only_when_asked)
{
    for (bool on_drag : {false, true}) {
        SCOPED_TRACE(on_drag);
        slider_u* s = open_slider(on_drag ? " action_on_drag: true\n" : "");
        ASSERT_TRUE(s) << messages.all();
        g_actions.clear();
        s->min = 0, s->max = 10;
        s->set_value(0, false);
        frame();
        send(mouse(110, 110));
        send(mouse(110, 110, 1, true));
        ASSERT_TRUE(s->dragging);
        EXPECT_EQ(window->capture_view(), s);
        EXPECT_NE(s->render_flags & ui::RF_DRAW, 0);
        frame();
        // The thumb's centre follows the pointer: 90 units of 180 are 5. Beyond the end of
        // the track, the value stays at the maximum.
        send(mouse(200, 115));
        EXPECT_EQ(s->get_value(), 5);
        frame();
        send(mouse(400, 300));
        EXPECT_EQ(s->get_value(), 10);
        send(mouse(200, 115));
        frame();
        send(mouse(200, 115, 1, false));
        EXPECT_FALSE(s->dragging);
        EXPECT_EQ(window->capture_view(), nullptr);
        EXPECT_EQ(s->render_flags & ui::RF_DRAW, 0);
        std::vector<int> codes;
        for (const act_t& a : actions_of(1))
            codes.push_back(a.code);
        if (on_drag) {
            EXPECT_EQ(reports(), (std::vector<int>{0, 5, 10, 5, 5}));
            EXPECT_EQ(codes.back(), 6);
        } else {
            EXPECT_EQ(codes, (std::vector<int>{2, 6}));
            EXPECT_EQ(reports(), std::vector<int>{5});
        }
    }
}

TEST_F(slider_test_t, a_drag_over_no_travel_leaves_the_value)
{
    ASSERT_TRUE(open({{"s", "ui::slider", "", thumb_looks() + at(1, 100, 120, 120, 100)}})) << messages.all();
    frame();
    auto* s = get<slider_u>(1);
    EXPECT_LE(s->travel, 0);
    s->min = 0, s->max = 10;
    s->set_value(4, false);
    frame();
    send(mouse(110, 110));
    send(mouse(110, 110, 1, true));
    send(mouse(115, 110));
    send(mouse(115, 110, 1, false));
    EXPECT_EQ(s->get_value(), 4);
    EXPECT_FALSE(std::isnan(s->position));
}

TEST_F(slider_test_t, a_slider_common_takes_the_horizontal_looks_when_square_and_the_vertical_ones_when_taller)
{
    ASSERT_TRUE(open({{"q", "ui::slider_common", "", " value: x\n look_template: sld.both\n" + at(1, 0, 100, 100, 0)},
                      {"t", "ui::slider_common", "", " value: x\n look_template: sld.both\n" + at(2, 200, 220, 300, 0)},
                      {"p", "ui::slider_common", "", " value: x\n" + at(3, 400, 500, 20, 0)}}))
        << messages.all();
    frame();
    auto* square = get<ui::slider_common_u>(1);
    auto* tall = get<ui::slider_common_u>(2);
    EXPECT_STREQ(square->n_zml.c_str(), "Hx");
    EXPECT_STREQ(square->n_background.c_str(), "h");
    EXPECT_EQ(square->margin, 5);
    EXPECT_FALSE(square->vertical);
    EXPECT_STREQ(tall->n_zml.c_str(), "Vx");
    EXPECT_EQ(tall->margin, 3);
    EXPECT_TRUE(tall->vertical);
    // The template's size is not used: the coords stay as loaded.
    EXPECT_EQ(tall->coords_r, 220.f);
    // Without a template: placeholder boxes and no margin.
    auto* plain = get<ui::slider_common_u>(3);
    EXPECT_NE(std::string(plain->n_zml.c_str()).find("color=30ffffff"), std::string::npos);
    EXPECT_NE(std::string(plain->n_background.c_str()).find("color=30ff0000"), std::string::npos);
    EXPECT_EQ(plain->margin, 0);

    // Keys on a vertical slider: up steps toward the minimum at the top.
    tall->min = 0, tall->max = 10;
    tall->set_value(5, false);
    window->focus(tall);
    send(key(KEY_UP, false));
    EXPECT_EQ(tall->get_value(), 4);
}

}  // namespace
