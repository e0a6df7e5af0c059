// history line: submitted lines kept and brought back with Up and Down, and Tab completing command and variable names
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/ui/widgets/inputline.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::historyline_u;

namespace {

// Types into a focused history line and checks what it keeps, what Up and Down bring back and what
// Tab completes. Tests go through press and submit, which send key events, then read the line's
// text, cursor and history directly. Completion is judged from two sides: the text left in the
// line and the verbose messages that listing collects. The completion test also registers commands
// and a variable of its own, since Tab looks names up in the global lists.
constexpr unsigned LINE = 1;
constexpr uint16_t KEY_ENTER = 0x1C, KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_TAB = 0x0F;

// The test commands exist only for their names; completion has no need to run them.
int32_t no_command(const cmd_fn_param_t&) { return CMD_DONE; }

class historyline_test_t : public widget_test_t {
protected:
    // The line must have the focus before any key is sent, or the presses would not reach it. The
    // limit of 400 leaves room for the 300 characters submitted below.
    historyline_u* open_line()
    {
        if (!open({{"h", "ui::historyline", "", " limit: 400\n" + at(LINE, 0, 1000, 40, 20)}}))
            return nullptr;
        window->focus(view(LINE));
        frame();
        return get<historyline_u>(LINE);
    }
    void press(uint16_t code, char character = 0)
    {
        ui::event_t e = key(code, true);
        e.key.character = uint8_t(character);
        send(e);
        // The same event goes out again as a release, so no key stays held from one press to the
        // next.
        e.key.pressed = false;
        send(e);
    }
    void submit(historyline_u* line, const std::string& text)
    {
        // Replaces whatever the line held, so a submission does not depend on the text left before
        // it.
        line->set_text(string(text.c_str()), false);
        press(KEY_ENTER, '\r');
    }
    std::string shown(historyline_u* line) const { return line->text.c_str(); }
    // The verbose lines from the " " that opens a listing.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> lines;
        bool started = false;
        for (const auto& e : messages.entries) {
            if (e.type != message_t::VERBOSE)
                continue;
            if (e.text == " ") {
                started = true;
                // Each " " starts over, so only the last listing is returned; with no " " at all
                // the result is empty.
                lines.clear();
                continue;
            }
            if (started)
                lines.push_back(e.text);
        }
        return lines;
    }
};

TEST_F(historyline_test_t, twenty_six_submissions_keep_the_last_25_and_up_and_down_walk_them)
{
    historyline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    // Up on an empty history gives an empty line.
    line->set_text(string("typed"), false);
    press(KEY_UP);
    EXPECT_EQ(shown(line), "");

    for (int i = 1; i <= 26; ++i)
        submit(line, "line " + std::to_string(i));
    // The handler saw every submission; the line is empty after each.
    int submissions = 0;
    for (const act_t& a : g_actions)
        submissions += a.code == 2;
    EXPECT_EQ(submissions, 26);
    EXPECT_EQ(shown(line), "");
    EXPECT_EQ(line->history_count, 25u);
    // A set of the kept texts, because the order of the entries in the array is not part of what
    // is checked.
    std::set<std::string> kept;
    for (const auto& entry : line->history)
        kept.insert(entry.c_str());
    EXPECT_EQ(kept.count("line 1"), 0u);
    EXPECT_EQ(kept.count("line 2"), 1u);
    EXPECT_EQ(kept.count("line 26"), 1u);

    press(KEY_UP);
    EXPECT_EQ(shown(line), "line 26");
    EXPECT_EQ(line->cursor_index, 7u);
    press(KEY_UP);
    EXPECT_EQ(shown(line), "line 25");
    press(KEY_DOWN);
    EXPECT_EQ(shown(line), "line 26");
    press(KEY_DOWN);
    EXPECT_EQ(shown(line), "line 2");  // around to the oldest
    for (int i = 0; i < 24; ++i)
        press(KEY_UP);
    EXPECT_EQ(shown(line), "line 3");
}

TEST_F(historyline_test_t, an_entry_keeps_at_most_255_characters)
{
    historyline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    // Enter follows without a frame between, since laying out an input line cuts a text that is
    // too wide for it.
    submit(line, std::string(300, 'q'));
    ASSERT_EQ(line->history_count, 1u);
    EXPECT_EQ(std::string(line->history[0].c_str()), std::string(255, 'q'));
    press(KEY_UP);
    EXPECT_EQ(shown(line), std::string(255, 'q'));
}

TEST_F(historyline_test_t, tab_completes_command_and_variable_names_and_lists_several)
{
    cmd_t alpha("zq_alpha", no_command), alpine("zq_alpine", no_command);
    cvar_t beta = {"zq_beta", "1", CVAR_INT, nullptr, 1, 0};
    _cmd_register_command(&alpha, CMD_IMMEDIATE);
    _cmd_register_command(&alpine, CMD_IMMEDIATE);
    _cvar_register_variable(&beta, false);
    historyline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();

    // One match is completed with a space after it. Several are completed as far as they agree,
    // "zq_al" to "zq_alp", and listed in name order with commands and variables mixed; "zq_" is
    // already all they share, so only the listing appears. No match changes and lists nothing.
    struct case_t {
        const char* typed;
        const char* result;
        std::vector<std::string> listed;
    } cases[] = {
        {"zq_b", "zq_beta ", {}},
        {"zq_al", "zq_alp", {"zq_alpha", "zq_alpine"}},
        {"zq_", "zq_", {"zq_alpha", "zq_alpine", "zq_beta"}},
        {"zq_none", "zq_none", {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this a listing from the case before would still be found when this one prints
        // none.
        messages.entries.clear();
        line->set_text(string(c.typed), false);
        // With true the position counts from the end, so the cursor stands after the last
        // character.
        line->set_cursor(0, true);
        press(KEY_TAB, '\t');
        EXPECT_EQ(shown(line), c.result);
        EXPECT_EQ(line->cursor_index, strlen(c.result));
        EXPECT_EQ(listing(), c.listed);
        EXPECT_EQ(window->focus_view(), line);  // the focus stays
    }

    // On an empty line every command and variable is a candidate.
    std::vector<std::string> all;
    // The expected names come from the live lists, as other commands and variables may be
    // registered besides the three here.
    for (cmd_t* c = cmd_get_list(); c; c = c->next)
        all.push_back(c->name);
    for (cvar_t* v = cvar_get_list(); v; v = v->next)
        all.push_back(v->name);
    std::sort(all.begin(), all.end());
    messages.entries.clear();
    line->clear_text();
    press(KEY_TAB, '\t');
    EXPECT_EQ(listing(), all);

    cmd_unregister_command(&alpha);
    cmd_unregister_command(&alpine);
    cvar_unregister_variable(&beta);
}

}  // namespace
