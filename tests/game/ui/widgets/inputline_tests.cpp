// input line widgets: editing keys with approval, key repeat and blinking, cutting a text that does not fit, pasting, the pointer and templates
#include <gtest/gtest.h>

#include "game/ui/widgets/inputline.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "platform/shell/clipboard.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::inputline_u;

namespace {

constexpr unsigned LINE = 1, OTHER = 2;
constexpr uint16_t KEY_X = 0x2D, KEY_ENTER = 0x1C;
constexpr uint8_t LCTRL = 0x10, RCTRL = 0x20, LALT = 0x04;

struct press_t {
    uint16_t code;
    char character;
    uint8_t modifiers;
};
press_t typed(char c) { return {KEY_X, c, 0}; }

// The characters the glyphs of a laid-out buffer show, with their colours and the pen
// before each: the test font keeps character c at texel column c % 16, row c / 16 of its
// 256 x 256 page, 16 texels apart.
struct shown_t {
    std::string text;
    std::vector<uint32_t> colours;
    std::vector<float> pens;
};
shown_t shown_in(zml_buffer_t* buffer)
{
    shown_t shown;
    buffer->set_position(0);
    while (const zml_item_t* item = buffer->get()) {
        if (item->is_image())
            continue;
        const int column = int(item->tex[0] * 16.0f + 0.5f), row = int(item->tex[2] * 16.0f + 0.5f);
        shown.text += char(row * 16 + column);
        shown.colours.push_back(item->colour);
        shown.pens.push_back(item->pen_before);
    }
    buffer->set_position(0);
    return shown;
}

// Every localisation key translates to this text.
const char* translate_key(const char*)
{
    return "KEY";
}

class inputline_test_t : public widget_test_t {
protected:
    // A line 100 x 20 and a second one under it; the first takes the keys.
    inputline_u* open_line(const std::string& attrs = "", const char* type = "ui::inputline")
    {
        if (!open({{"i", type, "", attrs + at(LINE, 0, 100, 40, 20)},
                   {"j", "ui::inputline", "", at(OTHER, 0, 100, 15, 0)}}))
            return nullptr;
        window->focus(view(LINE));
        frame();
        return get<inputline_u>(LINE);
    }
    static ui::event_t key_event(const press_t& p, bool down)
    {
        ui::event_t e = key(p.code, down);
        e.key.character = uint8_t(p.character);
        e.key.modifiers = p.modifiers;
        return e;
    }
    void press(const press_t& p)
    {
        send(key_event(p, true));
        send(key_event(p, false));
    }
    int count_of(int code) const
    {
        int n = 0;
        for (const act_t& a : g_actions)
            n += a.code == code;
        return n;
    }
};

TEST_F(inputline_test_t, edits_by_key_ask_for_approval_and_report_the_new_text)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    ASSERT_EQ(window->input_view(), line);
    EXPECT_EQ(line->view_flags & 0xF, 0xF);

    const press_t backspace = {0x0E, 8, 0}, del = {0xD3, 0, 0}, pad_del = {0x53, '.', 0}, insert = {0xD2, 0, 0};
    const press_t home = {0xC7, 0, 0}, end = {0xCF, 0, 0}, left = {0xCB, 0, 0}, right = {0xCD, 0, 0};
    const press_t word_left = {0xCB, 0, LCTRL}, word_right = {0xCD, 0, RCTRL}, alt_tab = {0x0F, '\t', LALT};
    struct case_t {
        const char* name;
        const char* text;
        uint32_t cursor;
        uint32_t limit;
        bool reject;
        std::vector<press_t> keys;
        const char* result;
        uint32_t result_cursor;
        int checks, edits;
    } cases[] = {
        {"typing inserts at the cursor", "ac", 1, 0, false, {typed('b')}, "abc", 2, 1, 1},
        {"a ninth key with limit 8", "", 0, 8, false,
         {typed('1'), typed('2'), typed('3'), typed('4'), typed('5'), typed('6'), typed('7'), typed('8'), typed('9')},
         "12345678", 8, 8, 8},
        {"a rejected edit", "ab", 2, 0, true, {typed('c'), backspace}, "ab", 2, 2, 0},
        {"backspace at 0", "ab", 0, 0, false, {backspace}, "ab", 0, 0, 0},
        {"backspace", "abc", 2, 0, false, {backspace}, "ac", 1, 1, 1},
        {"delete at the end", "ab", 2, 0, false, {del}, "ab", 2, 0, 0},
        {"delete", "abc", 1, 0, false, {del, pad_del}, "a", 1, 2, 2},
        {"overwrite", "abc", 1, 0, false, {insert, typed('X')}, "aXc", 2, 1, 1},
        {"overwrite past the end appends", "ab", 2, 0, false, {insert, typed('c')}, "abc", 3, 1, 1},
        {"overwrite at the limit", "abcd", 4, 4, false, {insert, typed('e')}, "abcd", 4, 0, 0},
        {"a rejected overwrite", "abc", 0, 0, true, {insert, typed('X')}, "abc", 0, 1, 0},
        {"ctrl+left to the end of the first word", "ab cd", 4, 0, false, {word_left}, "ab cd", 2, 0, 0},
        {"ctrl+right to the end of the first word", "ab cd", 0, 0, false, {word_right}, "ab cd", 2, 0, 0},
        {"home, end and single steps", "abc", 1, 0, false, {end, right, home, left, right}, "abc", 1, 0, 0},
        {"alt+tab", "ab", 2, 0, false, {alt_tab}, "ab", 2, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        line->limit = c.limit;
        line->insert_mode = true;
        line->set_text(string(c.text), false);
        line->set_cursor(c.cursor, false);
        g_reject_edits = c.reject;
        g_actions.clear();
        for (const press_t& p : c.keys)
            press(p);
        EXPECT_EQ(std::string(line->text.c_str()), c.result);
        EXPECT_EQ(line->cursor_index, c.result_cursor);
        EXPECT_EQ(count_of(3), c.checks);
        EXPECT_EQ(count_of(4), c.edits);
        EXPECT_EQ(count_of(2), 0);
    }
}

TEST_F(inputline_test_t, enter_submits_without_typing_and_the_edit_actions_carry_the_texts)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    line->set_text(string("ab"), false);
    line->set_cursor(0, true);
    press(typed('c'));
    std::vector<act_t> edits;
    for (const act_t& a : g_actions)
        if (a.code == 3 || a.code == 4)
            edits.push_back(a);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].text, "abc");
    EXPECT_EQ(edits[1].text, "abc");
    g_actions.clear();
    press({KEY_ENTER, '\r', 0});
    EXPECT_EQ(std::string(line->text.c_str()), "abc");
    EXPECT_EQ(count_of(2), 1);
    EXPECT_EQ(count_of(3), 0);
}

TEST_F(inputline_test_t, a_held_key_repeats_after_three_quarters_of_a_second_then_every_twentieth_for_the_input_target_only)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    send(key_event(typed('x'), true));
    for (int i = 0; i < 14; ++i)
        frame(0.05f);
    EXPECT_EQ(std::string(line->text.c_str()), "x");
    frame(0.05f);
    EXPECT_EQ(std::string(line->text.c_str()), "xx");
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(std::string(line->text.c_str()), "xxxx");
    send(key_event(typed('x'), false));
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(std::string(line->text.c_str()), "xxxx");

    // The other line takes the keys: the held key of the first one stops.
    line->clear_text();
    send(key_event(typed('y'), true));
    window->focus(view(OTHER));
    ASSERT_EQ(window->input_view(), view(OTHER));
    for (int i = 0; i < 20; ++i)
        frame(0.05f);
    EXPECT_EQ(std::string(line->text.c_str()), "y");
    EXPECT_FALSE(line->key_held);
}

TEST_F(inputline_test_t, the_cursor_blinks_in_insert_mode_and_stays_in_overwrite_mode)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    line->blink_clock = 0;
    const bool shown = line->cursor_shown;
    for (int i = 0; i < 6; ++i)
        frame(0.05f);
    EXPECT_EQ(line->cursor_shown, shown);
    frame(0.05f);
    EXPECT_NE(line->cursor_shown, shown);
    for (int i = 0; i < 7; ++i)
        frame(0.05f);
    EXPECT_EQ(line->cursor_shown, shown);
    line->insert_mode = false;
    for (int i = 0; i < 10; ++i) {
        frame(0.05f);
        EXPECT_TRUE(line->cursor_shown);
    }
    line->activate(false);
    frame(0.05f);
    EXPECT_FALSE(line->cursor_shown);
}

TEST_F(inputline_test_t, a_text_wider_than_the_line_is_cut_to_the_longest_prefix_that_fits)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    // The test font advances 10 units a character over a line 100 wide.
    line->set_text(string("abcdefghijklmnop"), false);
    line->set_cursor(0, true);
    frame();
    EXPECT_EQ(std::string(line->text.c_str()), "abcdefghij");
    EXPECT_EQ(line->cursor_index, 10u);
    EXPECT_TRUE(line->look_cached[inputline_u::LOOK_TEXT]);
    EXPECT_EQ(line->looks[inputline_u::LOOK_TEXT].get_count(), 10);

    // What fits stays whole, markup and escape characters included: they show as typed.
    line->set_text(string("<b>\\y"), false);
    frame();
    EXPECT_EQ(std::string(line->text.c_str()), "<b>\\y");
    EXPECT_EQ(line->looks[inputline_u::LOOK_TEXT].get_count(), 5);
}

TEST_F(inputline_test_t, a_paste_replaces_the_text_with_printable_characters_and_reports_no_edit)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    struct case_t {
        const char* name;
        std::string utf8;
        uint32_t limit;
        std::string result;
    } cases[] = {
        {"a tab", "a\tb", 0, "a b"},
        {"two bytes", "x\xc3\xa9" "y", 0, "x y"},
        {"three bytes", "\xe2\x82\xac" "1", 0, " 1"},
        {"four bytes", "\xf0\x9f\x98\x80", 0, " "},
        {"a byte that begins nothing", "a\xff" "b", 0, "a b"},
        {"punctuation kept", "a-b.c!", 0, "a-b.c!"},
        {"3000 characters", std::string(3000, 'a'), 0, std::string(2047, 'a')},
        {"the limit", "abcdefghijkl", 8, "abcdefgh"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        line->limit = c.limit;
        line->set_text(string("old"), false);
        line->set_cursor(0, true);
        g_actions.clear();
        std::vector<uint32_t> code_points(c.utf8.size() + 1);
        const size_t n = plat::clipboard_decode_utf8(c.utf8.c_str(), code_points.data(), code_points.size());
        line->paste(code_points.data(), n);
        EXPECT_EQ(std::string(line->text.c_str()), c.result);
        EXPECT_EQ(line->cursor_index, 0u);
        EXPECT_TRUE(g_actions.empty());
    }
    // Without a video system the clipboard is out of reach: Ctrl+V changes nothing.
    line->limit = 0;
    line->set_text(string("kept"), false);
    press({0x2F, 'v', LCTRL});
    EXPECT_EQ(std::string(line->text.c_str()), "kept");
    EXPECT_FALSE(plat::clipboard_set_text("x"));
}

TEST_F(inputline_test_t, a_press_puts_the_cursor_at_the_character_edge_nearest_to_it)
{
    inputline_u* line = open_line();
    ASSERT_NE(line, nullptr) << messages.all();
    line->set_text(string("abcdef"), false);
    frame();
    // The glyphs are 10 wide from 0: a press on the left half of "d" puts the cursor before
    // it, on its right half after it; a press past the last character puts it at the end.
    struct case_t {
        float x;
        uint32_t cursor;
    } cases[] = {{34, 3}, {36, 4}, {1, 0}, {59, 6}, {95, 6}, {54, 5}};
    for (const case_t& c : cases) {
        send(mouse(c.x, 32));
        send(mouse(c.x, 32, 1, true));
        send(mouse(c.x, 32, 1, false));
        EXPECT_EQ(line->cursor_index, c.cursor) << c.x;
    }
}

TEST_F(inputline_test_t, a_templated_line_takes_style_cursor_limit_and_input_keeping_from_its_template)
{
    ASSERT_TRUE(open({{"i", "ui::inputline_common", "", " look_template: inp.short\n" + at(LINE, 0, 100, 40, 20)},
                      {"j", "ui::inputline_common", "", " look_template: inp.free\n limit: 3\n" + at(OTHER, 0, 100, 15, 0)},
                      {"k", "ui::inputline_common", "", at(3, 0, 100, 80, 60)}}))
        << messages.all();
    auto* line = get<inputline_u>(LINE);
    EXPECT_EQ(line->style, string("[%s]"));
    EXPECT_EQ(line->cursor, string("|"));
    EXPECT_EQ(line->limit, 4u);
    EXPECT_FALSE(line->keep_input);
    EXPECT_EQ(line->view_flags & ui::VF_KEEP_INPUT, 0);
    EXPECT_FLOAT_EQ(line->coords_r, 200);  // the template's width
    line->set_text(string("abcdef"), false);
    EXPECT_EQ(std::string(line->text.c_str()), "abcd");
    frame();
    // The style's brackets around the text.
    EXPECT_EQ(line->looks[inputline_u::LOOK_TEXT].get_count(), 6);
    // The bracket before the text is not a character of it: a press on "b" puts the cursor
    // before "b", a press on the bracket at the start.
    for (auto [x, cursor] : {std::pair{24.0f, 1u}, std::pair{4.0f, 0u}}) {
        send(mouse(x, 32));
        send(mouse(x, 32, 1, true));
        send(mouse(x, 32, 1, false));
        EXPECT_EQ(line->cursor_index, cursor) << x;
    }

    auto* free = get<inputline_u>(OTHER);  // a limit of nil in the template keeps the line's own
    EXPECT_EQ(free->limit, 3u);
    EXPECT_EQ(free->style, string("%s"));
    auto* bare = get<inputline_u>(3);  // no template
    EXPECT_EQ(bare->style, string("%s"));
    EXPECT_EQ(bare->cursor, string("_"));
    EXPECT_EQ(bare->limit, 0u);
    EXPECT_TRUE(bare->view_flags & ui::VF_KEEP_INPUT);
}

TEST_F(inputline_test_t, text_a_player_or_a_map_writes_shows_as_written_inside_marked_up_text)
{
    ASSERT_TRUE(open({{"i", "ui::inputline", "", at(LINE, 0, 1000, 40, 20)}})) << messages.all();
    auto* line = get<inputline_u>(LINE);
    // Labels are localised: a key written into one would be translated.
    lcl_api_request();
    lcl_set_callback(translate_key);
    zml_localized(true);
    const char* const texts[] = {
        "</VERBATIM>after",          // the end of verbatim text
        "< /verbatim x>",            // the same end tag written another way
        "<",                         // a tag begun and never ended
        "<color value=ff0000ff",     // a tag that the markup after it would end
        "a & b &amp; <b>c</b>",      // ampersands and an unknown tag
        "<color value=ff0000ff>red", // a colour tag
        "<br><img src=/ui/pic.mat>", // a line break and an image
        "<verbatim>x",               // verbatim text begun again
        "\\rred\\",                 // a colour escape, and a backslash at the end
        "@@ui_easy@@",               // a localisation key
        "a@@b",                      // a key never ended, which would swallow the rest
        "@@@",                       // at-signs in a row
        "",                          // nothing at all
    };
    zml_set_bounds(1024, 768, {0, 1024, 768, 0}, false);
    zml_render("<color value=ff00ff00>Z");
    zml_buffer_t reference(4096);
    zml_buffer_get(&reference, false);
    const uint32_t green = shown_in(&reference).colours.at(0);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        string_dyn_t<> escaped;
        ASSERT_TRUE(zml_escape(&escaped, string(text)));
        // Undone, the escape gives the text back byte for byte.
        string_dyn_t<> plain;
        ASSERT_TRUE(zml_unescape(&plain, escaped));
        EXPECT_STREQ(plain.c_str(), text);
        // Between a colour tag and a last glyph: every character of the text shows in the
        // colour before it, one glyph a character, and the glyph after it follows them.
        const std::string marked = std::string("<color value=ff00ff00>") + escaped.c_str() + "Z";
        zml_set_bounds(1024, 768, {0, 1024, 768, 0}, false);
        zml_render(marked.c_str());
        zml_buffer_t laid(4096);
        zml_buffer_get(&laid, false);
        const shown_t shown = shown_in(&laid);
        EXPECT_EQ(shown.text, std::string(text) + "Z") << marked;
        for (size_t i = 0; i < shown.colours.size(); ++i) {
            EXPECT_EQ(shown.colours[i], green) << i;
            EXPECT_FLOAT_EQ(shown.pens[i], 10.0f * float(i)) << i;
        }
        // Typed into an input line, the text stays whole and shows as typed.
        line->set_text(string(text), false);
        frame();
        EXPECT_EQ(std::string(line->text.c_str()), text);
        EXPECT_EQ(shown_in(&line->looks[inputline_u::LOOK_TEXT]).text, text);
    }
    zml_localized(false);
    lcl_set_callback(nullptr);
}

}  // namespace
