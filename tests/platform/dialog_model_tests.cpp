// platform dialog model tests: control rules, scripted runs and the pointer held free, without a display
#include <gtest/gtest.h>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_image.h"
#include "platform/dialog/dialog_script.h"
#include "platform/window/window_mouse.h"
#include "tests/platform/dialog_test_templates.h"

using namespace plat;
using namespace dialog_test;

namespace {

TEST(dialog_model, programmatic_changes_touch_one_control_and_user_radios_clear_their_group)
{
    dialog_model_t model(every_kind);
    EXPECT_STREQ(model.text(ID_TEXT), "A label");
    // 4242 belongs to no control of the template: a text lookup gives null and a change gives
    // false.
    EXPECT_EQ(model.text(4242), nullptr);
    EXPECT_FALSE(model.enable(4242, false));

    // Radios A and B share group 1 and C is alone in group 2. set_checked leaves the group alone,
    // so A and B can both be on until a user click applies the group rule.
    model.set_checked(ID_RADIO_A, true);
    model.set_checked(ID_RADIO_B, true);
    EXPECT_TRUE(model.checked(ID_RADIO_A)) << "a programmatic check touches that radio only";
    model.set_checked(ID_RADIO_C, true);
    EXPECT_TRUE(model.user_click(ID_RADIO_A));
    EXPECT_TRUE(model.checked(ID_RADIO_A));
    EXPECT_FALSE(model.checked(ID_RADIO_B)) << "a click clears its group";
    EXPECT_TRUE(model.checked(ID_RADIO_C)) << "another group stays";

    EXPECT_TRUE(model.user_click(ID_CHECK));
    EXPECT_TRUE(model.checked(ID_CHECK));
    model.enable(ID_CHECK, false);
    EXPECT_FALSE(model.user_click(ID_CHECK)) << "a disabled control takes no click";
    EXPECT_FALSE(model.user_type(ID_TEXT, "x")) << "only edit fields are typed into";
}

TEST(dialog_model, items_select_by_index_and_by_datum)
{
    dialog_model_t model(every_kind);
    uint32_t datum = 77;
    EXPECT_FALSE(model.select_datum(ID_COMBO, 5)) << "empty list";
    EXPECT_FALSE(model.selected_datum(ID_COMBO, &datum));
    // The last argument is the item's datum, separate from its index: index 0 carries 10 and index
    // 1 carries 20.
    model.add_item(ID_COMBO, "road/asphalt.mat", 10);
    model.add_item(ID_COMBO, "b", 20);
    EXPECT_EQ(model.selection(ID_COMBO), -1);
    EXPECT_TRUE(model.select_datum(ID_COMBO, 20));
    EXPECT_TRUE(model.selected_datum(ID_COMBO, &datum));
    EXPECT_EQ(datum, 20u);
    // With two items, index 2 is the first one past the end.
    EXPECT_FALSE(model.select(ID_COMBO, 2));
    EXPECT_FALSE(model.select_datum(ID_COMBO, 30));
    EXPECT_EQ(model.selection(ID_COMBO), 1) << "a failed selection keeps the old one";
    model.clear_items(ID_COMBO);
    EXPECT_EQ(model.selection(ID_COMBO), -1);
    // Position 20 with an end of 13 is accepted and held at 13, not refused.
    EXPECT_TRUE(model.set_progress(ID_PROGRESS, 20, 13));
    EXPECT_EQ(model.find(ID_PROGRESS)->progress, 13);
}

// Records what the handler receives; the value shown is written back only by a user.
class recorder_t : public dialog_handler_t {
public:
    std::vector<std::pair<int, int>> got;
    std::vector<std::vector<int>> scrolls;  // id, code, position
    int inits = 0;
    void on_init(dialog_t& dialog) override
    {
        // The lists are filled here because a script's pick steps run after on_init and refer to
        // these items by index. The scroll bar starts at 5 in the range 0 to 20, which the scroll
        // test counts on.
        ++inits;
        dialog.model.set_text(ID_EDIT, "1.23900");
        dialog.model.add_item(ID_COMBO, "a", 1);
        dialog.model.add_item(ID_COMBO, "b", 2);
        dialog.model.add_item(ID_LIST, "x", 3);
        dialog.model.set_scroll(ID_SCROLL, 5, 0, 20);
    }
    void on_scroll(dialog_t& dialog, int id, int code, int position) override
    {
        // The position is also read back from the model as a fourth entry, which shows that the
        // bar had already moved when the handler was called.
        scrolls.push_back({id, code, position, dialog.model.scroll_position(id)});
    }
    void on_command(dialog_t& dialog, int id, int notification) override
    {
        got.push_back({id, notification});
        // Other commands are recorded and leave the dialog open. The value given to dialog_end
        // becomes the result of dialog_run_modal.
        if (id == DIALOG_ID_OK || id == DIALOG_ID_CANCEL)
            dialog_end(dialog, id == DIALOG_ID_OK ? 1 : 0);
    }
};

TEST(dialog_script, steps_give_their_notifications_and_running_out_gives_cancel)
{
    dialog_script_t script;
    script.steps = {{dialog_step_kind_t::type, ID_EDIT, "2.5", 0},
                    {dialog_step_kind_t::pick, ID_COMBO, "", 1},
                    {dialog_step_kind_t::pick, ID_LIST, "", 0},
                    {dialog_step_kind_t::click, ID_BUTTON, "", 0}};
    // While a script is set, its steps take the place of the user. It is held by pointer to a
    // local, so each test sets it back to null before the script goes out of scope.
    dialog_set_script(&script);
    recorder_t handler;
    EXPECT_EQ(dialog_run_modal(every_kind, &handler), 0);
    // A combo pick gives two notifications, 1 and then 9, but a list pick gives one. No {2, 0}
    // follows: running out of steps returns 0 without sending a cancel command to the handler.
    const std::vector<std::pair<int, int>> expected = {
        {ID_EDIT, 0x300}, {ID_COMBO, 1}, {ID_COMBO, 9}, {ID_LIST, 1}, {ID_BUTTON, 0}};
    EXPECT_EQ(handler.got, expected);
    EXPECT_EQ(handler.inits, 1);

    // Unlike running out, closing does reach the handler, as command 2, whose dialog_end call ends
    // the run before the click is taken.
    script.steps = {{dialog_step_kind_t::close, 0, "", 0}, {dialog_step_kind_t::click, ID_BUTTON, "", 0}};
    handler.got.clear();
    EXPECT_EQ(dialog_run_modal(every_kind, &handler), 0);
    EXPECT_EQ(handler.got, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(script.steps.size(), 1u) << "steps after the end stay for the next dialog";

    script.steps = {{dialog_step_kind_t::click, 1, "", 0}};
    EXPECT_EQ(dialog_run_modal(every_kind, &handler), 1);
    // The script logs each dialog with its template id, and the log runs on over all three
    // dialogs.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 7001", "modal 7001", "modal 7001"}));
    dialog_set_script(nullptr);
}

TEST(dialog_model, a_scroll_bar_keeps_its_position_in_its_range_and_a_user_move_reaches_on_scroll)
{
    dialog_model_t model(every_kind);
    // The arguments are position, start and end, so 50 is held at 20; a refused call below leaves
    // that 20 in place.
    EXPECT_TRUE(model.set_scroll(ID_SCROLL, 50, -10, 20));
    EXPECT_EQ(model.scroll_position(ID_SCROLL), 20);
    EXPECT_FALSE(model.set_scroll(ID_SCROLL, 0, 10, 0)) << "an end before the start";
    EXPECT_FALSE(model.set_scroll(ID_EDIT, 0, 0, 10)) << "only scroll bars scroll";
    EXPECT_EQ(model.scroll_position(ID_SCROLL), 20);

    // The moves a user makes, each kept in the range: the handler hears the position the
    // bar then holds; a disabled bar moves no more.
    dialog_script_t script;
    // From the range 0 to 20 set in on_init, 12 stays 12, 99 becomes 20 and -3 becomes 0. The step
    // on the edit field moves nothing and gives no call.
    script.steps = {{dialog_step_kind_t::scroll, ID_SCROLL, "", 12},
                    {dialog_step_kind_t::scroll, ID_SCROLL, "", 99},
                    {dialog_step_kind_t::scroll, ID_SCROLL, "", -3},
                    {dialog_step_kind_t::scroll, ID_EDIT, "", 1}};
    dialog_set_script(&script);
    recorder_t handler;
    EXPECT_EQ(dialog_run_modal(every_kind, &handler), 0);
    const std::vector<std::vector<int>> expected = {{ID_SCROLL, DIALOG_SCROLL_POSITION, 12, 12},
                                                    {ID_SCROLL, DIALOG_SCROLL_POSITION, 20, 20},
                                                    {ID_SCROLL, DIALOG_SCROLL_POSITION, 0, 0}};
    EXPECT_EQ(handler.scrolls, expected);
    // Scrolling goes to on_scroll alone and is not reported as a command as well.
    EXPECT_TRUE(handler.got.empty());
    dialog_set_script(nullptr);
    dialog_model_t off(every_kind);
    off.enable(ID_SCROLL, false);
    EXPECT_FALSE(off.user_scroll(ID_SCROLL, 3));
}

TEST(dialog_script, questions_and_requests_take_queued_answers_then_refuse)
{
    dialog_script_t script;
    script.answers = {dialog_answer_t::yes};
    // The empty path plays a user who cancels; the third request then finds the list used up. Both
    // must refuse and leave `path` as it was.
    script.files = {"/tmp/a.mbd", ""};
    script.colours = {0x102030, 0xff000000u};
    dialog_set_script(&script);
    message_box_t box;
    box.text = "Save?";
    box.buttons = dialog_buttons_t::yes_no;
    dialog_answer_t answer = dialog_answer_t::none;
    EXPECT_TRUE(dialog_ask(box, &answer));
    EXPECT_EQ(answer, dialog_answer_t::yes);
    // The call still returns true with the queue empty; for a yes/no box the answer is then no.
    EXPECT_TRUE(dialog_ask(box, &answer));
    EXPECT_EQ(answer, dialog_answer_t::no) << "no answer left";

    std::string path = "kept";
    dialog_file_request_t request;
    EXPECT_TRUE(dialog_choose_file(request, &path));
    EXPECT_EQ(path, "/tmp/a.mbd");
    path = "kept";
    EXPECT_FALSE(dialog_choose_file(request, &path));
    EXPECT_FALSE(dialog_choose_file(request, &path));
    EXPECT_EQ(path, "kept");

    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_TRUE(dialog_choose_colour("c", rgb));
    // The queued number holds red in its high byte: 0x102030 gives 0x10, 0x20 and 0x30.
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_FALSE(dialog_choose_colour("c", rgb));
    EXPECT_EQ(rgb[1], 0x20) << "a cancelled colour leaves the start colour";
    // Two questions, three files and two colours: refused requests are logged too.
    EXPECT_EQ(script.calls.size(), 7u);
    dialog_set_script(nullptr);
}

TEST(dialog_pointer, two_questions_in_a_row_leave_the_cursor_and_relative_mode_as_they_were)
{
    // Read instead of assumed, since other tests in the same process may have left either state.
    const bool visible = cursor_visible();
    const bool relative = mouse_is_relative();
    dialog_script_t script;
    dialog_set_script(&script);
    message_box_t box;
    recorder_t handler;
    // The script is empty, so both the dialog and the question end at once. A hold that one of
    // them failed to give back would show in the count straight after.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dialog_run_modal(every_kind, &handler), 0);
        dialog_ask(box, nullptr);
        EXPECT_EQ(dialog_pointer_holds(), 0);
    }
    dialog_set_script(nullptr);
    // Holds are counted, so nested dialogs can each take one; the pointer is restored when the
    // count returns to 0.
    dialog_pointer_hold();
    dialog_pointer_hold();
    EXPECT_EQ(dialog_pointer_holds(), 2);
    dialog_pointer_release();
    dialog_pointer_release();
    dialog_pointer_release();
    EXPECT_EQ(dialog_pointer_holds(), 0) << "an extra release does not go below zero";
    EXPECT_EQ(cursor_visible(), visible);
    EXPECT_EQ(mouse_is_relative(), relative);
}

TEST(dialog_image, bilinear_scaling_keeps_corners_and_blends_between)
{
    dialog_image_t image;
    image.width = 2;
    image.height = 1;
    image.rgb = {0, 0, 0, 200, 100, 50};
    const dialog_image_t scaled = dialog_image_scale(image, 4, 2);
    // Checked first because the lines below index into the pixels: 4 by 2 pixels of 3 bytes.
    ASSERT_EQ(scaled.rgb.size(), 4u * 2 * 3);
    EXPECT_EQ(scaled.rgb[0], 0);
    EXPECT_EQ(scaled.rgb[3 * 3], 200);
    // Pixel centres are mapped: column 1 lies at (1 + 0.5) * 2 / 4 - 0.5 = 0.25 between the two
    // source pixels, and a quarter of 200 is 50. Column 3 would lie at 1.25 and is held at the
    // last pixel.
    EXPECT_EQ(scaled.rgb[1 * 3], 50) << "a quarter of the way";
    // Row 1, column 2, green: the place is 2.5 * 0.5 - 0.5 = 0.75, and 0.75 * 100 = 75.
    EXPECT_EQ(scaled.rgb[(4 + 2) * 3 + 1], 75) << "second row, three quarters";
    EXPECT_TRUE(dialog_image_scale(image, 0, 5).rgb.empty());
    dialog_image_t kept = image;
    EXPECT_FALSE(dialog_image_load_png("/nonexistent.png", &kept));
    EXPECT_EQ(kept.width, 2);
}

}  // namespace
