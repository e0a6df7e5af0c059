// interface widgets on a display: a gallery window drawn through the OpenGL driver plug-in and read back, driven by input injected into the window and read by the input driver plug-in
#include <gtest/gtest.h>

#include "game/ui/widgets/frame.h"
#include "game/ui/widgets/slider.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using namespace display_test;

namespace {

constexpr uint8_t KEY_TAB = 0x0F;
constexpr uint8_t KEY_ENTER = 0x1C;

class widget_display_test_t : public display_fixture_t {
protected:
    ui::window_u* open_gallery() { return open_window("/ui/gallery.vkt", 90, 720); }
};

TEST_F(widget_display_test_t, the_gallery_shows_every_widget_with_the_frame_corners_and_the_portal_child_clipped)
{
    ASSERT_TRUE(open_gallery()) << m_messages.all();
    frame();
    frame();
    // The sample templates load, all five files of them.
    EXPECT_FALSE(m_messages.has("[unit]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("load_filtered_unit_array()")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[material] Can not open")) << m_messages.all();

    EXPECT_TRUE(near(at(90, 720), {255, 0, 0})) << "text " << text(at(90, 720));
    EXPECT_TRUE(near(at(90, 640), {64, 64, 64})) << "check button " << text(at(90, 640));
    EXPECT_TRUE(near(at(90, 560), {255, 255, 0})) << "push button " << text(at(90, 560));
    EXPECT_TRUE(near(at(210, 710), {0, 255, 0})) << "slider thumb " << text(at(210, 710));
    EXPECT_TRUE(near(at(400, 710), {128, 128, 128})) << "slider track " << text(at(400, 710));

    // The panel frame of the sample template: its corners in the corner colour, its
    // edges between them, its inside see-through over the background.
    auto* panel = static_cast<ui::frame_u*>(shown->get(5, false));
    ASSERT_TRUE(panel->corner_piece.present && panel->vline_piece.present && panel->hline_piece.present);
    const rgb_t corner = {0x8c, 0x96, 0xaa};
    for (auto [x, y] : {std::pair{604, 736}, std::pair{604, 644}, std::pair{796, 736}, std::pair{796, 644}})
        EXPECT_TRUE(near(at(x, y), corner)) << x << "," << y << " " << text(at(x, y));
    const rgb_t inside = at(700, 680);
    EXPECT_FALSE(near(inside, BACKGROUND)) << text(inside);
    EXPECT_FALSE(near(inside, corner)) << text(inside);

    // The portal's child (magenta, 300 x 200) hangs from the portal's top: inside the
    // portal it shows, beyond the portal's right and bottom edges it is cut off.
    EXPECT_TRUE(near(at(300, 550), {255, 0, 255})) << text(at(300, 550));
    EXPECT_TRUE(near(at(395, 505), {255, 0, 255})) << text(at(395, 505));
    EXPECT_TRUE(near(at(450, 550), BACKGROUND)) << text(at(450, 550));
    EXPECT_TRUE(near(at(300, 450), BACKGROUND)) << text(at(300, 450));
    EXPECT_TRUE(near(at(300, 405), BACKGROUND)) << text(at(300, 405));
}

TEST_F(widget_display_test_t, injected_input_checks_a_button_drags_the_slider_and_tab_enter_clicks)
{
    ASSERT_TRUE(open_gallery()) << m_messages.all();
    frame();

    // Tab focuses the first view of the focus order, the push button; Enter clicks it.
    key(KEY_TAB, true);
    key(KEY_TAB, false);
    frame();
    frame();
    EXPECT_TRUE(shown->get(3, false)->is_focused());
    key(KEY_ENTER, true);
    frame();
    key(KEY_ENTER, false);
    frame();
    std::vector<act_t> pushes = actions_of(3, 2);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].byte0, 0);

    // A click on the check button checks it: its checked colour and a report of state 1.
    click_at(90, 640);
    frame();
    std::vector<act_t> checks = actions_of(2, 2);
    ASSERT_EQ(checks.size(), 1u) << m_messages.all();
    EXPECT_EQ(checks[0].byte0, 1);
    EXPECT_TRUE(near(at(90, 640), {0, 0, 255})) << text(at(90, 640));

    // The slider's thumb dragged from its start: it follows the pointer while held, then
    // reports its value and the end of the drag.
    auto* slider = static_cast<ui::slider_u*>(shown->get(4, false));
    move_to(210, 710);
    frame();
    button(true);
    frame();
    EXPECT_TRUE(slider->dragging);
    move_to(360, 710);
    frame();
    frame();
    EXPECT_TRUE(near(at(360, 710), {0, 255, 0})) << "thumb while dragged " << text(at(360, 710));
    EXPECT_TRUE(actions_of(4, 2).empty());
    button(false);
    frame();
    frame();
    EXPECT_FALSE(slider->dragging);
    std::vector<int> codes;
    for (const act_t& a : g_actions)
        if (a.id == 4)
            codes.push_back(a.code);
    EXPECT_EQ(codes, (std::vector<int>{2, 6}));
    ASSERT_EQ(actions_of(4, 2).size(), 1u);
    // 150 of 280 units of travel: 54 of 100.
    EXPECT_EQ(actions_of(4, 2)[0].value, 54);
    EXPECT_TRUE(near(at(360, 710), {0, 255, 0})) << "thumb after the drag " << text(at(360, 710));
    EXPECT_TRUE(near(at(210, 710), {128, 128, 128})) << "track where the thumb was " << text(at(210, 710));
}

}  // namespace
