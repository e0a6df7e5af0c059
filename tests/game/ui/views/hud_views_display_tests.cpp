// driving display views on a display: the speedometer's needle drawn by the real host, the hidden mirrors, and the console's coloured log lines, read back
#include <gtest/gtest.h>

#include <memory>

#include "game/actors/game_hud.h"
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/management/world_object_units.h"
#include "game/screens/game_console.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/views/ui_gauge.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The speedometer of "/ui/ghud.vkt": its pivot at the centre of view 210 (800 to 900,
// 30 to 130); the big needle's picture is 8 units wide with the pivot 4 from its left.
constexpr int PIVOT_X = 850, PIVOT_Y = 80, NEEDLE_RIGHT = 4;

bool needle_red(const rgb_t& c)
{
    return c.r > 180 && c.g < 120 && c.b < 90;
}

// The widget display host with a game process, the game's view and handler classes, and
// the display of no owner on data/base's window files, enabled.
class hud_views_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_world_object_units(bindery);
            register_game_cvars(bindery);
            register_console_bindings(bindery);
            register_menu_units(bindery);
        }
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        hud = std::make_unique<game_hud_t>();
        hud->init(nullptr);
        ASSERT_NE(hud->window(), nullptr) << m_messages.all();
        hud->set_enabled(true);
        frames_until_drawn(700, 740);
    }
    void TearDown() override
    {
        hud.reset();
        proc.reset();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_world_object_units(bindery);
            register_game_cvars(bindery);
            register_console_bindings(bindery);
            register_menu_units(bindery);
        }
        display_fixture_t::TearDown();
    }
    int count_if(int left, int right, int top, int bottom, bool (*wanted)(const rgb_t&)) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                n += wanted(at(x, y)) ? 1 : 0;
        return n;
    }

    std::unique_ptr<game_proc_t> proc;
    std::unique_ptr<game_hud_t> hud;
};

TEST_F(hud_views_display_test_t, the_speed_needle_points_straight_up_at_60)
{
    auto* speedometer = dynamic_cast<ui_gauge_u*>(hud->window()->get(HUD_TABLE_IDS[HUD_ENTRY_SPEEDO], true));
    ASSERT_NE(speedometer, nullptr) << m_messages.all();
    ASSERT_TRUE(speedometer->has_material()) << m_messages.all();
    speedometer->set_value_now(60.0f);
    frame();
    frame();
    // Above the pivot the needle stands within its picture's width, and nothing of it lies
    // farther right.
    const int above = count_if(PIVOT_X - NEEDLE_RIGHT, PIVOT_X + NEEDLE_RIGHT + 1, PIVOT_Y + 60, PIVOT_Y + 6, needle_red);
    EXPECT_GT(above, 60) << m_messages.all();
    EXPECT_EQ(count_if(PIVOT_X + NEEDLE_RIGHT + 1, 900, 130, PIVOT_Y + 6, needle_red), 0);
    // At 0 it points down to the left: above the pivot only its short tail (12 units) is left.
    speedometer->set_value_now(0.0f);
    frame();
    frame();
    EXPECT_EQ(count_if(800, 900, 130, PIVOT_Y + 14, needle_red), 0);
    EXPECT_GT(count_if(800, PIVOT_X, PIVOT_Y, 30, needle_red), 20);
}

TEST_F(hud_views_display_test_t, hidden_mirrors_leave_the_picture_behind_them)
{
    // No game runs: a shown mirror draws its frame and nothing of a world.
    hud->set_mirrors_visible(true);
    frame();
    frame();
    EXPECT_FALSE(display_test::near(at(100, 640), display_test::BACKGROUND)) << "the frame shows";
    hud->set_mirrors_visible(false);
    frame();
    frame();
    EXPECT_TRUE(display_test::near(at(100, 640), display_test::BACKGROUND));
    EXPECT_TRUE(display_test::near(at(900, 640), display_test::BACKGROUND));
}

TEST_F(hud_views_display_test_t, the_console_shows_a_warning_in_yellow_and_an_error_in_red)
{
    ASSERT_TRUE(game_vars::g_console.set("1"));
    host_log_open("", 0);
    game_console_t console;
    console.create_window();
    ASSERT_NE(console.window.get(), nullptr) << m_messages.all();
    ui::wshow(console.window.get(), 0);
    warning("a warning line");
    error("an error line");
    for (int i = 0; i < 4; ++i)
        frame();
    auto yellow = [](const rgb_t& c) { return c.r > 200 && c.g > 200 && c.b < 80; };
    auto red = [](const rgb_t& c) { return c.r > 200 && c.g < 80 && c.b < 80; };
    EXPECT_GT(count_if(8, 1016, 744, 398, yellow), 20) << m_messages.all();
    EXPECT_GT(count_if(8, 1016, 744, 398, red), 20) << m_messages.all();
    ui::whide(console.window.get());
    console.release();
    game_vars::g_console.set("0");
    host_log_close();
}

}  // namespace
