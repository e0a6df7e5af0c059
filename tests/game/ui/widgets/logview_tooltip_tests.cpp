// log view and tooltip widgets: the message history from the bottom up, scrolling back with its marker, colours by type, clipping at the top and the tooltip kept on the screen
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/ui/widgets/logview.h"
#include "game/ui/widgets/tooltip.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// One composed line: its glyphs (spaces left out), their colour, and whether any is hidden.
struct line_t {
    unsigned glyphs = 0;
    uint32_t colour = 0;
    unsigned hidden = 0;
    float bottom = 0;
};

// The composed lines from the bottom up, grouped by their glyphs' bottom edge.
std::vector<line_t> lines_of(zml_buffer_t& buffer)
{
    std::map<float, line_t> by_bottom;
    buffer.set_position(0);
    while (zml_item_t* item = buffer.get()) {
        if (item->is_image() || (item->flags & ZML_SPACE))
            continue;
        line_t& l = by_bottom[item->line_bottom];
        l.glyphs++;
        l.colour = item->colour;
        l.bottom = item->quad[3];
        l.hidden += (item->flags & ZML_HIDDEN) ? 1 : 0;
    }
    std::vector<line_t> out;
    for (auto& [key, l] : by_bottom)
        out.push_back(l);
    // The map runs from the lowest key: the lowest line on the screen comes first.
    return out;
}

constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t YELLOW = 0xFF00FFFFu;

class logview_test_t : public widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        host_log_open("", 0);
    }
    void TearDown() override
    {
        host_log_close();
        widget_test_t::TearDown();
    }
    // A log view of 400 x height at (100, 100), over an empty history once the test font's
    // first use has said what it says.
    ui::logview_u* open_log(float height = 300.0f)
    {
        if (!open({{"l", "ui::logview", "", at(1, 100, 500, 100 + height, 100)}}))
            return nullptr;
        message("warm-up");
        frame();
        host_log_close();
        host_log_open("", 0);
        frame();  // drawn now: the next composition waits for the refresh
        return get<ui::logview_u>(1);
    }
};

TEST_F(logview_test_t, scrolled_past_the_history_it_stops_at_the_oldest_under_a_more_marker)
{
    ui::logview_u* log = open_log();
    ASSERT_TRUE(log) << messages.all();
    log->offset = 5;
    message("oldest");    // 6 glyphs
    message("middle!");   // 7
    message("newest..."); // 9
    frame();
    frame();
    EXPECT_EQ(log->offset, 2);
    const std::vector<line_t> lines = lines_of(log->composed);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].glyphs, 12u) << "the bottom line is **** more ****";
    EXPECT_EQ(lines[0].colour, RED);
    EXPECT_EQ(lines[1].glyphs, 6u) << "the oldest message above it";
    EXPECT_NEAR(lines[0].bottom, 100.0f, 0.5f) << "the first line stands on the view's bottom edge";

    log->offset = 0;
    log->compose();
    const std::vector<line_t> all = lines_of(log->composed);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].glyphs, 9u) << "newest at the bottom";
    EXPECT_EQ(all[2].glyphs, 6u);
    EXPECT_GE(all[1].bottom - all[0].bottom, 20.0f) << "at least the font's span and spacing apart";
}

TEST_F(logview_test_t, an_empty_history_draws_nothing_and_types_choose_the_colour)
{
    ui::logview_u* log = open_log();
    ASSERT_TRUE(log) << messages.all();
    EXPECT_TRUE(lines_of(log->composed).empty());
    EXPECT_EQ(log->offset, 0);

    error("bad");
    warning("odd!");
    message("fine..");
    frame();  // within 0.05 s of the last composition: nothing new yet
    frame();
    const std::vector<line_t> lines = lines_of(log->composed);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].glyphs, 6u);
    EXPECT_NE(lines[0].colour, RED);
    EXPECT_NE(lines[0].colour, YELLOW);
    EXPECT_EQ(lines[1].colour, YELLOW) << "type 1 starts \\y";
    EXPECT_EQ(lines[2].colour, RED) << "type 3 starts \\r";
}

TEST_F(logview_test_t, a_message_keeps_its_colour_codes_and_lines_past_the_top_are_clipped)
{
    ui::logview_u* log = open_log(30.0f);
    ASSERT_TRUE(log) << messages.all();
    message("\\gabc");
    message("second");
    frame();
    frame();
    const std::vector<line_t> lines = lines_of(log->composed);
    ASSERT_EQ(lines.size(), 2u) << "the line that reaches past the top is composed, clipped";
    EXPECT_EQ(lines[0].glyphs, 6u);
    EXPECT_EQ(lines[0].hidden, 0u);
    EXPECT_EQ(lines[1].glyphs, 3u) << "a colour code in a message is obeyed, not shown";
    EXPECT_EQ(lines[1].colour, 0xFF00FF00u);
    EXPECT_EQ(lines[1].hidden, 3u);
}

using tooltip_test_t = widget_test_t;

TEST_F(tooltip_test_t, a_tooltip_past_an_edge_is_shifted_back_to_touch_it)
{
    // 20 glyphs of advance 10 from x 900: 200 units wide, past the right edge of 1024.
    ASSERT_TRUE(open({{"t", "ui::tooltip", "", " text: \"abcdefghijklmnopqrst\"\n" + at(1, 900, 1100, 60, 40)},
                      {"u", "ui::tooltip", "", " text: \"inside\"\n" + at(2, 100, 300, 60, 40)}}))
        << messages.all();
    frame();  // laid out, then compiled into the layer
    frame();
    auto* tip = get<ui::tooltip_u>(1);
    ui_rect_t bounds;
    tip->buffer.set_position(0);
    tip->buffer.get_bounds(&bounds);
    EXPECT_FLOAT_EQ(bounds.right, 1024.0f);
    EXPECT_FLOAT_EQ(tip->shift_x, std::round(tip->shift_x)) << "whole pixels";
    EXPECT_LT(tip->shift_x, 0.0f);
    // Compiled again, the shift is not applied twice.
    tip->zml_precache();
    tip->buffer.set_position(0);
    tip->buffer.get_bounds(&bounds);
    EXPECT_FLOAT_EQ(bounds.right, 1024.0f);
    EXPECT_FLOAT_EQ(get<ui::tooltip_u>(2)->shift_x, 0.0f);
}

}  // namespace
