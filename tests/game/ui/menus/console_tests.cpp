// console window: the version line, the mini console beside it, Page Up and Page Down held with their modifiers, and a submitted command line
#include <gtest/gtest.h>

#include <string>

#include "game/commands/game_cvars.h"
#include "game/screens/game_console.h"
#include "game/ui/menus/console_hdl.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/logview.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/inp_state.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd_queue.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// Drives the console handler through a real window, with key events and frames of chosen length,
// and reads the effects in its widgets. The fixture registers a command queue to catch submitted
// lines and writes the mini console's file, but leaves the window to open_console, which each test
// calls first with its g_minicon setting. The page key tests depend on the message history filled
// there, and on frame times passed by hand, so no real clock affects the scrolling.
constexpr uint16_t KEY_ENTER = 0x1C, KEY_PAGE_UP = 201, KEY_PAGE_DOWN = 209;
constexpr uint8_t SHIFT = 0x01, CTRL = 0x10;

// The console window of the tests (command line 1, log 2, version 99) with the game's
// console handler, the mini console file beside it, the console record and the host's
// message history holding 20 messages; "g_minicon" as the test sets it.
class console_test_t : public widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        if (HasFatalFailure())
            return;
        unit_system_t::get_default()->get_bank().register_class(ui::consolehdl_u::unit_descriptor);
        record = std::make_unique<game_console_t>();
        write_file("system/console/minicon.vkt",
                   "VktNunit\n{\nui::window : minicon {\n my_children: 1\n my_children[0]: minicon.log\n name: minicon\n"
                   " coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 700\n}\n"
                   "ui::logview : minicon.log {\n coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 700\n"
                   " my_parent: minicon\n}\n}\n");
        // The queue is registered by address and belongs to the fixture, so TearDown has to
        // unregister it before the fixture is destroyed.
        ASSERT_TRUE(cmd_register_queue(&queue, 1));
        host_log_open("", 0);
    }
    void TearDown() override
    {
        host_log_close();
        cmd_unregister_queue(&queue);
        // The variable is global and would otherwise carry a test's setting into the next one.
        game_vars::g_minicon.set("0");
        window.clear();
        unit_system_t::clean_garbage();
        record.reset();
        if (unit_system_t* system = unit_system_t::get_default())
            system->get_bank().unregister_class(ui::consolehdl_u::unit_descriptor);
        widget_test_t::TearDown();
    }
    // Inserts the console window (hidden, as the game does) with the mini console setting.
    ui::consolehdl_u* open_console(const char* minicon)
    {
        // Set before the insert, because the mini console is made, and shown or not, together with
        // the console.
        game_vars::g_minicon.set(minicon);
        write_window("/system/console/console.vkt", "console",
                     {{"l", "ui::historyline", "console", " limit: 255\n" + at(1, 0, 1024, 400, 380)},
                      {"g", "ui::logview", "console", at(2, 0, 1024, 740, 404)},
                      {"v", "ui::text", "console", at(99, 600, 1024, 768, 744)}},
                     true, "", "ui::consolehdl");
        // A test may call this more than once. The earlier console is released and cleaned up
        // before another is inserted under the same name, so pointers from the previous call are
        // no longer valid.
        window.clear();
        unit_system_t::clean_garbage();
        window.set(ui::winsert(string("system_02"), string("console"), ui::WF_MODAL | ui::WF_TOPMOST,
                               string("/system/console/console.vkt")));
        // A null result lets the caller's assertion print the messages that tell why the insert
        // failed.
        if (!window)
            return nullptr;
        frame();
        // The log is restarted after the insert and the first frame, so the 20 entries sent next
        // are the history that the page tests scroll.
        host_log_close();
        host_log_open("", 0);
        for (int i = 0; i < 20; ++i)
            message("entry %d", i);
        return static_cast<ui::consolehdl_u*>(window->get_handler());
    }
    ui::logview_u* log() { return get<ui::logview_u>(2); }
    // The log's offset as its next composition leaves it.
    int32_t offset_after_compose()
    {
        log()->compose();
        return log()->offset;
    }
    void page(uint16_t code, bool pressed, uint8_t modifiers = 0)
    {
        ui::event_t e = key(code, pressed);
        e.key.modifiers = modifiers;
        send(e);
    }

    std::unique_ptr<game_console_t> record;
    cmd_queue_t queue;
};

TEST_F(console_test_t, the_version_line_names_the_games_version_and_revision)
{
    ui::consolehdl_u* console = open_console("0");
    ASSERT_TRUE(console) << messages.all();
    EXPECT_STREQ(get<ui::text_u>(99)->text.c_str(), "<align hstyle=right>ver. 1.02 (19323)</align>");
}

TEST_F(console_test_t, the_mini_console_stands_in_for_a_hidden_console_only_with_g_minicon)
{
    // With "1" the mini console is visible, hidden, then visible again across the three checks;
    // with "0" it is hidden in all of them.
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(setting);
        const bool asked = setting[0] == '1';
        ui::consolehdl_u* console = open_console(setting);
        ASSERT_TRUE(console) << messages.all();
        ASSERT_TRUE(console->minicon_window) << "the mini console is made with the console";
        ui::window_u* minicon = console->minicon_window.get();
        EXPECT_EQ(minicon->is_visible(), asked) << "made";
        ui::wshow(window.get(), 0);
        EXPECT_FALSE(minicon->is_visible()) << "the console shown";
        ui::whide(window.get());
        EXPECT_EQ(minicon->is_visible(), asked);
    }
}

TEST_F(console_test_t, held_page_keys_scroll_by_their_steps_on_the_frame_clock)
{
    ui::consolehdl_u* console = open_console("0");
    ASSERT_TRUE(console) << messages.all();
    ui::wshow(window.get(), 0);
    EXPECT_EQ(offset_after_compose(), 0);

    page(KEY_PAGE_UP, true);
    frame(0.01f);
    EXPECT_EQ(offset_after_compose(), 2) << "the first step on the next frame";
    // Only 0.03 s has passed since the first step, short of the 0.05 s interval, so the offset
    // stays at 2. The next 0.03 s makes 0.06 s and brings the second step: 2 + 2 = 4.
    frame(0.03f);
    EXPECT_EQ(offset_after_compose(), 2);
    frame(0.03f);
    EXPECT_EQ(offset_after_compose(), 4) << "one step every 0.05 s";
    page(KEY_PAGE_UP, false);
    // Long enough for another step if the key still counted as held.
    frame(0.1f);
    EXPECT_EQ(offset_after_compose(), 4) << "the release stops it at once";

    // One step is taken in the single frame between press and release, so the offset goes from 4
    // to 4 + 5 = 9.
    page(KEY_PAGE_UP, true, SHIFT);
    frame(0.01f);
    page(KEY_PAGE_UP, false, SHIFT);
    EXPECT_EQ(offset_after_compose(), 9) << "Shift steps by 5";

    page(KEY_PAGE_DOWN, true);
    // From 9, five steps of 2 are enough to reach the newest entry; the frames left over check
    // that the offset stops at 0 and does not go negative.
    for (int i = 0; i < 10; ++i)
        frame(0.05f);
    page(KEY_PAGE_DOWN, false);
    EXPECT_EQ(offset_after_compose(), 0) << "Page Down comes back to the newest and no further";

    page(KEY_PAGE_UP, true, CTRL);
    frame(0.01f);
    page(KEY_PAGE_UP, false, CTRL);
    // The newest entry has offset 0, so the oldest of n entries has n - 1: 19 for a history of 20.
    EXPECT_EQ(offset_after_compose(), message_history_count() - 1) << "Ctrl reaches the oldest at once";

    ui::whide(window.get());
    ui::wshow(window.get(), 0);
    // The offset stood at the oldest entry when the console was hidden, and it is read here
    // without composing, so showing alone must have reset it.
    EXPECT_EQ(log()->offset, 0) << "showing the console shows the newest again";
}

TEST_F(console_test_t, a_submitted_line_is_queued_once_before_the_line_clears)
{
    ui::consolehdl_u* console = open_console("0");
    ASSERT_TRUE(console) << messages.all();
    ui::wshow(window.get(), 0);
    auto* line = get<ui::historyline_u>(1);
    ASSERT_TRUE(line->is_focused()) << "showing the console focuses the command line";
    line->set_text(string("echo x"), false);
    ui::event_t e = key(KEY_ENTER, true);
    // The press carries the carriage return character as well as the key code, and the same event
    // is sent again below as the release.
    e.key.character = '\r';
    send(e);
    e.key.pressed = false;
    send(e);
    // Counted after both press and release, so neither the key code, the character nor the release
    // may submit the line a second time.
    EXPECT_EQ(queue.count(), 1u);
    // The queue holds the full text although the line is already empty, so the text was taken
    // before the clearing.
    EXPECT_STREQ(queue.peek().c_str(), "echo x");
    EXPECT_STREQ(line->text.c_str(), "");
    EXPECT_EQ(line->history_count, 1u);
}

// The key that opens the console comes in the same frame as keys the player pressed just
// before it for the game (a camera or cruise control key): showing the console drops the
// frame's queued keys, so none of them is typed into its command line.
TEST_F(console_test_t, keys_queued_before_the_console_shows_are_not_typed_into_it)
{
    ui::consolehdl_u* console = open_console("0");
    ASSERT_TRUE(console) << messages.all();
    game_test_bind();
    ::inp_set_active(true);
    inp_event_t down = {};
    down.word[0].i = INP_EV_KEY_DOWN;
    down.word[2].i = 0x05;
    down.word[4].c[0] = '4';
    ::inp_event(&down);
    // The input frame runs before the console shows, so the key is already waiting when the show
    // has to drop it.
    inp_frame();
    ui::wshow(window.get(), 0);
    // Null means that no key is left to fetch.
    EXPECT_EQ(::inp_fetch_keycode(), nullptr);
    ::inp_reset_keycode_queue();
}

}  // namespace
