// platform message box tests: the box's model without a display, no box without one, and a box answered on the display
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_image.h"
#include "platform/dialog/dialog_script.h"
#include "platform/dialog/message_box.h"
#include "platform/shell/shell_folders.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_mouse.h"
#include "tests/platform/dialog_test_templates.h"

using namespace plat;

namespace {

TEST(message_box_model, buttons_default_and_closing_follow_the_kind_of_box)
{
    // default_button counts from 0. In the last row 5 is out of range for two buttons, so the
    // first one, retry, becomes the default. Closing answers cancel where the box has it, no for
    // yes/no, and ok for a lone OK button.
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
        // Fatal on a mismatch, because the count is used as an index into the answers below.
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
    // DISPLAY is removed in the child alone, so the tests after this one still see it. The child
    // reports through its exit code: 0 needs the refusal, the default answer (button 1, no) and
    // the missing display all together.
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

// The test and its hook share these two: the test sets the button to press, and the hook stores
// whether the press was taken.
dialog_answer_t pressed = dialog_answer_t::none;
bool press_result = false;
void press_pressed(void*)
{
    // The box shown has no retry button, so the first press must fail and let the second one
    // answer. Were it accepted, the final answer would not be no.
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
    // The hook must be in place first, because message_box_show returns only once the box is
    // answered.
    dialog_set_shown_hook(press_pressed, nullptr);
    dialog_answer_t answer = dialog_answer_t::none;
    EXPECT_EQ(message_box_show(box, &answer), dialog_result_t::answered);
    // Removed at once, or the next dialog shown would be pressed as well.
    dialog_set_shown_hook(nullptr, nullptr);
    EXPECT_TRUE(press_result);
    EXPECT_EQ(answer, dialog_answer_t::no);
    EXPECT_FALSE(message_box_press(dialog_answer_t::ok)) << "no box is open any more";
}

// Records notifications; ids 1 and 2 end the dialog with 1 and 0.
class display_recorder_t : public dialog_handler_t {
public:
    std::vector<std::pair<int, int>> got;
    std::vector<std::vector<int>> scrolls;  // id, code, position
    void on_init(dialog_t& dialog) override
    {
        // Gives the bar a range before the hook moves it to 7.
        dialog.model.set_scroll(dialog_test::ID_SCROLL, 0, 0, 20);
        dialog.model.add_item(dialog_test::ID_COMBO, "grass", 1);
        // The order counts: the hook picks index 1, the item with a slash in its name, and reads
        // its text back.
        dialog.model.add_item(dialog_test::ID_COMBO, "road/asphalt.mat", 2);
        dialog.model.add_item(dialog_test::ID_COMBO, "a&b_c", 3);
        dialog.model.add_item(dialog_test::ID_LIST, "one", 4);
    }
    void on_command(dialog_t& dialog, int id, int notification) override
    {
        got.push_back({id, notification});
        if (id == DIALOG_ID_OK || id == DIALOG_ID_CANCEL)
            dialog_end(dialog, id == DIALOG_ID_OK ? 1 : 0);
    }
    void on_scroll(dialog_t&, int id, int code, int position) override { scrolls.push_back({id, code, position}); }
};

// What the hook does once the dialog is on screen.
enum class ending_t { escape, close_box, enter };
// Carries the wanted ending into the hook and the results of its calls back out to the test.
struct drive_t {
    ending_t ending;
    bool typed = false, picked = false, scrolled = false;
    std::string item;
};

// Runs while dialog_run_modal waits. The order of the calls fixes the order of the notifications
// that the test expects, and the ending comes last because it closes the widgets the other calls
// need.
void drive(void* user)
{
    drive_t* drive = static_cast<drive_t*>(user);
    drive->typed = dialog_widget_type(dialog_test::ID_EDIT, "12.5");
    drive->picked = dialog_widget_pick(dialog_test::ID_COMBO, 1);
    drive->item = dialog_widget_item(dialog_test::ID_COMBO, 1);
    drive->scrolled = dialog_widget_scroll(dialog_test::ID_SCROLL, 7);
    switch (drive->ending) {
    case ending_t::escape: dialog_widget_key_escape(); break;
    case ending_t::close_box: dialog_widget_close_box(); break;
    case ending_t::enter: dialog_widget_key_enter(); break;
    }
}

TEST(dialog_display, widgets_notify_and_escape_close_box_and_enter_end_the_dialog)
{
    if (!dialog_display_available())
        GTEST_SKIP() << "no display";
    // Escape and the close box both arrive as command 2 with result 0, Enter as command 1 with
    // result 1.
    const struct {
        ending_t ending;
        int result;
        std::pair<int, int> last;
    } rows[] = {
        {ending_t::escape, 0, {2, 0}},
        {ending_t::close_box, 0, {2, 0}},
        {ending_t::enter, 1, {1, 0}},
    };
    for (const auto& row : rows) {
        drive_t state{row.ending, false, false, false, {}};
        display_recorder_t handler;
        dialog_set_shown_hook(drive, &state);
        EXPECT_EQ(dialog_run_modal(dialog_test::every_kind, &handler), row.result);
        dialog_set_shown_hook(nullptr, nullptr);
        EXPECT_TRUE(state.typed);
        EXPECT_TRUE(state.picked);
        EXPECT_EQ(state.item, "road/asphalt.mat") << "a combo item reads back as written";
        // One notification for the text, two for the combo and one for the ending; the check also
        // guards the indexing below.
        ASSERT_GE(handler.got.size(), 4u);
        EXPECT_EQ(handler.got[0], std::make_pair(int(dialog_test::ID_EDIT), DIALOG_NOTIFY_TEXT));
        EXPECT_EQ(handler.got[1], std::make_pair(int(dialog_test::ID_COMBO), DIALOG_NOTIFY_SELECTION));
        EXPECT_EQ(handler.got[2], std::make_pair(int(dialog_test::ID_COMBO), DIALOG_NOTIFY_SELECT_END));
        // The last entry is compared, not the fourth, so further notifications in between do not
        // matter.
        EXPECT_EQ(handler.got.back(), row.last);
        EXPECT_TRUE(state.scrolled);
        EXPECT_EQ(handler.scrolls, (std::vector<std::vector<int>>{{dialog_test::ID_SCROLL, DIALOG_SCROLL_POSITION, 7}}));
    }
}

// A progress bar in a window with a rectangle in dialog units.
const dialog_control_t progress_controls[] = {
    {900, plat::dialog_control_kind_t::static_text, "Working", 0, false, false, {5, 5, 100, 10}},
    {1500, plat::dialog_control_kind_t::progress, "", 0, false, false, {5, 20, 100, 10}},
};
// The bar covers 5 to 105 across and 20 to 30 down in dialog units; filled_share repeats these
// numbers, so the two must change together.
const dialog_template_t progress_template = {7002, "Progress", 110, 35, progress_controls, 2};

// Share of the bar's middle row that is drawn in the fill colour (blue).
double filled_share(const dialog_image_t& image)
{
    // The bar starts at 20 and is 10 high, so 25 is its middle.
    const int y = dialog_units_y(25);
    int filled = 0, total = 0;
    // Three pixels are left out at each end so that the bar's frame does not count as unfilled.
    for (int x = dialog_units_x(5) + 3; x < dialog_units_x(105) - 3; ++x) {
        const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        // Each test adds 1 or 0; a pixel counts when blue is above 150 while red and green are
        // both below 80.
        filled += p[2] > 150 && p[0] < 80 && p[1] < 80;
        ++total;
    }
    // A bar too narrow to leave a column gives 0 instead of a division by zero.
    return total ? double(filled) / total : 0.0;
}

TEST(dialog_display, a_progress_at_13_of_13_fills_its_bar_on_screen)
{
    if (!dialog_display_available())
        GTEST_SKIP() << "no display";
    dialog_t* dialog = dialog_open_modeless(progress_template, nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->model.set_progress(1500, 0, 13);
    // A modeless dialog is drawn only as its events are pumped, so several rounds let the window
    // appear before the first picture.
    for (int i = 0; i < 20; ++i)
        dialog_pump(dialog);
    dialog_image_t empty, full;
    ASSERT_TRUE(dialog_window_snapshot(*dialog, &empty));
    dialog->model.set_progress(1500, 13, 13);
    // The model's change reaches the screen through the pump, so one must come between
    // set_progress and the snapshot.
    dialog_pump(dialog);
    ASSERT_TRUE(dialog_window_snapshot(*dialog, &full));
    dialog_close_modeless(dialog);
    // Counted on the copied images, so the window may already be closed. The limits leave room for
    // edge pixels.
    EXPECT_LT(filled_share(empty), 0.05);
    EXPECT_GT(filled_share(full), 0.9);
}

// Two lines of the progress window's size (template 121): the upper one centred, the lower
// one from the left.
const dialog_control_t text_controls[] = {
    {900, plat::dialog_control_kind_t::static_text, "Loading", 0, false, false, {7, 7, 186, 12}, false, true},
    {901, plat::dialog_control_kind_t::static_text, "Loading", 0, false, false, {7, 22, 186, 12}},
};
const dialog_template_t text_template = {7003, "", 200, 40, text_controls, 2};

// The columns of the dark (text) pixels in the rows of a control's box: first and last,
// -1 when none.
std::pair<int, int> text_columns(const dialog_image_t& image, int top, int height)
{
    int first = -1, last = -1;
    // Bounded by the image height too, so a box reaching below the picture is not read past its
    // end.
    for (int y = dialog_units_y(top); y < dialog_units_y(top + height) && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            if (p[0] < 90 && p[1] < 90 && p[2] < 90) {
                // A first of -1 means nothing found yet; after that the smallest column wins,
                // whatever row it is in.
                first = first < 0 || x < first ? x : first;
                last = x > last ? x : last;
            }
        }
    return {first, last};
}

TEST(dialog_display, a_centred_text_stands_in_the_middle_of_its_line)
{
    if (!dialog_display_available())
        GTEST_SKIP() << "no display";
    dialog_t* dialog = dialog_open_modeless(text_template, nullptr);
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 20; ++i)
        dialog_pump(dialog);
    dialog_image_t image;
    ASSERT_TRUE(dialog_window_snapshot(*dialog, &image));
    dialog_close_modeless(dialog);
    // The tops 7 and 22 and the height 12 are those of the two controls in text_controls.
    const std::pair<int, int> centred = text_columns(image, 7, 12), left = text_columns(image, 22, 12);
    // -1 would mean that no text was drawn, and the margins below would mean nothing.
    ASSERT_GE(centred.first, 0);
    ASSERT_GE(left.first, 0);
    const int box_left = dialog_units_x(7), box_right = dialog_units_x(7 + 186);
    // The centred word's margins to the box's sides are alike; the left one hugs the left.
    EXPECT_NEAR(centred.first - box_left, box_right - centred.second, 6);
    EXPECT_LT(left.first - box_left, 10);
    // Equal margins alone would also fit a word that filled the line; this shows that the same
    // word really starts further in than the left-hand one.
    EXPECT_GT(centred.first - left.first, 60);
}

// Looks at the pointer while the dialog waits.
class pointer_watch_t : public dialog_handler_t {
public:
    void* game = nullptr;  // the game's native window
    // Each starts as the opposite of what the test expects, so a handler that was never called
    // fails all three checks.
    bool visible = false, relative = true, grabbed = true;
    void on_init(dialog_t&) override
    {
        visible = cursor_visible();
        relative = mouse_is_relative();
        // Taken in on_init, while the dialog holds the pointer free; after the call returns the
        // grab is back.
        grabbed = pointer_grab_set(game);
    }
    void on_command(dialog_t&, int, int) override {}
};

TEST(dialog_pointer, a_game_window_s_held_and_grabbed_pointer_is_free_while_dialogs_wait_and_held_again_after)
{
    ASSERT_EQ(window_system_init("dialog tests"), window_result_t::ok) << window_failure_detail();
    window_desc_t desc;
    desc.title = "game";
    desc.width = 160;
    desc.height = 120;
    window_t* window = window_create(desc);
    ASSERT_NE(window, nullptr) << window_failure_detail();
    // The window is activated and its events pumped before relative mode is asked for; a refusal
    // after that skips the test.
    window_activate(window);
    window_pump();
    if (!mouse_set_relative(true))
        GTEST_SKIP() << "relative mouse mode refused: " << window_failure_detail();
    cursor_show(false);
    // The input layer's capture for relative input: a grab that keeps every click.
    ASSERT_TRUE(window_capture_mouse(window, true));
    // Confirms that the grab exists beforehand, since otherwise finding it gone during the dialog
    // would prove nothing.
    ASSERT_TRUE(pointer_grab_set(window_native(window)));
    dialog_script_t script;
    // An empty script ends each dialog and question at once, so nobody has to answer them.
    dialog_set_script(&script);
    message_box_t box;
    box.text = "Do you want to save current map ?";
    box.buttons = dialog_buttons_t::yes_no;
    // The second round shows that the first one restored a state from which the pointer can be
    // freed and held again.
    for (int i = 0; i < 2; ++i) {
        pointer_watch_t watch;
        watch.game = window_native(window);
        dialog_run_modal(dialog_test::every_kind, &watch);
        dialog_ask(box, nullptr);
        EXPECT_TRUE(watch.visible);
        EXPECT_FALSE(watch.relative);
        EXPECT_FALSE(watch.grabbed) << "the dialog can be clicked";
        EXPECT_TRUE(mouse_is_relative()) << "held again after the dialog";
        EXPECT_FALSE(cursor_visible());
        EXPECT_TRUE(pointer_grab_set(window_native(window))) << "grabbed again after the dialog";
    }
    dialog_set_script(nullptr);
    // The capture, relative mode and hidden cursor are undone while the window still exists; the
    // window goes before the window system.
    window_capture_mouse(window, false);
    mouse_set_relative(false);
    cursor_show(true);
    window_destroy(window);
    window_system_shutdown();
}

// `path` goes into the hook, null meaning cancel, and the other two come back. The filter starts
// at -2, so a hook that never ran cannot pass for the requested 1.
struct chooser_answer_t {
    const char* path;
    int filter = -2;
    bool answered = false;
};

void answer_chooser(void* user)
{
    chooser_answer_t* answer = static_cast<chooser_answer_t*>(user);
    // Read before answering, because the answer ends the chooser.
    answer->filter = dialog_chooser_filter();
    answer->answered = dialog_chooser_answer(answer->path);
}

TEST(dialog_display, the_file_chooser_opens_on_its_filter_and_gives_the_chosen_path_or_nothing)
{
    if (!dialog_display_available())
        GTEST_SKIP() << "no display";
    char folder[4096];
    ASSERT_TRUE(shell_make_private_temp_dir(folder, sizeof folder));
    const std::string chosen = std::string(folder) + "/x.mbd";
    dialog_file_request_t request;
    // A request to save, so the chosen file need not exist in the fresh folder.
    request.open = false;
    request.folder = folder;
    // Tabs separate the filters; the chooser must open on the one numbered in the request.
    request.filters = "Map Binary Data Files (*.mbd)\tUnit Files (*.vkt)\tAll Files (*.*)";
    request.filter = 1;
    chooser_answer_t answer{chosen.c_str()};
    dialog_set_shown_hook(answer_chooser, &answer);
    std::string path = "kept";
    EXPECT_TRUE(dialog_choose_file(request, &path));
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.filter, 1);
    EXPECT_EQ(path, chosen);

    // Assigning a new value also puts filter and answered back to their defaults, so the checks
    // below cannot pass on results of the first run.
    answer = {nullptr};
    path = "kept";
    EXPECT_FALSE(dialog_choose_file(request, &path));
    // Cancelling counts as an answered chooser; only the request itself reports false and leaves
    // the path alone.
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(path, "kept");
    // The hook holds a pointer to the local `answer`, so it is cleared before the test returns.
    dialog_set_shown_hook(nullptr, nullptr);
    shell_remove_tree(folder);
}

}  // namespace
