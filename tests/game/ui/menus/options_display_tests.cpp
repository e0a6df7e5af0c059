// options menu on a display: the display page and its picture drawn beside the tabs, and a clicked tab showing the audio page with its sound slider
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/menus/display_page.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/slider.h"
#include "host_api/host_api_exports.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/ui/ui_manager.h"
#include "platform/gl/gl_display.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The sample options window: the picture's place, the audio tab's middle, the sound
// slider's track (a 24-unit thumb over 300 units) and a place on the page's panel.
constexpr int PICTURE_LEFT = 40, PICTURE_RIGHT = 190, PICTURE_TOP = 400, PICTURE_BOTTOM = 250;
constexpr int AUDIO_TAB_X = 115, AUDIO_TAB_Y = 526;
constexpr int SLIDER_LEFT = 540, SLIDER_RIGHT = 840, SLIDER_Y = 638, THUMB = 24;
const rgb_t PICTURE_LIGHT = {208, 192, 160};
const rgb_t THUMB_COLOUR = {128, 144, 160};

class options_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        register_menu_units(bindery);
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        // The game's process holds the device it renders on.
        proc->device = device;
    }
    void TearDown() override
    {
        options.clear();
        proc->device = nullptr;
        proc.reset();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_menu_units(bindery);
        }
        display_fixture_t::TearDown();
    }
    // Opens the sample options window and draws it; its handler, or null when it did not open.
    ui::options_menu_hdl_u* open_options()
    {
        options.set(ui::winsert(string("menu"), string("options"), 0, string("/ui/options.vkt")));
        if (!options)
            return nullptr;
        ui::wshow(options.get(), 0);
        frames_until_drawn(600, 300);
        settle();
        return static_cast<ui::options_menu_hdl_u*>(options->get_handler());
    }
    // The texts of a list's rows, in order.
    static std::vector<std::string> row_texts(const ui::list_u* list)
    {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < list->count(); ++i)
            texts.push_back(list->item_text[i].c_str());
        return texts;
    }

    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<ui::window_u> options;
};

TEST_F(options_display_test_t, the_display_page_and_its_picture_show_and_the_audio_tab_shows_the_sound_slider)
{
    // The sound variable as the host registers it with its sound, which this host lacks.
    cvar_t volume = {"s_sfx_volume", "1.0", CVAR_FLOAT, nullptr, 1, 0};
    const bool stand_in = !cvar_get("s_sfx_volume");
    if (stand_in)
        _cvar_register_variable(&volume, false);
    cvar_get("s_sfx_volume")->set("0.5");
    ui::options_menu_hdl_u* menu = open_options();
    ASSERT_TRUE(menu) << m_messages.all();
    ASSERT_TRUE(menu->display_window && menu->display_window->is_visible());
    // The page's panel over the cleared picture, and the picture's light strokes.
    EXPECT_FALSE(display_test::near(at(600, 300), display_test::BACKGROUND)) << display_test::text(at(600, 300));
    EXPECT_GT(count_near(PICTURE_LEFT, PICTURE_RIGHT, PICTURE_TOP, PICTURE_BOTTOM, PICTURE_LIGHT, 12), 50)
        << m_messages.all();
    // The page lists the render device's modes: the screen's own resolution once.
    plat::display_mode_t screen;
    ASSERT_TRUE(plat::display_mode_desktop(&screen));
    const std::string own = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    ui::list_u* resolutions = static_cast<ui::droplist_u*>(menu->display_window->get(100, false))->inner_list.get();
    ASSERT_NE(resolutions, nullptr);
    const std::vector<std::string> listed = row_texts(resolutions);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), own), 1) << own << " in " << testing::PrintToString(listed);

    click_entering(AUDIO_TAB_X, AUDIO_TAB_Y);
    ASSERT_TRUE(menu->audio_window && menu->audio_window->is_visible()) << m_messages.all();
    ui::slider_u* slider = static_cast<ui::slider_u*>(menu->audio_window->get(100, false));
    EXPECT_EQ(slider->get_value(), 50);
    // The thumb stands at the middle of its travel, not at either end.
    const int middle = SLIDER_LEFT + THUMB / 2 + (SLIDER_RIGHT - SLIDER_LEFT - THUMB) / 2;
    EXPECT_TRUE(display_test::near(at(middle, SLIDER_Y), THUMB_COLOUR, 12)) << display_test::text(at(middle, SLIDER_Y));
    EXPECT_FALSE(display_test::near(at(SLIDER_LEFT + 4, SLIDER_Y), THUMB_COLOUR, 12));
    EXPECT_FALSE(display_test::near(at(SLIDER_RIGHT - 4, SLIDER_Y), THUMB_COLOUR, 12));
    options.clear();
    if (stand_in)
        cvar_unregister_variable(&volume);
}

// A stand-in for a variable the game registers, when this host lacks it; gone at the end.
class stand_in_t {
public:
    stand_in_t(const char* name, const char* value)
    {
        snprintf(variable.name, sizeof variable.name, "%s", name);
        if (!cvar_get(name)) {
            _cvar_register_variable(&variable, false);
            registered = true;
        }
        cvar_get(name)->set(value);
    }
    ~stand_in_t()
    {
        if (registered)
            cvar_unregister_variable(&variable);
    }

private:
    cvar_t variable = {"", "", CVAR_TEXT, nullptr, 1, 0};
    bool registered = false;
};

// The display page's resolution box (view 100) and its list's rows of 24 hanging below it.
constexpr int BOX_LEFT = 540, BOX_RIGHT = 760, BOX_TOP = 650, BOX_BOTTOM = 626, ROW = 24;

TEST_F(options_display_test_t, in_a_640_by_480_window_the_resolution_box_shows_the_size_and_its_list_the_window_sizes)
{
    stand_in_t mode("r_mode", "640x480x32x0"), fullscreen("r_fullscreen", "0");
    ui::options_menu_hdl_u* menu = open_options();
    ASSERT_TRUE(menu) << m_messages.all();
    ASSERT_TRUE(menu->display_window && menu->display_window->is_visible());
    ui::droplist_u* box = static_cast<ui::droplist_u*>(menu->display_window->get(100, false));
    ui::list_u* resolutions = box->inner_list.get();
    ASSERT_NE(resolutions, nullptr);

    // The window sizes up to the screen's own, smallest first, the screen's among them.
    plat::display_mode_t screen;
    ASSERT_TRUE(plat::display_mode_desktop(&screen));
    const std::vector<std::string> listed = row_texts(resolutions);
    ASSERT_GE(listed.size(), 3u) << testing::PrintToString(listed);
    EXPECT_EQ(listed[0], "640x480");
    EXPECT_EQ(listed[1], "800x600");
    EXPECT_EQ(listed.back(), std::to_string(screen.width) + "x" + std::to_string(screen.height))
        << testing::PrintToString(listed);
    for (unsigned i = 0; i < resolutions->count(); ++i) {
        int32_t f[4];
        ui::parse_mode_text(resolutions->item_text[i].c_str(), f);
        EXPECT_LE(uint32_t(f[0]), screen.width) << listed[i];
        EXPECT_LE(uint32_t(f[1]), screen.height) << listed[i];
    }

    // The closed box shows "640 x 480": light letters on it.
    EXPECT_TRUE(box->has_choice);
    EXPECT_GT(count_near(BOX_LEFT, BOX_RIGHT, BOX_TOP, BOX_BOTTOM, {255, 255, 255}, 60), 20)
        << "the box is blank";

    // Opened, the list hangs under the box.
    click_entering((BOX_LEFT + BOX_RIGHT) / 2, (BOX_TOP + BOX_BOTTOM) / 2);
    ASSERT_TRUE(box->open);
    // Its second row names the next window size, "800 x 600".
    const int second_top = BOX_BOTTOM - ROW;
    EXPECT_GT(count_near(BOX_LEFT, BOX_RIGHT, second_top, second_top - ROW, {255, 255, 255}, 60), 20);
}

// The full-screen check button's middle, the resolution list's height under its box and
// the colour of its blank cells (the rows' background).
constexpr int FULLSCREEN_X = 400, FULLSCREEN_Y = 558, LIST_HEIGHT = 192;
const rgb_t BLANK_CELL = {0x20, 0x28, 0x30};

TEST_F(options_display_test_t, in_full_screen_at_640_by_480_the_box_names_the_size_the_list_hides_what_is_under_it_and_a_window_refills_it)
{
    // The tests' X server has one mode, its screen's own size. The configured 1024 x 768 is
    // not among its modes: the game fell back to 640 x 480, the size in use.
    stand_in_t mode("r_mode", "1024x768x32x0"), fullscreen("r_fullscreen", "1");
    proc->mode.full_screen = true;
    proc->mode.width = 640;
    proc->mode.height = 480;
    proc->mode.depth = 16;
    plat::display_mode_t screen;
    ASSERT_TRUE(plat::display_mode_desktop(&screen));
    const std::string own = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    ASSERT_NE(own, "640x480");
    ui::options_menu_hdl_u* menu = open_options();
    ASSERT_TRUE(menu) << m_messages.all();
    ASSERT_TRUE(menu->display_window && menu->display_window->is_visible());
    ui::droplist_u* box = static_cast<ui::droplist_u*>(menu->display_window->get(100, false));
    ui::list_u* resolutions = box->inner_list.get();
    ASSERT_NE(resolutions, nullptr);
    const auto listed = [resolutions] { return row_texts(resolutions); };
    const auto letters = [this](int top) {
        return count_near(BOX_LEFT, BOX_RIGHT, top, top - ROW, {255, 255, 255}, 60);
    };

    // The display's mode and the size in use, which the box names: "640 x 480".
    EXPECT_EQ(listed(), (std::vector<std::string>{"640x480", own}));
    EXPECT_TRUE(box->has_choice);
    EXPECT_GT(letters(BOX_TOP), 20) << "the box is blank";

    // Opened: its two rows, and under them blank cells down to the list's bottom, over the
    // refresh rate's box and the brightness slider, which do not show through.
    click_entering((BOX_LEFT + BOX_RIGHT) / 2, (BOX_TOP + BOX_BOTTOM) / 2);
    ASSERT_TRUE(box->open);
    EXPECT_GT(letters(BOX_BOTTOM), 20);
    EXPECT_GT(letters(BOX_BOTTOM - ROW), 20);
    const ui_rect_t list = resolutions->get_coords();
    ASSERT_EQ(int(list.bottom), BOX_BOTTOM - LIST_HEIGHT);
    const int left = int(list.left) + 2, right = int(list.right) - 2;
    const int blank_top = BOX_BOTTOM - 2 * ROW - 2, blank_bottom = int(list.bottom) + 2;
    const int blank_area = (right - left) * (blank_top - blank_bottom);
    EXPECT_GT(count_near(left, right, blank_top, blank_bottom, BLANK_CELL, 6), blank_area * 95 / 100)
        << display_test::text(at(left + 20, blank_top - 10));
    click_entering((BOX_LEFT + BOX_RIGHT) / 2, (BOX_TOP + BOX_BOTTOM) / 2);
    ASSERT_FALSE(box->open);

    // Unticked, the list offers the window sizes that fit the screen; the box still names
    // the size in use.
    auto* page = static_cast<ui::display_hdl_u*>(menu->display_window->get_handler());
    click_entering(FULLSCREEN_X, FULLSCREEN_Y);
    ASSERT_EQ(page->chosen_fullscreen, 0) << "the tick did not take the click";
    const std::vector<std::string> windowed = listed();
    ASSERT_GE(windowed.size(), 3u) << testing::PrintToString(windowed);
    EXPECT_EQ(windowed[0], "640x480");
    EXPECT_EQ(windowed[1], "800x600");
    EXPECT_EQ(windowed.back(), own);
    EXPECT_GT(letters(BOX_TOP), 20) << "the box is blank";
    // Ticked again: the display's mode and the size in use.
    click_entering(FULLSCREEN_X, FULLSCREEN_Y);
    ASSERT_EQ(page->chosen_fullscreen, 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"640x480", own}));
    EXPECT_GT(letters(BOX_TOP), 20) << "the box is blank";
}

}  // namespace
