// radio window: the track list filled on show with the playing track selected, Play, Stop, Escape, the pause counters, the driving display's radio key, and no game controller
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/radio.h"
#include "game/ui/menus/radio_window.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// Key codes reach the window as plain numbers; the showroom tests send the same 1 as the value of
// a key press to leave their page.
constexpr uint16_t KEY_ESCAPE = 1;

// The radio window of the tests (list 100, name 110, buttons 500, 600, 610, 620) with the
// game's handler, hidden; a game process for the counters; a game controller whose radio
// finds the music files the test writes in "/home/music" and "/sound/music".
class radio_window_test_t : public widget_test_t {
protected:
    // The order matters: the three classes must be in the unit bank before the window is inserted,
    // because the window file names radio_hdl as its handler. A fatal failure in the base fixture
    // only returns from the base SetUp, so it is checked here before the bank is used.
    void SetUp() override
    {
        widget_test_t::SetUp();
        if (HasFatalFailure())
            return;
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        for (const unit_descriptor_t* type : {&ui::radio_hdl_u::unit_descriptor, &game_ctrl_u::unit_descriptor,
                                              &radio_u::unit_descriptor})
            bank.register_class(*type);
        proc = std::make_unique<game_proc_t>();
        write_window("/ui/radio.vkt", "radio",
                     {{"l", "ui::list", "radio", " item_height: 20\n" + at(100, 300, 700, 600, 300)},
                      {"n", "ui::text", "radio", at(110, 300, 700, 290, 270)},
                      {"c", "ui::button", "radio", at(500, 300, 350, 250, 230)},
                      {"p", "ui::button", "radio", at(600, 360, 410, 250, 230)},
                      {"s", "ui::button", "radio", at(610, 420, 470, 250, 230)},
                      {"k", "ui::button", "radio", at(620, 480, 530, 250, 230)}},
                     true, "", "radio_hdl");
        // Inserting does not show the window. Each test first decides whether there is a
        // controller and which music files exist, then calls wshow, which fills the list.
        window.set(ui::winsert(string("hud"), string("radio"), ui::WF_TOPMOST, string("/ui/radio.vkt")));
        ASSERT_TRUE(window) << messages.all();
    }
    void TearDown() override
    {
        // Teardown runs against the order of use: the owners let go of window and controller, the
        // garbage pass destroys them while their classes are still registered, and only then do
        // the process and the classes go.
        window.clear();
        game.clear();
        unit_system_t::clean_garbage();
        proc.reset();
        if (unit_system_t* system = unit_system_t::get_default())
            for (const unit_descriptor_t* type : {&ui::radio_hdl_u::unit_descriptor, &game_ctrl_u::unit_descriptor,
                                                  &radio_u::unit_descriptor})
                system->get_bank().unregister_class(*type);
        widget_test_t::TearDown();
    }
    // The game controller (current from now on) with its radio.
    radio_u* make_game()
    {
        unit_system_t* system = unit_system_t::get_default();
        game.set(system->create_unit(game_ctrl_u::unit_descriptor));
        if (!game)
            return nullptr;
        // The controller owns the radio, so the returned pointer is borrowed and good only until
        // TearDown clears game.
        game->radio.set(system->create_unit(radio_u::unit_descriptor));
        return game->radio.get();
    }
    ui::list_u* list() { return get<ui::list_u>(100); }
    // The shown texts as written (the window shows file names as plain text).
    static std::string plain(const string& zml)
    {
        string_dyn_t<> out;
        zml_unescape(&out, zml);
        return out.c_str();
    }
    std::string playing() { return plain(get<ui::text_u>(110)->text); }
    // Calls the handler directly with the button as the sender. No pointer, focus or frame is
    // involved, so the tests run frame() themselves where they need one.
    void click(unsigned id) { window->get_handler()->handle(view(id), ui::act_activated, nullptr); }
    // A sum of three counters: a change of 3 fits one step on each, but the sum does not tell
    // which of them moved.
    uint32_t counters() const { return proc->update_suspend + proc->physics_suspend + proc->visibility_suspend; }

    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<game_ctrl_u> game;
};

// Two of the three files share a name. The playing one lies in /sound/music, yet the row selected
// is that of /home/music, since the match goes by file name and the first hit wins.
TEST_F(radio_window_test_t, showing_lists_the_music_and_selects_the_first_track_of_the_playing_name)
{
    radio_u* radio = make_game();
    ASSERT_TRUE(radio) << messages.all();
    write_file("home/music/same.ogg", "a");
    write_file("home/music/mine.ogg", "b");
    write_file("sound/music/same.ogg", "c");
    radio->current.copy(string("/sound/music/same.ogg"));
    ui::wshow(window.get(), 0);
    ASSERT_EQ(list()->count(), 3u);
    EXPECT_GE(list()->selected, 0);
    ui::list_item_t item;
    ASSERT_TRUE(list()->get_item(unsigned(list()->selected), &item));
    EXPECT_STREQ(item.text.c_str(), "/home/music/same.ogg") << "the first of the same name, in the radio's order";
    // A row carries two strings: text is the full path that Play uses, zml the escaped file name
    // that is shown.
    EXPECT_EQ(plain(item.zml), "same.ogg");
    EXPECT_EQ(playing(), "same.ogg");
}

TEST_F(radio_window_test_t, play_starts_the_selected_path_and_stop_empties_the_name_at_the_next_frame)
{
    radio_u* radio = make_game();
    ASSERT_TRUE(radio) << messages.all();
    write_file("sound/music/one.ogg", "a");
    write_file("sound/music/two.ogg", "b");
    ui::wshow(window.get(), 0);
    ASSERT_EQ(list()->count(), 2u);
    // Row 1 is the second track, two.ogg, so starting the first row by mistake would be noticed.
    list()->select(1, false);
    click(600);
    EXPECT_STREQ(radio->current.c_str(), "/sound/music/two.ogg");
    frame();
    EXPECT_EQ(playing(), "two.ogg");
    click(610);
    EXPECT_TRUE(radio->current.is_empty());
    // Stop empties the radio's current track at once, but the shown name is refreshed only by a
    // frame, so the old name still stands here.
    EXPECT_EQ(playing(), "two.ogg");
    frame();
    EXPECT_EQ(playing(), "");
    click(620);
    EXPECT_TRUE(radio->suppress_next);
    click(600);
    EXPECT_TRUE(radio->current.is_empty()) << "the play after Skip next play is swallowed";
}

TEST_F(radio_window_test_t, escape_closes_once_and_the_counters_and_pointer_come_back)
{
    ASSERT_TRUE(make_game());
    const uint32_t before = counters();
    ui::wshow(window.get(), 0);
    // Showing adds 3 to the sum and hiding takes 3 off. A second hide would take it below its
    // start, which the repeated Escape checks.
    EXPECT_EQ(counters(), before + 3);
    send(key(KEY_ESCAPE, true));
    EXPECT_FALSE(window->is_visible());
    EXPECT_EQ(counters(), before);
    send(key(KEY_ESCAPE, true));
    EXPECT_EQ(counters(), before) << "a hidden window is not hidden again";
    EXPECT_EQ(ui::pindex(), -1);
}

TEST_F(radio_window_test_t, without_a_game_controller_the_list_stays_and_the_buttons_do_nothing)
{
    ui::wshow(window.get(), 0);
    EXPECT_EQ(list()->count(), 0u);
    // The list is empty, so the Play that follows has neither a valid row nor a radio to work on.
    list()->select(0, false);
    click(600);
    click(610);
    click(500);
    EXPECT_FALSE(window->is_visible()) << "Close still closes";
}

}  // namespace
