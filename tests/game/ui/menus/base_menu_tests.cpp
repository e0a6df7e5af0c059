// menu handler base: confirmations through the message box, the Escape guard, the save list, time texts, deleting saves and web pages
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/ui/menus/menu_fixture.h"
#include "tests/sample_files.h"

using namespace morva;
using menu_test::menu_test_t;
using menu_test::probe_menu_hdl_u;

namespace {

// Copies one string per row in list order, the row's markup when zml is true and its plain text
// otherwise, so one comparison against a vector checks both the row count and the order.
std::vector<std::string> list_texts(ui::list_u* list, bool zml)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->count(); ++i)
        out.push_back(zml ? list->item_zml[i].c_str() : list->item_text[i].c_str());
    return out;
}

// The probe handler collects the ids it is called back with in its yes and no vectors. An answer
// given in the box reaches them through a later handler() call, not at the moment the button acts.
TEST_F(menu_test_t, a_confirmation_calls_back_once_with_its_id_and_a_second_ask_waits)
{
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr) << messages.all();
    menu->ask_confirmation(string("Sell it?"), 7);
    menu->ask_confirmation(string("Other?"), 9);
    EXPECT_TRUE(menu->confirm_pending);
    EXPECT_EQ(menu->confirm_id, 7u);
    // The box still shows the first question after the second ask, matching confirm_id, so an
    // answer cannot be credited to id 9.
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(110))->value, string("Sell it?"));
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(100))->value, string("@@ui_confirmation@@"));
    EXPECT_TRUE(box_view(30)->is_focused()) << "No is focused";
    // Running the handler while the box is still open must not produce an answer, neither before
    // nor after the box has had a frame.
    menu->handler();
    box_frame();
    menu->handler();
    EXPECT_TRUE(menu->yes.empty());
    // View 10 is the Yes button. The handler then runs twice: the first call may deliver id 7, and
    // the second would add another 7 if the pending state were not cleared.
    EXPECT_TRUE(box_action(10, ui::action_type_t(2)));
    menu->handler();
    menu->handler();
    EXPECT_EQ(menu->yes, std::vector<uint32_t>{7});
    EXPECT_TRUE(menu->no.empty());
    EXPECT_FALSE(menu->confirm_pending);

    // Any other end of the box is a no.
    menu->ask_confirmation(string("Again?"), 8);
    // The box gets a frame before its window is hidden without a button being used. The handler
    // has to notice that it ended and report no for id 8, or the menu would wait for good.
    box_frame();
    ui::whide(box_window());
    menu->handler();
    EXPECT_EQ(menu->no, std::vector<uint32_t>{8});
}

// The box is already taken by a warning, so the question cannot be shown. The no must come from
// inside ask_confirmation, since the check runs before a handler() call.
TEST_F(menu_test_t, a_confirmation_the_box_refuses_answers_no_at_once)
{
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(proc->show_message_box(string("@@ui_warning@@"), string("busy"), 2, 8, -1));
    menu->ask_confirmation(string("Sell it?"), 7);
    EXPECT_EQ(menu->no, std::vector<uint32_t>{7});
    EXPECT_FALSE(menu->confirm_pending);
    box_frame();
    // Closing the warning with its own button must leave the menu untouched. Had the question
    // stayed pending, this answer would appear as a yes or as a second no for id 7.
    EXPECT_TRUE(box_action(20, ui::action_type_t(2)));
    menu->handler();
    EXPECT_TRUE(menu->yes.empty());
    EXPECT_EQ(menu->no.size(), 1u) << "the warning's answer is not the question's";
}

// Taking an Escape arms escape_guard, and handler() counts it down by the frame time. Further
// Escapes are refused until it reaches zero.
TEST_F(menu_test_t, the_escape_guard_takes_one_escape_per_tenth_of_a_second)
{
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->take_escape());
    EXPECT_FALSE(menu->take_escape());
    // Half of the tenth has passed here, so about 0.05 s remain and the next Escape is still
    // refused.
    frame(0.05f);
    menu->handler();
    EXPECT_FALSE(menu->take_escape());
    // In total 0.11 s have now passed. The guard must stop at exactly 0 instead of going on to
    // about -0.01.
    frame(0.06f);
    menu->handler();
    EXPECT_EQ(menu->escape_guard, 0.0f);
    EXPECT_TRUE(menu->take_escape());
}

// The flag of move_list_selection is true for a step towards the first row and false for a step
// towards the last. The selection does not wrap around, and a list without a selection stays that
// way.
TEST_F(menu_test_t, the_list_selection_moves_by_one_and_stops_at_the_ends)
{
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    auto* list = static_cast<ui::list_u*>(menu_window->get(50, false));
    ASSERT_NE(list, nullptr);
    for (const char* text : {"a", "b", "c"}) {
        ui::list_item_t item;
        item.zml.copy(string(text));
        list->add_item(item, unsigned(-1));
    }
    menu->move_list_selection(50, true);
    EXPECT_EQ(list->selected, -1) << "no selection, no move";
    list->select(0, false);
    menu->move_list_selection(50, true);
    EXPECT_EQ(list->selected, 0);
    // Starting from row 0, the steps reach rows 1 and 2, and the third step stays on row 2 because
    // there are three rows.
    for (int expected : {1, 2, 2}) {
        menu->move_list_selection(50, false);
        EXPECT_EQ(list->selected, expected);
    }
    menu->move_list_selection(50, true);
    EXPECT_EQ(list->selected, 1);
    // The missing view is asked for twice but expected in the log once, so a held key cannot flood
    // it.
    menu->move_list_selection(77, true);
    menu->move_list_selection(77, true);
    EXPECT_EQ(messages.count_of("[ui] The window 'menu/menu' has no view 77."), 1u);
}

TEST_F(menu_test_t, a_damaged_save_is_reported_once_until_its_file_changes)
{
    // The empty third value makes this info.vkt unreadable, while save 6 next to it must still be
    // listed.
    write_save("5", "broken", "", 0);
    write_save("6", "fine", "5", 0);
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    auto* list = static_cast<ui::list_u*>(menu_window->get(50, false));
    const char* const failed = "load_unit_tree() - Failed to load unit tree from file (/home/save/5/info.vkt)";
    for (int opening = 0; opening < 3; ++opening)
        menu->fill_save_list(50, false);
    // Three fills stand for three openings of the menu. The failure has to be remembered between
    // them, or the count would be 3.
    EXPECT_EQ(messages.count_of(failed), 1u) << messages.all();
    EXPECT_EQ(list_texts(list, false), std::vector<std::string>{"/home/save/6"});

    // Mended, the save is read and listed again.
    write_save("5", "mended", "5", 0);
    // Rewriting the file lets the reader try again. Neither save has a game file, so the higher
    // slot comes first: 6, then 5. The count of failures stays at 1.
    menu->fill_save_list(50, false);
    EXPECT_EQ(list_texts(list, false), (std::vector<std::string>{"/home/save/6", "/home/save/5"}));
    EXPECT_EQ(messages.count_of(failed), 1u);
}

// The last write_save argument, given here for slots 1 and 2, is the time of the game file: 20
// comes before 10. Slots 10 and 3 have none and follow by number, not as text. Slot 5 cannot be
// read and is left out.
TEST_F(menu_test_t, the_save_list_puts_saves_with_a_game_newest_first_then_the_others_by_slot)
{
    // The clock setting is global and changes the expected time texts, so it is set here and put
    // back at the end of the test.
    game_vars::g_clock_24.set("1");
    write_save("1", "First|run", "nil", 0, 10);
    write_save("2", "", "20160", 0, 20);
    write_save("3", "three", "5", 0);
    write_save("10", "<b>ten</b>", "5", 0);
    write_save("5", "broken", "", 0);
    // Folders whose names are not a slot's plain decimal number are left out: saving over
    // them would write another folder than the one listed.
    for (const char* other : {"010", "abc", "4294967295", "0", "+7", "2147483648"})
        write_save(other, "not a slot", "5", 0);
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    auto* list = static_cast<ui::list_u*>(menu_window->get(50, false));
    menu->fill_save_list(50, true);
    EXPECT_EQ(list_texts(list, false),
              (std::vector<std::string>{"/home/save/2", "/home/save/1", "/home/save/10", "/home/save/3"}));
    ASSERT_EQ(list->count(), 4u);
    // The row carries its slot as a number beside the path, so its user need not parse the path
    // again.
    EXPECT_EQ(list->item_data[2], 10u);
    const std::vector<std::string> zml = list_texts(list, true);
    // Game time counts minutes from Monday of week 1: 20160 is two full weeks of 10080, which
    // gives week 3, Monday 00:00. The empty name leaves a single blank in its field.
    EXPECT_EQ(zml[0], "/home/save/2/preview.mat| |@@ui_week@@ 3  @@ui_monday@@ 00:00| ");
    // A save's name shows as written: a field separator as a blank, markup escaped.
    string_dyn_t<> first, tenth;
    // The name is stored as "First|run". Left as it is, its bar would split the row's markup into
    // one field too many.
    zml_escape(&first, string("First run"));
    zml_escape(&tenth, string("<b>ten</b>"));
    EXPECT_EQ(zml[1], "/home/save/1/preview.mat|" + std::string(first.c_str()) + "|@@ui_single_delivery@@| ");
    EXPECT_EQ(zml[2],
              "/home/save/10/preview.mat|" + std::string(tenth.c_str()) + "|@@ui_week@@ 1  @@ui_monday@@ 00:05| ");
    EXPECT_TRUE(messages.has("load_unit_tree() - Failed to load unit tree from file (/home/save/5/info.vkt)"))
        << messages.all();
    // Outside a career there is no entry for a new save; the first free slot skips every folder.
    EXPECT_EQ(ui::base_menu_hdl_u::first_free_slot(), 4u);

    // A running career offers a new save at the first free slot.
    owner_ptr_t<game_ctrl_u> game;
    // Creating the game controller and its economy is what makes the menu see a running career.
    // Slots 1 to 3 are taken, so the new entry gets slot 4.
    game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
    ASSERT_TRUE(game);
    game->economy.set(usystem->create_unit(economy_u::unit_descriptor));
    ASSERT_TRUE(game->economy);
    game->economy->difficulty_level = 2;
    // The 65 minutes after two full weeks show as 01:05 on Monday of week 3.
    game->economy->game_time = 20160 + 65;
    menu->fill_save_list(50, false);
    EXPECT_EQ(list->count(), 4u) << "not without the new entry";
    menu->fill_save_list(50, true);
    ASSERT_EQ(list->count(), 5u);
    EXPECT_EQ(std::string(list->item_text[0].c_str()), "/home/save/4");
    EXPECT_EQ(list->item_data[0], 4u);
    const std::string entry = list->item_zml[0].c_str();
    // Searching backwards from position 0 tests for a prefix. The rest of the row holds the
    // current time and cannot be compared exactly.
    EXPECT_EQ(entry.rfind("/material/ui/white.mat color=FF000000|@@ui_new_save_game@@|@@ui_week@@ 3  @@ui_monday@@ 01:05|", 0),
              0u) << entry;
    // The expected prefix is 94 characters long, so a length above 100 means that more text
    // follows it.
    EXPECT_GT(entry.size(), 100u) << "the time of saving follows";
    // Difficulty 0 marks a single delivery. The new entry must still be row 0: without it, that
    // row would be save 2 with its week text.
    game->economy->difficulty_level = 0;
    menu->fill_save_list(50, true);
    EXPECT_NE(std::string(list->item_zml[0].c_str()).find("|@@ui_single_delivery@@|"), std::string::npos);
    // The game is released and the garbage collected before the next fill, so that the list no
    // longer finds a running career.
    game.clear();
    unit_system_t::clean_garbage();
    menu->fill_save_list(50, true);
    EXPECT_EQ(list->count(), 4u) << "no career, no new entry";
    game_vars::g_clock_24.set("0");
}

// A key holds whether there is a game file, its time and the slot. A result of 1 puts a after b:
// time 5 goes after time 9, and with equal times slot 1 goes after slot 2. Identical keys give 0.
TEST_F(menu_test_t, save_keys_order_saves_with_a_game_file_first)
{
    using key_t = ui::save_sort_key_t;
    struct case_t {
        key_t a, b;
        int expected;
    } const cases[] = {
        {{true, 5, 1}, {true, 9, 2}, 1},
        {{true, 9, 1}, {true, 5, 2}, -1},
        {{true, 5, 1}, {true, 5, 2}, 1},
        {{true, 1, 1}, {false, 0, 9}, -1},
        {{false, 0, 9}, {true, 1, 1}, 1},
        {{false, 0, 3}, {false, 0, 8}, 1},
        {{false, 0, 3}, {false, 0, 3}, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(ui::compare_save_items(c.a, c.b), c.expected) << c.a.slot << " " << c.b.slot;
}

TEST(file_time_text, twelve_and_twenty_four_hour_clocks_with_the_c_date)
{
    // The time text uses local time, so the zone is pinned to UTC. Without tzset the C library
    // could keep using the zone it read earlier.
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("LC_ALL", "C", 1);
    struct case_t {
        const char* clock_24;
        int64_t t;
        const char* expected;
    } const cases[] = {
        {"0", 1700051400, "11/15/23  12:30:00 @@ui_pm@@"},
        {"0", 1700008200, "11/15/23  12:30:00 @@ui_am@@"},
        {"1", 1700008200, "11/15/23  00:30:00"},
        {"0", 0, "kept"},
    };
    // In UTC, 1700008200 is half an hour after midnight: 12:30 am on the twelve-hour clock, 00:30
    // on the other. Time 0 must leave the text alone, which is why the output starts as "kept".
    for (const case_t& c : cases) {
        game_vars::g_clock_24.set(c.clock_24);
        string_dyn_t<> out("kept");
        ui::format_file_time(&out, c.t);
        EXPECT_EQ(std::string(out.c_str()), c.expected);
    }
    game_vars::g_clock_24.set("0");
}

// The test holds its own reference to the preview material, as a view still showing it would. The
// files go at once, while the loaded material is only marked for destruction, so the reference
// stays usable.
TEST_F(menu_test_t, deleting_a_save_removes_its_folder_and_frees_a_held_preview_later)
{
    write_save("4", "four", "5", 0, 0);
    write_material("home/save/4/preview.mat", 4, 4);
    c_item_ptr_t held;
    held.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/home/save/4/preview.mat"), nullptr, 0));
    ASSERT_TRUE(held) << messages.all();
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    menu->delete_save(string("/home/other/1"));
    EXPECT_TRUE(messages.has("[ui] Refusing to delete '/home/other/1': only save folders \"/home/save/<number>\" are deleted."))
        << messages.all();
    // These paths climb out of the save folder, name no slot, or reach below one. Save 4 must
    // survive each of them.
    for (const char* bad : {"/home/save/../1", "/home/save/", "/home/save/4/x"})
        menu->delete_save(string(bad));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/home/save/4/info.vkt"));

    menu->delete_save(string("/home/save/4"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/home/save/4"));
    EXPECT_TRUE(held->has(CI_IMM_DESTROY));
}

// A save slot, or the save folder itself, that is a link points at folders the player keeps
// elsewhere: deleting the save refuses and removes nothing there. In a slot folder of its
// own only the regular files go; a link in it stays, and so does what it points to.
TEST_F(menu_test_t, deleting_a_save_never_removes_anything_through_a_link)
{
    // The folder lies beside m_dir, not in it, so the test has to remove it itself at the end.
    const std::string outside = m_dir + "-outside";
    const char* const kept[] = {"notes.txt", "photo.png", "3/info.vkt"};
    auto fill_outside = [&]() {
        std::filesystem::create_directories(outside + "/3");
        for (const char* name : kept)
            std::ofstream(outside + "/" + name) << "the player's " << name;
    };
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);

    struct case_t {
        const char* link;  // below m_dir, pointing at the outside folder
        const char* slot;
        const char* reported;
    };
    // In the second case the link is the parent, and slot 3 is a real folder behind it. Checking
    // the slot path alone would miss that, so the parent has to be checked too.
    const case_t cases[] = {
        {"/home/save/2", "/home/save/2",
         "[ui] Refusing to delete '/home/save/2': '/home/save/2' is a link, and nothing is removed through it."},
        {"/home/save", "/home/save/3",
         "[ui] Refusing to delete '/home/save/3': '/home/save' is a link, and nothing is removed through it."},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.slot);
        // remove_all deletes a link itself and does not follow it, so clearing the previous case
        // leaves the outside folder alone.
        std::filesystem::remove_all(m_dir + "/home/save");
        fill_outside();
        // The link's parent folder was cleared or may not exist yet, and creating a link does not
        // create its parents.
        std::filesystem::create_directories(std::filesystem::path(m_dir + c.link).parent_path());
        std::filesystem::create_directory_symlink(outside, m_dir + c.link);
        menu->delete_save(string(c.slot));
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
        for (const char* name : kept)
            EXPECT_EQ(native_file(outside + "/" + name), std::string("the player's ") + name);
        EXPECT_TRUE(std::filesystem::is_symlink(m_dir + c.link));
    }

    std::filesystem::remove_all(m_dir + "/home/save");
    fill_outside();
    write_save("5", "five", "5", 0, 0);
    // One link points to a file and one to a folder, because removing a folder's content could
    // follow either kind.
    std::filesystem::create_symlink(outside + "/photo.png", m_dir + "/home/save/5/preview.tga");
    std::filesystem::create_directory_symlink(outside + "/3", m_dir + "/home/save/5/more");
    menu->delete_save(string("/home/save/5"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/home/save/5/info.vkt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/home/save/5/game.vkt"));
    // Both links remain, so the slot folder remains as well, emptied of its regular files.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir + "/home/save/5/preview.tga"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir + "/home/save/5/more"));
    EXPECT_EQ(native_file(outside + "/photo.png"), "the player's photo.png");
    EXPECT_EQ(native_file(outside + "/3/info.vkt"), "the player's 3/info.vkt");
    std::filesystem::remove_all(outside);
}

// A script named xdg-open is put first in PATH in place of the desktop's opener, so no browser
// starts and the test can read what was passed.
TEST_F(menu_test_t, web_pages_open_only_http_addresses_through_the_opener)
{
    const std::string bin = m_dir + "/bin";
    const std::string record = m_dir + "/opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        // The script appends its argument count and first argument. A leading 1 proves that the
        // address arrived as a single argument.
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);

    ui::open_web_page(string("file:///etc/passwd"));
    EXPECT_TRUE(messages.has("[ui] Refusing to open the web address 'file:///etc/passwd': only http and https addresses open.", message_t::WARNING))
        << messages.all();
    // An address with a blank must not be opened. If it were, its line could be the first in the
    // record instead of the next address.
    ui::open_web_page(string("https://example.org/a b"));
    ui::open_web_page(string("https://example.org/page?a=1;b=$(x)"));
    std::string text;
    // Until the fake program has written its line: a minute at most.
    for (int i = 0; i < 6000 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, text);
    }
    setenv("PATH", old_path.c_str(), 1);
    // The semicolon and $(x) must come through unchanged, which shows that no shell interpreted
    // the address on its way.
    EXPECT_EQ(text, "1|https://example.org/page?a=1;b=$(x)");
}

// The button belongs to a second window that uses the same probe handler. The warning shows that
// its action runs through the same address check as open_web_page.
TEST_F(menu_test_t, the_web_page_buttons_open_the_configured_pages_and_an_empty_one_is_refused)
{
    probe_menu_hdl_u* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    write_window("/ui/menu2.vkt", "menu2", {{"b", "ui::button", "menu2", widget_test::at(2001, 0, 10, 10, 0)}}, true,
                 "", "probe_menu_hdl");
    owner_ptr_t<ui::window_u> w(ui::winsert(string("menu"), string("menu2"), ui::WF_SELF_MANAGED, string("/ui/menu2.vkt")));
    ASSERT_TRUE(w);
    ui::act_param_t param;
    EXPECT_TRUE(w->action(w->get(2001, false), ui::action_type_t(2), &param));
    EXPECT_TRUE(messages.has("[ui] Refusing to open the web address '': only http and https addresses open.", message_t::WARNING))
        << messages.all();
}

// A file that cannot be opened gives a null container and its own message, different from the one
// for a file that opens but cannot be read.
TEST_F(menu_test_t, a_missing_save_file_is_reported_by_the_tree_reader)
{
    EXPECT_EQ(ui::load_save_container(string("/home/save/9/info.vkt")).get(), nullptr);
    EXPECT_TRUE(messages.has("load_unit_tree() - Failed to open file (/home/save/9/info.vkt)")) << messages.all();
}

}  // namespace
