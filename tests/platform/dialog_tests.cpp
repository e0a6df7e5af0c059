// platform message box tests: the box's model without a display, no box without one, and a box answered on the display
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/dialog/message_box.h"

using namespace plat;

namespace {

TEST(message_box_model, buttons_default_and_closing_follow_the_kind_of_box)
{
    const struct {
        dialog_buttons_t buttons;
        int default_button;
        int count;
        dialog_answer_t first, last, default_answer, close_answer;
    } rows[] = {
        {dialog_buttons_t::ok, 0, 1, dialog_answer_t::ok, dialog_answer_t::ok, dialog_answer_t::ok, dialog_answer_t::ok},
        {dialog_buttons_t::ok_cancel, 0, 2, dialog_answer_t::ok, dialog_answer_t::cancel, dialog_answer_t::ok,
         dialog_answer_t::cancel},
        {dialog_buttons_t::yes_no, 1, 2, dialog_answer_t::yes, dialog_answer_t::no, dialog_answer_t::no,
         dialog_answer_t::no},
        {dialog_buttons_t::yes_no_cancel, 2, 3, dialog_answer_t::yes, dialog_answer_t::cancel, dialog_answer_t::cancel,
         dialog_answer_t::cancel},
        {dialog_buttons_t::retry_cancel, 5, 2, dialog_answer_t::retry, dialog_answer_t::cancel, dialog_answer_t::retry,
         dialog_answer_t::cancel},
    };
    for (const auto& row : rows) {
        message_box_t box;
        box.buttons = row.buttons;
        box.default_button = row.default_button;
        const message_box_model_t model = message_box_model(box);
        ASSERT_EQ(model.button_count, row.count);
        EXPECT_EQ(model.answers[0], row.first);
        EXPECT_EQ(model.answers[row.count - 1], row.last);
        EXPECT_EQ(model.default_answer, row.default_answer);
        EXPECT_EQ(model.close_answer, row.close_answer);
        for (int i = 0; i < row.count; ++i)
            EXPECT_NE(model.labels[i], nullptr);
    }
    message_box_t box;
    EXPECT_STREQ(message_box_model(box).icon_mark, "");
    box.icon = dialog_icon_t::error;
    EXPECT_STREQ(message_box_model(box).icon_mark, "X");
}

// In a child process of its own, since the display is looked for once per process.
TEST(message_box_show, without_a_display_nothing_is_shown_and_the_default_answers)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            message_box_t box;
            box.text = "text";
            box.buttons = dialog_buttons_t::yes_no;
            box.default_button = 1;
            dialog_answer_t answer = dialog_answer_t::none;
            const bool refused = message_box_show(box, &answer) == dialog_result_t::no_display;
            std::_Exit(refused && answer == dialog_answer_t::no && !dialog_display_available() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

dialog_answer_t pressed = dialog_answer_t::none;
bool press_result = false;
void press_pressed(void*)
{
    press_result = message_box_press(dialog_answer_t::retry) || message_box_press(pressed);
}

TEST(message_box_show, a_box_on_the_display_is_answered_by_the_button_pressed)
{
    if (!dialog_display_available())
        GTEST_SKIP() << "no display";
    message_box_t box;
    box.text = "The graphics could not be started. This line is long enough to be wrapped in the box.";
    box.caption = "Morva";
    box.icon = dialog_icon_t::error;
    box.buttons = dialog_buttons_t::yes_no_cancel;
    box.task_modal = true;
    pressed = dialog_answer_t::no;
    dialog_set_shown_hook(press_pressed, nullptr);
    dialog_answer_t answer = dialog_answer_t::none;
    EXPECT_EQ(message_box_show(box, &answer), dialog_result_t::answered);
    dialog_set_shown_hook(nullptr, nullptr);
    EXPECT_TRUE(press_result);
    EXPECT_EQ(answer, dialog_answer_t::no);
    EXPECT_FALSE(message_box_press(dialog_answer_t::ok)) << "no box is open any more";
}

}  // namespace
