// heads-up display on a display: the sample window drawn by the real host, its services panel, a lamp, the wear bar and the microsleep window read back
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "game/actors/game_actor_vo.h"
#include "game/management/voice_overs.h"
#include "game/actors/game_hud.h"
#include "game/editor/editor_hud.h"
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/management/world_object_units.h"
#include "game/ui/menus/menu_registration.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The widget display host with a game process for the frame time and a display of no
// owner (as the editor has) on data/base's window files, enabled.
class hud_display_test_t : public display_test::display_fixture_t {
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
            register_menu_units(bindery);
        }
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        hud = std::make_unique<game_hud_t>();
        hud->init(nullptr);
        ASSERT_NE(hud->window(), nullptr) << m_messages.all();
        ASSERT_NE(hud->microsleep_window(), nullptr) << m_messages.all();
        hud->set_enabled(true);
        // The info strip's background, drawn by the window until the X server shows it.
        frames_until_drawn(700, 740);
        ASSERT_FALSE(display_test::near(at(700, 740), display_test::BACKGROUND)) << m_messages.all();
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
            register_menu_units(bindery);
        }
        display_fixture_t::TearDown();
    }
    static bool greenish(const rgb_t& c) { return c.g > c.r + 60 && c.g > c.b + 60; }
    // How many pixels of the rectangle (reference units, y up) are green.
    int count_green(int left, int right, int top, int bottom) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                n += greenish(at(x, y)) ? 1 : 0;
        return n;
    }

    // Pixels of the rectangle (reference units, y up) bright enough to be glyphs.
    int count_bright(int left, int right, int top, int bottom) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x) {
                const rgb_t c = at(x, y);
                n += (c.r > 150 && c.g > 150 && c.b > 150) ? 1 : 0;
            }
        return n;
    }

    std::unique_ptr<game_proc_t> proc;
    std::unique_ptr<game_hud_t> hud;
};

TEST_F(hud_display_test_t, the_services_panel_shows_only_while_a_hint_is_up)
{
    frame();
    EXPECT_TRUE(display_test::near(at(512, 340), display_test::BACKGROUND)) << text(at(512, 340));
    hud->show_service_hint(SERVICE_COMPANY);
    frame();
    frame();
    EXPECT_FALSE(display_test::near(at(370, 310), display_test::BACKGROUND)) << text(at(370, 310));
    hud->hide_service_hint();
    frame();
    frame();
    EXPECT_TRUE(display_test::near(at(370, 310), display_test::BACKGROUND)) << text(at(370, 310));
}

TEST_F(hud_display_test_t, with_the_info_strip_hidden_as_the_editor_has_it_no_empty_panel_stays)
{
    // The editor's display: no truck, so neither the strip nor a cargo panel; the
    // background beside the strip (where the cargo panel stands in a game) goes with it.
    hud->set_info_visible(false);
    hud->show_cargo_info(false, "", "", "", "", false);
    frame();
    frame();
    for (const auto& [x, y] : {std::pair{200, 730}, std::pair{700, 740}})
        EXPECT_TRUE(display_test::near(at(x, y), display_test::BACKGROUND)) << x << " " << y << ": " << text(at(x, y));
    // Shown again, as in a game without a job, the background is back.
    hud->set_info_visible(true);
    frame();
    frame();
    EXPECT_FALSE(display_test::near(at(200, 730), display_test::BACKGROUND)) << text(at(200, 730));
}

TEST_F(hud_display_test_t, the_navigation_map_hides_what_lies_behind_it)
{
    // The map at its first scale over an empty world: its frame and the view inside it
    // show the face's own dark grey, nothing of the picture behind (the clear colour).
    hud->set_map_visible(1);
    frame();
    frame();
    const rgb_t face = {24, 24, 24};
    for (const auto& [x, y] : {std::pair{819, 640}, std::pair{830, 676}, std::pair{1000, 604}})
        EXPECT_TRUE(display_test::near(at(x, y), face, 1)) << x << " " << y << ": " << text(at(x, y));
}

TEST_F(hud_display_test_t, the_editor_help_hides_what_lies_behind_it)
{
    // The editor's help window (F1) as the editor inserts it, over the display.
    auto& bank = unit_system_t::get_default()->get_bank();
    bank.register_class(ui::editor_help_hdl_u::unit_descriptor);
    owner_ptr_t<ui::window_u> help;
    help.set(ui::winsert(string("editorui_help"), string("help"), 9, string("/ui/editor/editorhelp.vkt")));
    ASSERT_TRUE(help) << m_messages.all();
    ui::wshow(help.get(), 0);
    frame();
    frame();
    // Its margins beside the text and the close button show the backdrop's own colour,
    // nothing of the picture behind (the clear colour).
    const rgb_t backdrop = {16, 24, 32};
    for (const auto& [x, y] : {std::pair{220, 400}, std::pair{804, 400}, std::pair{300, 110}})
        EXPECT_TRUE(display_test::near(at(x, y), backdrop, 1)) << x << " " << y << ": " << text(at(x, y));
    help.clear();
    unit_system_t::clean_garbage();
    bank.unregister_class(ui::editor_help_hdl_u::unit_descriptor);
}

TEST_F(hud_display_test_t, the_low_beam_lamp_lights_where_the_dark_one_was)
{
    // The lights off, as the actor sets its lamps up: the dark lamp shows.
    hud->set_beam_lamps(false, true);
    frame();
    frame();
    EXPECT_EQ(count_green(792, 808, 166, 150), 0);
    EXPECT_GT(count_near(792, 808, 166, 150, rgb_t{56, 56, 56}, 6), 60);
    hud->set_beam_lamps(true, true);
    frame();
    frame();
    EXPECT_GT(count_green(792, 808, 166, 150), 60);
    // The high beam's place stays dark.
    EXPECT_EQ(count_green(814, 830, 166, 150), 0);
}

TEST_F(hud_display_test_t, the_wear_bar_at_half_fills_the_left_half_of_its_width)
{
    hud->set_bar(HUD_ENTRY_TRUCK_WEAR, 53.0f, 1.0f);
    frame();
    frame();
    EXPECT_GT(count_green(940, 960, 735, 729), 60);
    hud->set_bar(HUD_ENTRY_TRUCK_WEAR, 53.0f, 0.5f);
    frame();
    frame();
    EXPECT_GT(count_green(912, 934, 735, 729), 60);
    EXPECT_EQ(count_green(940, 962, 735, 729), 0);
}

TEST_F(hud_display_test_t, a_voice_over_line_shows_its_subtitle)
{
    game_actor_vo_u* voice = hud->voice_overs();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->voice_definition.get(), nullptr) << m_messages.all();
    frame();
    const int before = count_bright(162, 682, 190, 140);
    EXPECT_EQ(before, 0);
    game_vars::g_subtitles.set("1");
    proc->controller_mode = CONTROLLER_MODE_GAME;
    voice->voice_random.seed(3);
    voice->event_time = 0.01f;
    hud->update(0.05f);
    ASSERT_TRUE(voice->voice_flags & VO_LINE_PLAYING);
    frame();
    frame();
    EXPECT_GT(count_bright(162, 682, 190, 140), 20);
}

TEST_F(hud_display_test_t, the_microsleep_window_darkens_the_centre)
{
    frame();
    const rgb_t before = at(512, 384);
    ui::wshow(hud->microsleep_window(), 0);
    for (int i = 0; i < 50; ++i) {
        frame();
        if (!display_test::near(at(512, 384), before))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const rgb_t dark = at(512, 384);
    EXPECT_LT(dark.r + dark.g + dark.b, before.r + before.g + before.b - 30) << text(dark);
    EXPECT_LT(dark.b, 15) << text(dark);
}

}  // namespace
