// bug report: the report line with its date and position, the keys and buttons that write or close, an unwritable or linked report file, the pointer and the pause counters
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/game_proc.h"
#include "game/ui/menus/bug_report.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_fixture.h"
#include "tests/sample_files.h"

using namespace morva;
using namespace widget_test;

namespace {

// Checks what the bug report window writes, when it closes and what it restores. The fixture
// registers the handler's class, writes a small window file and inserts the window hidden with a
// fixed position. The tests then show it, type into the text line, and either send keys or call
// the handler directly as a button would. The result is read back from home/bugs.txt in the test's
// folder, from the captured messages, or from the pause counters of the fixture's game process.
constexpr uint16_t KEY_ESCAPE = 1, KEY_ENTER = 0x1C;
// 3 July 2006, 09:05 UTC; the program runs with TZ=UTC.
constexpr time_t JULY_3_2006_0905 = 1151917500;

TEST(bug_report_line_t, the_line_holds_text_local_date_and_position_and_ends_in_cr_lf)
{
    struct case_t {
        const char* text;
        vec3 at;
        const char* line;
    } cases[] = {
        {"text", {1.5f, 0.0f, -20.0f}, " text ; [03/07/2006  09:05] ;1.5;0;-20\r\n"},
        {"", {0.25f, 100.0f, 3.0f}, "  ; [03/07/2006  09:05] ;0.25;100;3\r\n"},
    };
    for (const case_t& c : cases) {
        string_dyn_t<> line;
        // The text goes in after one space and before another, so an empty text leaves two spaces
        // ahead of the semicolon. Whole coordinates carry no decimals: -20.0f becomes -20, while
        // 0.25f stays 0.25.
        ui::format_bug_report_line(&line, string(c.text), JULY_3_2006_0905, c.at);
        EXPECT_STREQ(line.c_str(), c.line);
    }
}

// The bug report window of the tests (position 100, text line 110, Cancel 120, Send 130)
// with the game's handler, hidden as the game inserts it, and a game process for the
// pause counters.
class bug_report_test_t : public widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be tested here before its results are used.
        if (HasFatalFailure())
            return;
        // Registered before the window is inserted, because the window file names this class as
        // its handler.
        unit_system_t::get_default()->get_bank().register_class(ui::bug_report_hdl_u::unit_descriptor);
        proc = std::make_unique<game_proc_t>();
        write_window("/ui/bugreport.vkt", "bugreport",
                     {{"p", "ui::text", "bugreport", at(100, 300, 700, 440, 420)},
                      {"t", "ui::inputline", "bugreport", " limit: 200\n" + at(110, 300, 700, 400, 380)},
                      {"c", "ui::button", "bugreport", at(120, 300, 400, 360, 340)},
                      {"s", "ui::button", "bugreport", at(130, 600, 700, 360, 340)}},
                     true, "", "bug_report_hdl");
        window.set(ui::winsert(string("system_04"), string("bugreport"), ui::WF_MODAL, string("/ui/bugreport.vkt")));
        ASSERT_TRUE(window) << messages.all();
        handler = static_cast<ui::bug_report_hdl_u*>(window->get_handler());
        ASSERT_TRUE(handler);
        handler->position = vec3(1.5f, 0.0f, -20.0f);
        // The report is written to home/bugs.txt, and opening a file does not create its folder.
        mkdir((m_dir + "/home").c_str(), 0700);
    }
    void TearDown() override
    {
        // The window goes first and the garbage is cleaned next, while the game process and the
        // handler's class still exist for anything its destruction needs.
        window.clear();
        unit_system_t::clean_garbage();
        proc.reset();
        if (unit_system_t* system = unit_system_t::get_default())
            system->get_bank().unregister_class(ui::bug_report_hdl_u::unit_descriptor);
        widget_test_t::TearDown();
    }
    void open_with(const char* text)
    {
        // Showing comes before typing, since showing empties the text line and would wipe the
        // text.
        ui::wshow(window.get(), 0);
        get<ui::inputline_u>(110)->set_text(string(text), false);
    }
    std::string report_file() const
    {
        // A missing file gives an empty string, the same as an empty one, so tests that expect no
        // report need no separate check.
        std::ifstream in(m_dir + "/home/bugs.txt", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool shown() const { return window->is_visible(); }
    // Passes the activation straight to the handler, with no pointer or button press involved.
    void click(unsigned id) { handler->handle(view(id), ui::act_activated, nullptr); }
    // The sum of three counters: one more pause in each raises it by 3.
    uint32_t counters() const { return proc->update_suspend + proc->physics_suspend + proc->visibility_suspend; }

    std::unique_ptr<game_proc_t> proc;
    ui::bug_report_hdl_u* handler = nullptr;
};

TEST_F(bug_report_test_t, showing_names_the_position_and_empties_and_focuses_the_text_line)
{
    // Old text is put in first, so the empty line checked below must come from showing the window.
    get<ui::inputline_u>(110)->set_text(string("old"), false);
    ui::wshow(window.get(), 0);
    EXPECT_STREQ(get<ui::text_u>(100)->text.c_str(), "Position : < 1.5 0 -20 >");
    EXPECT_STREQ(get<ui::inputline_u>(110)->text.c_str(), "");
    EXPECT_TRUE(view(110)->is_focused());
}

TEST_F(bug_report_test_t, send_and_enter_write_a_line_each_and_cancel_writes_nothing)
{
    open_with("crash here");
    click(130);
    EXPECT_FALSE(shown());
    open_with("second");
    send(key(KEY_ENTER, true));
    send(key(KEY_ENTER, false));
    EXPECT_FALSE(shown()) << "Enter in the text line sends";
    open_with("never");
    click(120);
    EXPECT_FALSE(shown());
    const std::string file = report_file();
    EXPECT_EQ(file.rfind(" crash here ; [", 0), 0u) << file;
    // The second line starts right after the first one's CR LF, which shows that a later report is
    // appended and does not replace the file.
    EXPECT_NE(file.find("] ;1.5;0;-20\r\n second ; ["), std::string::npos) << file;
    EXPECT_EQ(file.find("never"), std::string::npos);
    // The last CR LF begins two characters before the end, so nothing follows it.
    EXPECT_EQ(file.size() - file.rfind("\r\n"), 2u);
}

TEST_F(bug_report_test_t, escape_acts_when_it_is_released_and_writes_nothing)
{
    open_with("typed");
    send(key(KEY_ESCAPE, true));
    EXPECT_TRUE(shown()) << "pressing Escape keeps the window";
    send(key(KEY_ESCAPE, false));
    EXPECT_FALSE(shown());
    EXPECT_EQ(report_file(), "");
}

TEST_F(bug_report_test_t, a_report_file_that_cannot_be_opened_is_reported_and_the_window_still_closes)
{
    // A folder in the file's place makes opening it for writing fail whatever the user's
    // permissions are.
    ASSERT_EQ(mkdir((m_dir + "/home/bugs.txt").c_str(), 0700), 0);
    open_with("lost");
    click(130);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(messages.has("BUGREPORT: cannot open '/home/bugs.txt' file")) << messages.all();
}

// A link planted at the report file would take the typed line to the file it points to,
// or make the file a dangling one names: the line is not written and the window closes.
TEST_F(bug_report_test_t, a_link_at_the_report_file_is_never_written_through)
{
    // A sibling of the test's folder, so a line written through the link would land outside it.
    const std::string outside = m_dir + "-outside";
    std::filesystem::create_directories(outside);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // link points to it.
    std::ofstream(outside + "/profile", std::ios::binary) << "the player's file";
    struct case_t {
        const char* target;
        const char* reported;
    };
    // The first target exists and the second does not, and each has its own message.
    const case_t cases[] = {
        {"/profile", "BUGREPORT: '/home/bugs.txt' is a link: the report is not written."},
        {"/nothing", "BUGREPORT: cannot open '/home/bugs.txt' file"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.target);
        // Removes the link itself and not its target; on the first pass there is nothing to
        // remove, which is no error.
        std::filesystem::remove(m_dir + "/home/bugs.txt");
        std::filesystem::create_symlink(outside + c.target, m_dir + "/home/bugs.txt");
        // Without this, a message left from the earlier case could satisfy the check.
        messages.entries.clear();
        open_with("lost");
        click(130);
        EXPECT_FALSE(shown());
        EXPECT_TRUE(messages.has(c.reported)) << messages.all();
    }
    EXPECT_EQ(native_file(outside + "/profile"), "the player's file");
    EXPECT_FALSE(std::filesystem::exists(outside + "/nothing"));
    std::filesystem::remove_all(outside);
}

TEST_F(bug_report_test_t, the_pointer_and_the_pause_counters_come_back_after_hiding)
{
    for (unsigned i : {0u, 2u}) {
        const std::string file = "ui/pointer" + std::to_string(i) + ".vkt";
        write_file(file, "VktNunit\n{\nui::window : pointer" + std::to_string(i) +
                             " {\n coords_l: 0\n coords_r: 16\n coords_t: 16\n coords_b: 0\n}\n}\n");
        ASSERT_TRUE(ui::pinsert(i, string(("/" + file).c_str()))) << messages.all();
    }
    ui::pshow(2);
    // Taken before the window shows, so the checks compare against whatever the counters already
    // held.
    const uint32_t before = counters();
    ui::wshow(window.get(), 0);
    EXPECT_EQ(ui::pindex(), 0);
    EXPECT_EQ(counters(), before + 3);
    // A second show must not count again: the single hide below takes back only 3, and the game
    // would stay paused.
    ui::wshow(window.get(), 0);
    EXPECT_EQ(counters(), before + 3) << "a shown window is not shown again";
    ui::whide(window.get());
    EXPECT_EQ(counters(), before);
    // After hiding, the index is -1, neither the 0 used by the window nor the 2 shown before it.
    EXPECT_EQ(ui::pindex(), -1);
}

}  // namespace
