// pause menu, options menu, load and save pages: the pause counters, the confirmations and the save list on data/base's windows
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "host_api/inp_records.h"
#include "game/ui/menus/load_save.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_exports.h"
#include "mvshared/ui/ui_manager.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "tests/game/management/failing_device.h"
#include "tests/game/ui/menus/pause_menu_fixture.h"

using namespace morva;

namespace {

using namespace pause_test;

enum class leave_t { resume, escape, exit_yes, load, options_back_then_resume, page_escape_then_resume };

// Six rounds share one fixture. Each sets the counters to 1, pauses, leaves in its own way and
// must end with all four back at 1, so both a forgotten lowering (2) and a doubled one (0) show.
TEST_F(pause_menu_test_t, every_raise_of_the_counters_is_lowered_once_on_each_way_back_to_play)
{
    // The load round needs a saved game in the list; one save is enough, since loading here is
    // only recorded.
    write_save("2", "Old run", "100", 1000, 10);
    for (leave_t way : {leave_t::resume, leave_t::escape, leave_t::exit_yes, leave_t::load,
                        leave_t::options_back_then_resume, leave_t::page_escape_then_resume}) {
        SCOPED_TRACE(int(way));
        // Each counter starts at 1: a second lowering would show as 0.
        set_counters(1);
        exits = 0;
        g_commands.clear();
        press_cancel();
        ASSERT_TRUE(pause()->is_visible());
        // Pausing raises three counters from 1 to 2; render stays at 1, because only the options
        // menu raises it.
        EXPECT_EQ(counters(), (counters_t{2, 2, 2, 1}));
        EXPECT_EQ(sound_tag(), ui::PAUSE_SOUND_TAG);
        // Views of the pause window: 100 opens the save page, 110 the load page, 120 asks about
        // leaving the game, 130 resumes and 140 opens the options.
        switch (way) {
        case leave_t::resume: ASSERT_TRUE(click(pause(), 130)); break;
        case leave_t::escape: ASSERT_TRUE(key_on(pause(), KEY_ESCAPE)); break;
        case leave_t::exit_yes:
            click(pause(), 120);
            answer(true);
            EXPECT_EQ(exits, 1);
            break;
        case leave_t::load:
            click(pause(), 110);
            ASSERT_TRUE(load_page()->is_visible());
            // The only save is selected when the page opens, so the click on 100 has something to
            // load without a selection by the test.
            ASSERT_EQ(list_of(load_page())->selected, 0);
            click(load_page(), 100);
            EXPECT_TRUE(g_commands.empty()) << "from the pause the load is asked first";
            // This step shows the box so that its text can be read; answer() then steps again
            // before it presses the button.
            step();
            EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_load_progress_lost@@");
            answer(true);
            EXPECT_EQ(g_commands, std::vector<std::string>{"map /home/save/2"});
            // The recorder starts no map, so the test puts the load page away itself before the
            // next round.
            ui::whide(load_page());
            break;
        case leave_t::options_back_then_resume:
            click(pause(), 140);
            EXPECT_TRUE(options()->is_visible());
            // Opening the options adds one to render alone: {2, 2, 2, 1} becomes {2, 2, 2, 2}.
            EXPECT_EQ(counters(), (counters_t{2, 2, 2, 2}));
            click(options(), 200);
            EXPECT_FALSE(options()->is_visible());
            ASSERT_TRUE(pause()->is_visible());
            EXPECT_EQ(counters(), (counters_t{2, 2, 2, 1})) << "Back lowers only the render counter";
            click(pause(), 130);
            break;
        case leave_t::page_escape_then_resume:
            click(pause(), 140);
            // The key goes to the display page, not to the options window around it, and still has
            // to close the whole options menu and lower render once.
            ASSERT_TRUE(key_on(options_handler()->display_window.get(), KEY_ESCAPE));
            EXPECT_FALSE(options()->is_visible());
            ASSERT_TRUE(pause()->is_visible());
            EXPECT_EQ(counters(), (counters_t{2, 2, 2, 1}));
            click(pause(), 130);
            break;
        }
        EXPECT_FALSE(pause()->is_visible());
        EXPECT_EQ(counters(), (counters_t{1, 1, 1, 1}));
        if (way == leave_t::resume || way == leave_t::escape) {
            EXPECT_EQ(sound_tag(), ui::WORLD_SOUND_TAG);
        }
    }
}

TEST_F(pause_menu_test_t, exit_with_no_leaves_the_pause_menu_shown_and_held)
{
    // Starting from 0, the held pause reads {1, 1, 1, 0}; a No that lowered the counters by
    // mistake would bring the first three back to 0.
    set_counters(0);
    press_cancel();
    click(pause(), 120);
    step();
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_exit_progress_lost@@");
    // The button is pressed directly instead of through answer(), since the step before it was
    // already needed to read the question. The step after it lets the handler take the No.
    box_action(ui::MSGBOX_BUTTON_THIRD, ui::action_type_t(2), 1);
    step();
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(pause()->is_visible());
    EXPECT_EQ(counters(), (counters_t{1, 1, 1, 0}));
}

TEST_F(pause_menu_test_t, the_options_menu_always_opens_on_the_display_tab_with_its_picture)
{
    press_cancel();
    click(pause(), 140);
    ui::options_menu_hdl_u* menu = options_handler();
    EXPECT_TRUE(menu->from_pause);
    // View 300 holds the tab's picture as markup, so comparing its text tells which tab the menu
    // believes it is on.
    auto picture = [&] { return std::string(static_cast<ui::text_u*>(options()->get(300, false))->text.c_str()); };
    ASSERT_NE(menu->display_window.get(), nullptr) << messages.all();
    EXPECT_TRUE(menu->display_window->is_visible());
    EXPECT_EQ(picture(), "<img src=/material/ui/options/display.mat>");
    // View numbers belong to their window: 130 is the audio tab here but Resume on the pause
    // window, and 200 is Back.
    click(options(), 130);
    EXPECT_TRUE(menu->audio_window->is_visible());
    EXPECT_EQ(picture(), "<img src=/material/ui/options/audio.mat>");
    click(options(), 200);
    EXPECT_FALSE(menu->audio_window->is_visible());
    EXPECT_FALSE(menu->display_window->is_visible());
    // The menu was left on the audio tab, so this second opening proves that the last tab is not
    // remembered.
    click(pause(), 140);
    EXPECT_EQ(picture(), "<img src=/material/ui/options/display.mat>");
    EXPECT_TRUE(menu->display_window->is_visible());
    // Every page and its views are there.
    for (ui::window_u* w : {menu->display_window.get(), menu->keyboard_window.get(), menu->joystick_window.get(),
                            menu->audio_window.get(), menu->gameplay_window.get()}) {
        ASSERT_NE(w, nullptr) << messages.all();
        ui::wshow(w, 0);
    }
    // The message log is counted after every page has been shown, so one complaint from any of the
    // five is enough to fail here.
    EXPECT_EQ(messages.count_of("has no view"), 0u) << messages.all();
    EXPECT_EQ(messages.count_of("Failed"), 0u) << messages.all();
}

// No save is written, so the list is empty and its selection is -1. Load must then neither ask,
// which would leave confirm_pending set, nor issue a map command.
TEST_F(pause_menu_test_t, the_load_page_without_saves_lists_nothing_and_loads_nothing)
{
    press_cancel();
    click(pause(), 110);
    EXPECT_TRUE(zmls(load_page()).empty());
    EXPECT_EQ(list_of(load_page())->selected, -1);
    click(load_page(), 100);
    step();
    EXPECT_FALSE(static_cast<ui::load_game_hdl_u*>(load_page()->get_handler())->confirm_pending);
    EXPECT_TRUE(g_commands.empty());
    // Opened from the pause, the page shows view 310 and hides 300; the main menu's form in the
    // next test is the reverse.
    EXPECT_TRUE(load_page()->get(310, false)->is_shown());
    EXPECT_FALSE(load_page()->get(300, false)->is_shown());
}

TEST_F(pause_menu_test_t, from_the_main_menu_the_load_page_loads_at_once_as_one_quoted_word)
{
    write_save("2", "Old run", "100", 1000, 10);
    // One page file makes one window at a time: the pause menu's page is told it is the
    // main menu's.
    ui::window_u* page = load_page();
    // The page is told where it belongs while still hidden, before wshow opens it; the swapped
    // views 300 and 310 confirm that it took the main menu's form.
    ui::set_load_page_from_pause(page, false);
    ui::wshow(page, 0);
    EXPECT_TRUE(page->get(300, false)->is_shown());
    EXPECT_FALSE(page->get(310, false)->is_shown());
    ASSERT_TRUE(click(page, 100));
    // No step comes between the click and this check: without a question to answer, the command
    // has to be issued within the click itself.
    EXPECT_EQ(g_commands, std::vector<std::string>{"map /home/save/2"});
}

TEST_F(pause_menu_test_t, the_save_page_offers_a_new_slot_first_and_saves_into_it_without_asking)
{
    write_save("1", "First", "100", 1000, 10);
    press_cancel();
    click(pause(), 100);
    ASSERT_TRUE(save_page()->is_visible());
    const std::vector<std::string> items = zmls(save_page());
    // One entry for the new slot and one for the save written above.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].find("|@@ui_new_save_game@@|"), std::string::npos) << items[0];
    ui::list_u* list = list_of(save_page());
    // An entry's data is its slot number. Slot 1 is taken, so the new entry, though first in the
    // list, stands for slot 2.
    EXPECT_EQ(list->item_data[0], 2u);
    EXPECT_EQ(list->selected, 0);
    ui::inputline_u* name = static_cast<ui::inputline_u*>(save_page()->get(160, false));

    // Typing rewrites the name field of the selected entry at once.
    name->set_text(string("T 1"), false);
    ui::inputline_edit_param_t edit;
    edit.text = "T 1";
    // The test sends the line's edit message to the page itself, with the inputline as sender, as
    // the page would get it after typing.
    save_page()->action(name, ui::act_edit_done, &edit);
    const std::string rewritten = list->item_zml[0].c_str();
    // The typed name is stored inside verbatim tags between the field bars; the selection below
    // has to give it back without them.
    EXPECT_NE(rewritten.find("|<verbatim>T 1</verbatim>|"), std::string::npos) << rewritten;
    // Selected again, the entry gives the line its name as typed.
    name->set_text(string("other"), false);
    list->select(1, true);
    list->select(0, true);
    EXPECT_STREQ(name->text.c_str(), "T 1");

    // Delete on the new entry asks nothing.
    click(save_page(), 110);
    step();
    ui::save_game_hdl_u* handler = static_cast<ui::save_game_hdl_u*>(save_page()->get_handler());
    // The new entry has no saved game behind it yet, so Delete has nothing to confirm.
    EXPECT_FALSE(handler->confirm_pending);

    // An existing slot asks before it is overwritten.
    list->select(1, true);
    click(save_page(), 100);
    step();
    EXPECT_TRUE(handler->confirm_pending);
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_overwrite_save@@");
    // No is pressed, so the page must stay open.
    box_action(ui::MSGBOX_BUTTON_THIRD, ui::action_type_t(2), 1);
    step();
    EXPECT_TRUE(save_page()->is_visible());
}

TEST_F(pause_menu_test_t, enter_then_escape_within_a_tenth_of_a_second_acts_once)
{
    write_save("1", "First", "100", 1000, 10);
    press_cancel();
    click(pause(), 100);
    ui::list_u* list = list_of(save_page());
    list->select(1, true);
    key_on(save_page(), KEY_ENTER);
    // The two waits lie on either side of the tenth of a second: 0.05 s after Enter the Escape is
    // dropped, and at 0.05 + 0.06 = 0.11 s it closes the page. Only 0.06 s have passed since the
    // dropped key, so that key must not start the wait anew.
    step(0.05f);
    key_on(save_page(), KEY_ESCAPE);
    EXPECT_TRUE(save_page()->is_visible()) << "the Escape 0.05 s after Enter is ignored";
    step(0.06f);
    key_on(save_page(), KEY_ESCAPE);
    EXPECT_FALSE(save_page()->is_visible());
}

TEST_F(pause_menu_test_t, an_item_without_four_fields_is_reported_and_keeps_the_name)
{
    press_cancel();
    click(pause(), 100);
    ui::list_u* list = list_of(save_page());
    ui::list_item_t bad;
    // The flags tell which members of the item are filled in: its markup and its data.
    bad.fields = ui::LIST_ZML | ui::LIST_DATA;
    bad.zml.copy(string("a|b|c"));
    bad.data = 9;
    // The index ~0u puts the item at the end, which is why count() - 1 finds it below.
    list->add_item(bad, ~0u);
    ui::inputline_u* name = static_cast<ui::inputline_u*>(save_page()->get(160, false));
    // A known name is set first, so that a selection which wrongly cleared or replaced it would
    // show.
    name->set_text(string("Kept"), false);
    list->select(list->count() - 1, true);
    EXPECT_EQ(messages.count_of("Wrong ZML format !"), 1u) << messages.all();
    EXPECT_STREQ(name->text.c_str(), "Kept");
    ui::inputline_edit_param_t edit;
    save_page()->action(name, ui::act_edit_done, &edit);
    // The count runs over the whole test: one report from selecting the entry and one from the
    // edit. The edit must also leave the markup untouched, with its three fields.
    EXPECT_EQ(messages.count_of("Wrong ZML format !"), 2u);
    EXPECT_EQ(std::string(list->item_zml[list->count() - 1].c_str()), "a|b|c");
}

}  // namespace

namespace {

using namespace pause_test;

TEST_F(pause_menu_test_t, a_save_goes_back_to_the_pause_menu_and_a_failed_one_stays_with_a_warning)
{
    press_cancel();
    click(pause(), 100);
    ui::inputline_u* name = static_cast<ui::inputline_u*>(save_page()->get(160, false));
    name->set_text(string("T 1"), false);
    // With no saves there is only the new entry, already selected and standing for slot 1, so the
    // save is done within the click, without a question.
    click(save_page(), 100);
    EXPECT_FALSE(save_page()->is_visible()) << messages.all();
    EXPECT_TRUE(pause()->is_visible());
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/home/save/1/info.vkt")) << messages.all();

    // A device that fails the writes of the game file: the page stays and warns.
    const std::string root = m_dir + "-device";
    // The device gets a directory of its own beside the test's, and it has to exist before the
    // device is mounted over /home/save.
    std::filesystem::create_directories(root);
    save_test::failing_device_t device(string(root.c_str()), false);
    // Only the write under this name fails; the device is not told to fail any other file.
    device.fail_writes_of = "game.vkt.tmp";
    ASSERT_TRUE(ufs_mount_device(&device, "/home/save", 200));
    click(pause(), 100);
    click(save_page(), 100);
    // The warning is a message box, which needs a frame before its text can be read.
    step();
    EXPECT_TRUE(save_page()->is_visible());
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_save_failed@@");
    // The device is a local object, so it must be unmounted before it goes out of scope. The
    // checks after the mount are EXPECTs, which carry on after a failure, so this line is still
    // reached.
    ufs_unmount_device(&device);
}

TEST_F(pause_menu_test_t, delete_on_a_saved_game_asks_and_removes_it)
{
    // The save is on disk before the page opens, so the list has it as its one entry, which Delete
    // then takes without a selection by the test.
    write_save("3", "Gone", "100", 1000, 10);
    press_cancel();
    click(pause(), 110);
    ASSERT_EQ(zmls(load_page()).size(), 1u);
    click(load_page(), 110);
    answer(true);
    // Both sides are checked: the open page's list has dropped the entry, and the slot's directory
    // is gone from the disk.
    EXPECT_TRUE(zmls(load_page()).empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/home/save/3"));
}

}  // namespace
