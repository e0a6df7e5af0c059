// lists, drop lists and input lines on a display: scrolled by the wheel, clicked, opened and chosen, typed into and copied and pasted through the system clipboard, with input injected into the window and read by the input driver plug-in
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/slider.h"
#include "platform/shell/clipboard.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using namespace display_test;

namespace {

constexpr uint8_t KEY_1 = 0x02, KEY_A = 0x1E, KEY_B = 0x30, KEY_C = 0x2E, KEY_V = 0x2F, KEY_SPACE = 0x39;
constexpr uint8_t KEY_LSHIFT = 0x2A, KEY_LCTRL = 0x1D;

// Ten item colours (0xAABBGGRR in the zml, red green blue on the screen).
struct colour_t {
    const char* word;
    rgb_t rgb;
};
const colour_t colours[] = {
    {"ff0000ff", {255, 0, 0}},   {"ff00ff00", {0, 255, 0}},     {"ffff0000", {0, 0, 255}},
    {"ff00ffff", {255, 255, 0}}, {"ffff00ff", {255, 0, 255}},   {"ffffff00", {0, 255, 255}},
    {"ff0080ff", {255, 128, 0}}, {"ff808080", {128, 128, 128}}, {"ff800080", {128, 0, 128}},
    {"ff008000", {0, 128, 0}},
};
const rgb_t WHITE = {255, 255, 255}, GREY = {64, 64, 64}, CURSOR = {0, 255, 0};

class list_input_display_test_t : public display_fixture_t {
protected:
    ui::window_u* open_lists() { return open_window("/ui/lists.vkt", 500, 685); }
    void fill(ui::list_u* list, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            ui::list_item_t item;
            item.zml.printf("<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=%s>", colours[i].word);
            item.data = i;
            list->add_item(item, ~0u);
        }
    }
    // A press and release of the primary button where the pointer is.
    void click()
    {
        button(true);
        frame();
        button(false);
        frame();
        frame();
    }
    // A key pressed and released, a frame each.
    void stroke(uint8_t code, const char* typed = nullptr)
    {
        key(code, true, typed);
        frame();
        key(code, false);
        frame();
    }
    void with_ctrl(uint8_t code, const char* typed)
    {
        key(KEY_LCTRL, true);
        frame();
        stroke(code, typed);
        key(KEY_LCTRL, false);
        frame();
    }
    // Pixels of the input line's rectangle that are nearly white: its glyphs.
    int glyph_pixels() const
    {
        int n = 0;
        for (int y = 270; y < 300; ++y)
            for (int x = 40; x < 440; ++x) {
                const rgb_t c = at(x, y);
                n += c.r > 160 && c.g > 160 && c.b > 160;
            }
        return n;
    }
};

TEST_F(list_input_display_test_t, four_wheel_steps_bring_the_fifth_item_up_and_a_click_shows_the_pressed_look_and_selects)
{
    ASSERT_TRUE(open_lists()) << m_messages.all();
    auto* list = static_cast<ui::list_u*>(shown->get(10, false));
    ASSERT_NE(list, nullptr);
    fill(list, 10);
    frame();
    frame();
    EXPECT_EQ(list->rows, 4u);
    EXPECT_TRUE(near(at(140, 684), colours[0].rgb)) << text(at(140, 684));
    EXPECT_TRUE(near(at(140, 588), colours[3].rgb)) << text(at(140, 588));

    move_to(140, 684);
    frame();
    for (int i = 0; i < 4; ++i) {
        wheel(-1);
        frame();
    }
    frame();
    EXPECT_EQ(list->top, 4) << m_messages.all();
    EXPECT_EQ(list->slider->get_value(), 4);
    EXPECT_TRUE(near(at(140, 684), colours[4].rgb)) << text(at(140, 684));
    EXPECT_TRUE(near(at(140, 588), colours[7].rgb)) << text(at(140, 588));

    // The second cell now shows item 5: a click selects it and shows its pressed look.
    move_to(140, 652);
    frame();
    move_to(141, 652);
    frame();
    click();
    EXPECT_EQ(list->selected, 5);
    EXPECT_TRUE(near(at(140, 652), WHITE)) << text(at(140, 652));
    EXPECT_TRUE(near(at(140, 684), colours[4].rgb)) << text(at(140, 684));
    ASSERT_EQ(actions_of(10, 22).size(), 1u);
    EXPECT_EQ(actions_of(10, 22)[0].extra, 5);
}

TEST_F(list_input_display_test_t, a_drop_list_opens_on_a_click_and_closes_on_a_choice)
{
    ASSERT_TRUE(open_lists()) << m_messages.all();
    auto* drop = static_cast<ui::droplist_u*>(shown->get(20, false));
    ASSERT_NE(drop, nullptr);
    ASSERT_NE(drop->inner_list.get(), nullptr);
    fill(drop->inner_list.get(), 3);
    frame();
    EXPECT_TRUE(near(at(500, 685), GREY)) << text(at(500, 685));
    EXPECT_TRUE(near(at(500, 655), BACKGROUND)) << text(at(500, 655));

    move_to(500, 685);
    frame();
    move_to(501, 685);
    frame();
    click();
    ASSERT_TRUE(drop->open);
    EXPECT_TRUE(near(at(500, 655), colours[0].rgb)) << text(at(500, 655));
    EXPECT_TRUE(near(at(500, 590), colours[2].rgb)) << text(at(500, 590));

    // The second item, in the cell from 638 down to 606.
    move_to(500, 622);
    frame();
    move_to(501, 622);
    frame();
    click();
    EXPECT_FALSE(drop->open);
    EXPECT_TRUE(near(at(500, 655), BACKGROUND)) << text(at(500, 655));
    EXPECT_TRUE(near(at(500, 685), colours[1].rgb)) << "the choice on the button " << text(at(500, 685));
    ASSERT_EQ(actions_of(20, 22).size(), 1u);
    EXPECT_EQ(actions_of(20, 22)[0].extra, 1);
}

TEST_F(list_input_display_test_t, typed_keys_show_their_glyphs_with_a_blinking_cursor_and_the_clipboard_copies_and_pastes)
{
    ASSERT_TRUE(open_lists()) << m_messages.all();
    auto* line = static_cast<ui::inputline_u*>(shown->get(30, false));
    ASSERT_NE(line, nullptr);
    move_to(100, 285);
    frame();
    move_to(101, 285);
    frame();
    ASSERT_EQ(shown->focus_view(), line);
    EXPECT_EQ(glyph_pixels(), 0);

    key(KEY_LSHIFT, true);
    frame();
    stroke(KEY_A, "A");
    key(KEY_LSHIFT, false);
    frame();
    stroke(KEY_B, "b");
    stroke(KEY_SPACE, " ");
    stroke(KEY_1, "1");
    frame();
    EXPECT_EQ(std::string(line->text.c_str()), "Ab 1") << m_messages.all();
    EXPECT_GT(glyph_pixels(), 20);

    // The cursor, a green block after the text, comes and goes.
    bool seen_on = false, seen_off = false;
    for (int i = 0; i < 150 && !(seen_on && seen_off); ++i) {
        frame();
        const int green = count_near(40, 440, 300, 270, CURSOR, 8);
        seen_on |= green > 0;
        seen_off |= green == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen_on);
    EXPECT_TRUE(seen_off);

    // Ctrl+C: the text on the clipboard.
    with_ctrl(KEY_C, "c");
    uint32_t got[16] = {};
    ASSERT_TRUE(plat::clipboard_has_text());
    ASSERT_EQ(plat::clipboard_get_text(got, 16), 4u);
    EXPECT_EQ(std::u32string(got, got + 4), U"Ab 1");
    // Bytes from 0x80 leave as their Latin-1 characters.
    line->set_text(string("caf\xe9"), false);
    with_ctrl(KEY_C, "c");
    ASSERT_EQ(plat::clipboard_get_text(got, 16), 4u);
    EXPECT_EQ(std::u32string(got, got + 4), U"caf\u00e9");

    // Ctrl+V: a text set on the clipboard replaces the line's.
    ASSERT_TRUE(plat::clipboard_set_text("x\ty"));
    with_ctrl(KEY_V, "v");
    EXPECT_EQ(std::string(line->text.c_str()), "x y");
    EXPECT_EQ(line->cursor_index, 0u);
}

}  // namespace
