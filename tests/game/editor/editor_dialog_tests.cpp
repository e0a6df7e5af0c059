// editor dialog tests: the command dispatch, the open-dialog table, the control readers and the editor's helpers
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/dialogs/editor_templates.h"
#include "host_api/host_api_exports.h"
#include "morvane/inp_state.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using plat::dialog_control_kind_t;

namespace {

// Runs the editor's dialog base class, its question and file helpers and its progress window
// against a scripted user. The small template below has controls at the edges of the command id
// ranges, and recording_dialog_t writes each operation it receives into a list of strings. Tests
// compare that list, the script's own record of opened windows, and the result codes. Script steps
// are used up in order across nested dialogs, so the innermost open dialog takes the next one. Two
// tests skip the modal loop and attach a window by hand, which they must detach again before it is
// destroyed.
constexpr int TEST_TEMPLATE = 7100;
// Has its own id so that the script's record can tell the nested window ("modal 7101") from the
// outer one ("modal 7100").
constexpr int TEST_TEMPLATE_INNER = 7101;
constexpr int ID_EDIT = 1000;
constexpr int ID_COMBO = 1020;

// The ids sit on both ends of each command range and one past it: 1050 and 1069 reach on_button
// but 1070 does not, 1090 and 1109 reach on_radio but 1110 does not, 1130 and 1139 reach on_check
// but 1140 does not. Controls 1110 and 1140 are still a radio and a check box, which shows that
// the id decides and not the kind. The scroll bars differ in id and in the last field, and 1201 is
// the one whose moves arrive as vscroll.
const plat::dialog_control_t test_controls[] = {
    {1, dialog_control_kind_t::button, "OK", 0, false, true, {}},
    {2, dialog_control_kind_t::button, "Cancel", 0, false, false, {}},
    {890, dialog_control_kind_t::button, "Use as defaults", 0, false, false, {}},
    {891, dialog_control_kind_t::button, "Edit Signs", 0, false, false, {}},
    {ID_EDIT, dialog_control_kind_t::edit, "", 0, false, false, {}},
    {ID_COMBO, dialog_control_kind_t::combo, "", 0, false, false, {}},
    {1050, dialog_control_kind_t::button, "First", 0, false, false, {}},
    {1069, dialog_control_kind_t::button, "Last", 0, false, false, {}},
    {1070, dialog_control_kind_t::list_box, "", 0, false, false, {}},
    {1090, dialog_control_kind_t::radio, "R1", 1, false, false, {}},
    {1109, dialog_control_kind_t::radio, "R2", 1, false, false, {}},
    {1110, dialog_control_kind_t::radio, "R3", 1, false, false, {}},
    {1130, dialog_control_kind_t::check, "C1", 0, false, false, {}},
    {1139, dialog_control_kind_t::check, "C2", 0, false, false, {}},
    {1140, dialog_control_kind_t::check, "C3", 0, false, false, {}},
    {1200, dialog_control_kind_t::scroll_bar, "", 0, false, false, {}},
    {1201, dialog_control_kind_t::scroll_bar, "", 0, false, false, {}, true},
};
// The count is computed from the array, so a control added there reaches both templates.
const plat::dialog_template_t test_template = {TEST_TEMPLATE, "Test", 0, 0, test_controls,
                                               sizeof test_controls / sizeof test_controls[0]};
const plat::dialog_template_t inner_template = {TEST_TEMPLATE_INNER, "Inner", 0, 0, test_controls,
                                                sizeof test_controls / sizeof test_controls[0]};

// Records which operation each command reached.
class recording_dialog_t : public editor_dialog_t {
public:
    explicit recording_dialog_t(int template_id = TEST_TEMPLATE) : m_template(template_id) {}
    std::vector<std::string> calls;
    int stores = 0;
    // Opened from on_init, that is while this dialog is already open but has not yet taken a
    // script step.
    editor_dialog_t* nested = nullptr;
    // Starts at a value no test expects, so a nested run that never happened can't pass for a
    // result.
    int nested_result = 99;

    // 7100 becomes 465852 here, whose low 16 bits are 7100 again, so each do_modal in these tests
    // also depends on the upper bits being dropped.
    int get_template_id() override { return m_template | 0x70000; }  // only the low 16 bits count
    void on_init() override
    {
        calls.push_back("init");
        if (nested)
            nested_result = nested->do_modal();
    }
    void store() override { ++stores; }
    void on_select_end(int id) override { calls.push_back("select_end " + std::to_string(id)); }
    void on_selection_change(int id) override { calls.push_back("selection " + std::to_string(id)); }
    void on_text_change(int id) override { calls.push_back("text " + std::to_string(id)); }
    void on_button(int id) override { calls.push_back("button " + std::to_string(id)); }
    void on_radio(int id) override { calls.push_back("radio " + std::to_string(id)); }
    void on_check(int id) override { calls.push_back("check " + std::to_string(id)); }
    void on_hscroll(int code, int position, void* bar) override { scroll("hscroll", code, position, bar); }
    void on_vscroll(int code, int position, void* bar) override { scroll("vscroll", code, position, bar); }
    // The bar comes in as an untyped pointer to the control's state. A null bar is recorded as id
    // 0, so it shows up as a wrong string in the comparison instead of a crash.
    void scroll(const char* what, int code, int position, void* bar)
    {
        const auto* state = static_cast<const plat::dialog_control_state_t*>(bar);
        calls.push_back(std::string(what) + " " + std::to_string(code) + " " + std::to_string(position) + " bar " +
                        std::to_string(state ? state->control->id : 0));
    }

private:
    int m_template;
};

// Needs no editor or definition store. The templates are constants of this file and outlive each
// test, but the script is a member, so TearDown has to detach it before the object is destroyed.
class editor_dialog_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor_template_register(&test_template);
        editor_template_register(&inner_template);
        plat::dialog_set_script(&script);
    }
    void TearDown() override { plat::dialog_set_script(nullptr); }
    plat::dialog_script_t script;
};

// Calls on_command directly for each of 13 ids with each of 4 notification codes, 52 pairs in all,
// without a modal loop or script steps.
TEST_F(editor_dialog_fixture, commands_reach_the_operation_of_their_notification_and_then_of_their_id)
{
    // Row 890, for example, must end the window with 2 after one store, while row 1070 reaches
    // nothing but its notification and leaves the window open.
    const struct {
        int id;
        const char* range_call;  // what the id reaches besides the notification; "" none
        int result;              // -1: the dialog goes on
        int stores;
    } rows[] = {
        {1, "", 1, 1},        {2, "", 0, 0},        {890, "", 2, 1},      {891, "", 3, 1},
        {1050, "button", -1, 0}, {1069, "button", -1, 0}, {1070, "", -1, 0},   {1090, "radio", -1, 0},
        {1109, "radio", -1, 0},  {1110, "", -1, 0},       {1130, "check", -1, 0}, {1139, "check", -1, 0},
        {1140, "", -1, 0},
    };
    const struct {
        int code;
        const char* call;
    } notifications[] = {{0, ""}, {1, "selection"}, {9, "select_end"}, {0x300, "text"}};
    for (const auto& row : rows)
        for (const auto& notification : notifications) {
            // Both objects are new for each pair, because the recorded calls, the store count and
            // the ended flag would otherwise carry over into the next one.
            recording_dialog_t dialog;
            plat::dialog_t window(test_template, nullptr);
            dialog.window = &window;
            dialog.on_command(row.id, notification.code);
            // The order matters: id 1050 with code 9 must give "select_end 1050" and then "button
            // 1050". A notification from id 1 is likewise recorded, and the dialog still ends with
            // 1.
            std::vector<std::string> expected;
            if (*notification.call)
                expected.push_back(std::string(notification.call) + " " + std::to_string(row.id));
            if (*row.range_call)
                expected.push_back(std::string(row.range_call) + " " + std::to_string(row.id));
            SCOPED_TRACE(testing::Message() << "id " << row.id << " notification " << notification.code);
            EXPECT_EQ(dialog.calls, expected);
            EXPECT_EQ(window.ended, row.result >= 0);
            if (row.result >= 0) {
                EXPECT_EQ(window.result, row.result);
            }
            EXPECT_EQ(dialog.stores, row.stores);
            // The window is destroyed before the dialog, as it was declared later, so the dialog
            // must not keep pointing at it.
            dialog.window = nullptr;
        }
}

TEST_F(editor_dialog_fixture, a_moved_scroll_bar_reaches_on_hscroll_or_on_vscroll_with_the_bar)
{
    // The ranges are set in on_init because the window and its model exist from then on, and the
    // scroll steps come after it.
    struct scrolling_dialog_t : recording_dialog_t {
        void on_init() override
        {
            recording_dialog_t::on_init();
            window->model.set_scroll(1200, 0, 0, 100);
            window->model.set_scroll(1201, 0, 0, 10);
        }
    } dialog;
    // The first bar's range goes to 100, so 40 arrives as it is. The second bar's range ends at
    // 10, so the step to 30 arrives as 10.
    script.steps = {{plat::dialog_step_kind_t::scroll, 1200, "", 40},
                    {plat::dialog_step_kind_t::scroll, 1201, "", 30},
                    {plat::dialog_step_kind_t::click, 2, "", 0}};
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    const std::vector<std::string> expected = {"init", "hscroll 4 40 bar 1200", "vscroll 4 10 bar 1201"};
    EXPECT_EQ(dialog.calls, expected);
}

// Runs one dialog object four times, so do_modal has to leave it fit for another run: the window
// pointer null and table entry 0 free, as checked at the end.
TEST_F(editor_dialog_fixture, cancel_never_stores_and_use_as_defaults_stores_and_gives_2)
{
    recording_dialog_t dialog;
    script.steps = {{plat::dialog_step_kind_t::type, ID_EDIT, "5", 0}, {plat::dialog_step_kind_t::click, 2, "", 0}};
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    script.steps = {{plat::dialog_step_kind_t::close, 0, "", 0}};
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    // The close step was used up by the run before, so this one opens with no steps left.
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL) << "a script that runs out cancels";
    EXPECT_EQ(dialog.stores, 0);
    script.steps = {{plat::dialog_step_kind_t::click, 890, "", 0}};
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_DEFAULTS);
    EXPECT_EQ(dialog.stores, 1);
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(editor_dialog_t::open_dialog(0), nullptr);

    // No template is registered under 4242. The dialog reports 462994 as its id, which does not
    // contain these digits, so finding them in the log shows that the reduced id was looked up.
    recording_dialog_t unknown(4242);
    message_capture_t log;
    EXPECT_EQ(unknown.do_modal(), EDITOR_RESULT_FAILED);
    EXPECT_TRUE(log.has("4242"));
}

// A key pressed as the player would: it reaches the host's key-code queue at the next input
// frame, since no command takes it.
void press_key(int32_t code, char character)
{
    ::inp_set_active(true);
    // Zeroing comes first so that the words not set below carry no stray values into the event.
    inp_event_t down = {};
    down.word[0].i = INP_EV_KEY_DOWN;
    down.word[2].i = code;
    down.word[4].c[0] = character;
    ::inp_event(&down);
    inp_frame();
}

// A dialog during which the player presses a key.
class key_pressing_dialog_t : public recording_dialog_t {
public:
    // The key is pressed while the window is open and before the first script step, so it is
    // already waiting when the dialog ends.
    void on_init() override
    {
        recording_dialog_t::on_init();
        press_key(0x21, 'f');
    }
};

TEST_F(editor_dialog_fixture, a_key_pressed_while_a_dialog_was_open_never_reaches_the_editor_after_it)
{
    game_test_bind();
    // Without a dialog the key waits in the queue for the editor.
    press_key(0x21, 'f');
    // The counter-check: it proves that press_key does fill the queue. Without it the null checks
    // below could pass because no key ever arrived.
    const inp_keycode_t* waiting = ::inp_fetch_keycode();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->key.character, 'f');

    struct case_t {
        const char* name;
        std::function<void()> run;
    };
    char buffer[64] = "old";
    // The property dialogs press the key from on_init. The question and the file dialog offer no
    // such hook, so there the key is pressed just before, which shows that a key already waiting
    // is dropped as well.
    const case_t cases[] = {
        {"property dialog, OK", [this] {
             key_pressing_dialog_t dialog;
             script.steps = {{plat::dialog_step_kind_t::click, 1, "", 0}};
             EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
         }},
        {"property dialog, Cancel", [this] {
             key_pressing_dialog_t dialog;
             script.steps = {{plat::dialog_step_kind_t::click, 2, "", 0}};
             EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
         }},
        {"nested dialog", [this] {
             recording_dialog_t outer;
             key_pressing_dialog_t inner;
             outer.nested = &inner;
             // The first step closes the inner dialog with OK and the second closes the outer one
             // with Cancel, since the inner one opens from the outer's on_init.
             script.steps = {{plat::dialog_step_kind_t::click, 1, "", 0}, {plat::dialog_step_kind_t::click, 2, "", 0}};
             outer.do_modal();
         }},
        {"question", [this] {
             press_key(0x21, 'f');
             script.answers = {plat::dialog_answer_t::yes};
             EXPECT_TRUE(editor_ask_yes_no("Do you want to save current map ?"));
         }},
        {"file dialog", [this, &buffer] {
             press_key(0x21, 'f');
             // An empty file name stands for a cancelled file dialog.
             script.files = {""};
             EXPECT_FALSE(editor_file_dialog(buffer, sizeof buffer, false, "/tmp/maps", "mbd", ""));
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // A key left behind fails this case alone: EXPECT lets the loop go on, and the reset after
        // it empties the queue for the next case.
        EXPECT_EQ(::inp_fetch_keycode(), nullptr);
        ::inp_reset_keycode_queue();
    }
}

// Outer opens inner and inner opens third, each from on_init, so all three calls are under way
// before any step is taken. The table holds two dialogs, and the third call returns at once with
// the failure result.
TEST_F(editor_dialog_fixture, a_nested_dialog_takes_entry_1_a_third_is_refused_and_the_first_is_active_again)
{
    recording_dialog_t outer, inner(TEST_TEMPLATE_INNER), third;
    outer.nested = &inner;
    inner.nested = &third;
    script.steps = {{plat::dialog_step_kind_t::click, 1, "", 0}, {plat::dialog_step_kind_t::click, 2, "", 0}};
    message_capture_t log;
    EXPECT_EQ(outer.do_modal(), EDITOR_RESULT_CANCEL);
    // slot can still be read after closing and tells which entry the dialog had, while the entries
    // themselves are null again, as checked below.
    EXPECT_EQ(outer.slot, 0);
    EXPECT_EQ(inner.slot, 1);
    EXPECT_EQ(outer.nested_result, EDITOR_RESULT_OK);
    EXPECT_EQ(inner.nested_result, EDITOR_RESULT_FAILED);
    EXPECT_TRUE(log.has("third dialog"));
    EXPECT_EQ(third.calls.size(), 0u) << "the refused dialog never opened";
    // The refused dialog leaves no line here, and the outer window is activated once the inner one
    // has closed.
    const std::vector<std::string> expected = {"modal 7100", "modal 7101", "activate 7100"};
    EXPECT_EQ(script.calls, expected);
    EXPECT_EQ(editor_dialog_t::open_dialog(0), nullptr);
    EXPECT_EQ(editor_dialog_t::open_dialog(1), nullptr);
}

TEST_F(editor_dialog_fixture, readers_writers_and_the_user_value)
{
    recording_dialog_t dialog;
    plat::dialog_t window(test_template, nullptr);
    dialog.window = &window;
    // The targets start at 7 so that a refused read can be seen to leave them untouched.
    int32_t i32 = 7;
    uint32_t u32 = 7;
    int16_t i16 = 7;
    float value = 5.0f;
    dialog.set_text(ID_EDIT, "abc");
    // The float reader takes text without a number as 0 and reports success, whereas the integer
    // readers refuse the same text. For a float it is the empty field, tested further down, that
    // counts as no input.
    EXPECT_TRUE(dialog.get_float(ID_EDIT, &value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(dialog.get_int(ID_EDIT, &i32));
    EXPECT_FALSE(dialog.get_uint(ID_EDIT, &u32));
    EXPECT_FALSE(dialog.get_short(ID_EDIT, &i16));
    EXPECT_EQ(i32, 7);
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(i16, 7);
    dialog.set_text(ID_EDIT, "40000");
    // 40000 is above 32767, the largest 16-bit value, so the short reader refuses what the int
    // reader accepts next.
    EXPECT_FALSE(dialog.get_short(ID_EDIT, &i16));
    EXPECT_TRUE(dialog.get_int(ID_EDIT, &i32));
    EXPECT_EQ(i32, 40000);
    dialog.set_text(ID_EDIT, "-1");
    EXPECT_FALSE(dialog.get_uint(ID_EDIT, &u32));
    dialog.set_text(ID_EDIT, "");
    value = 5.0f;
    EXPECT_FALSE(dialog.get_float(ID_EDIT, &value));
    EXPECT_EQ(value, 5.0f);
    // No finite number: refused, the value kept, said.
    for (const char* typed : {"nan", "inf", "-INFINITY", "1e39", "nan(0x7)"}) {
        SCOPED_TRACE(typed);
        // A fresh capture for each text, so the count of 1 belongs to that text alone. 1e39 is
        // written as an ordinary number but exceeds the largest float, about 3.4e38, and is
        // refused together with the named infinities.
        message_capture_t log;
        dialog.set_text(ID_EDIT, typed);
        EXPECT_FALSE(dialog.get_float(ID_EDIT, &value));
        EXPECT_EQ(value, 5.0f);
        EXPECT_EQ(log.count_of(std::string("'") + typed + "' is no finite number: the value stays 5"), 1u);
    }
    dialog.set_text(ID_EDIT, "-3.5e2");
    EXPECT_TRUE(dialog.get_float(ID_EDIT, &value));
    EXPECT_EQ(value, -350.0f);
    value = 5.0f;
    // The writer gives five decimals, so 1.239 comes back padded with zeros.
    dialog.set_float(ID_EDIT, 1.239f);
    EXPECT_STREQ(window.model.text(ID_EDIT), "1.23900");
    dialog.set_int(ID_EDIT, -12);
    EXPECT_STREQ(window.model.text(ID_EDIT), "-12");
    {
        // A control the template lacks is said once per template and id, and skipped.
        message_capture_t log;
        EXPECT_FALSE(dialog.get_float(4242, &value));
        // The second miss on 4242 comes through enable and not get_float, and still adds no second
        // message, so the two operations share one memory of what was said.
        EXPECT_FALSE(dialog.enable(4242, false));
        EXPECT_FALSE(dialog.set_text(4243, "x"));
        EXPECT_EQ(log.count_of("Dialog template 7100 has no control 4242"), 1u);
        EXPECT_EQ(log.count_of("no control 4243"), 1u);
    }

    uint8_t distance = 9;
    // Filling selects nothing, which is why the first combo_get fails. Once an item is selected
    // the value read is its index, here 2.
    dialog.combo_fill_distance(ID_COMBO);
    EXPECT_FALSE(dialog.combo_get(ID_COMBO, &distance));
    EXPECT_EQ(distance, 9) << "no selection leaves the value";
    EXPECT_TRUE(dialog.combo_select(ID_COMBO, 2));
    EXPECT_TRUE(dialog.combo_get(ID_COMBO, &distance));
    EXPECT_EQ(distance, 2);
    EXPECT_EQ(window.model.find(ID_COMBO)->items[3].text, "Far");

    int pointed = 0;
    // The value is an integer wide enough for a pointer, so a dialog can be handed an object
    // through it.
    dialog.user_value = reinterpret_cast<intptr_t>(&pointed);
    EXPECT_EQ(reinterpret_cast<int*>(dialog.user_value), &pointed);
    dialog.window = nullptr;
}

TEST_F(editor_dialog_fixture, the_file_dialog_picks_its_filter_and_copies_the_chosen_name)
{
    // Eight bytes allow a name of 6 characters. "x.mbd" has 5 and fits; "longname.mbd" has 12 and
    // is refused, leaving the earlier name in place.
    char buffer[8] = "old";
    // The three empty entries cancel the first three calls, which are there to show the filter:
    // index 0 for "mbd", 1 for "vkt" and 2 for "txt". From a chosen path the name alone is copied,
    // without its folder.
    script.files = {"", "", "", "/tmp/maps/sub/x.mbd", "/tmp/maps/longname.mbd"};
    EXPECT_FALSE(editor_file_dialog(buffer, sizeof buffer, false, "/tmp/maps", "mbd", ""));
    EXPECT_FALSE(editor_file_dialog(buffer, sizeof buffer, false, "/tmp/maps", "vkt", ""));
    EXPECT_FALSE(editor_file_dialog(buffer, sizeof buffer, true, "/tmp/maps", "txt", ""));
    EXPECT_STREQ(buffer, "old") << "cancelled";
    EXPECT_TRUE(editor_file_dialog(buffer, sizeof buffer, true, "/tmp/maps", "mbd", ""));
    EXPECT_STREQ(buffer, "x.mbd");
    EXPECT_FALSE(editor_file_dialog(buffer, sizeof buffer, false, "/tmp/maps", "mbd", ""));
    EXPECT_STREQ(buffer, "x.mbd") << "a name longer than size - 2 is refused";
    // Five file dialogs and one message: the refusal of the long name is shown to the user and
    // recorded as an "ask" after the dialog that caused it.
    ASSERT_EQ(script.calls.size(), 6u);
    EXPECT_EQ(script.calls[0], "save /tmp/maps 0");
    EXPECT_EQ(script.calls[1], "save /tmp/maps 1");
    EXPECT_EQ(script.calls[2], "open /tmp/maps 2");
    EXPECT_NE(script.calls[5].find("ask The file name \"longname.mbd\""), std::string::npos);
}

TEST_F(editor_dialog_fixture, questions_take_the_answer_and_the_opener_refuses_what_it_cannot_make)
{
    script.answers = {plat::dialog_answer_t::yes, plat::dialog_answer_t::no};
    EXPECT_TRUE(editor_ask_yes_no("Do you want to save current map ?"));
    EXPECT_FALSE(editor_ask_yes_no("Do you want to save current map ?"));
    // The two questions above are in the record too, and the checks below need it empty to prove
    // that nothing opened.
    script.calls.clear();

    // 0 and 6 lie just outside the known kinds 1 to 5.
    EXPECT_EQ(editor_open_dialog(nullptr, 0, 0), -1);
    EXPECT_EQ(editor_open_dialog(nullptr, 6, 0), -1);
    EXPECT_TRUE(script.calls.empty()) << "no window for an unknown kind";
    // Signs and Select Stamp need their road and pair.
    for (int kind : {1, 3})
        EXPECT_EQ(editor_open_dialog(nullptr, kind, 0), -1);
    EXPECT_TRUE(script.calls.empty());
    // Find, Editor Settings and the replacement open (the script ends them with Cancel).
    EXPECT_EQ(editor_open_dialog(nullptr, 2, 0), 0);
    EXPECT_EQ(editor_open_dialog(nullptr, 4, 0), 0);
    EXPECT_EQ(editor_open_dialog(nullptr, 5, 0), 0);
    // Comparing the whole list also proves that no question or other window came between the three
    // dialogs.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 108", "modal 111", "modal 122"}));
}

TEST_F(editor_dialog_fixture, the_progress_window_keeps_its_text_when_given_an_empty_one)
{
    editor_progress_open("Build progress", "");
    ASSERT_TRUE(editor_progress_is_open());
    // The progress window is modeless but takes an entry in the same table as the modal dialogs,
    // so it counts towards the two that can be open.
    editor_dialog_t* window = editor_dialog_t::open_dialog(0);
    ASSERT_NE(window, nullptr);
    // The empty caption keeps "Build progress", and the second update, empty in both parts,
    // changes nothing. Neither it nor the empty text given on opening leaves a progress line in
    // the record, which holds one in the end.
    editor_progress_update("", "Rebuilding edge 1 of 2 (50%)");
    editor_progress_update("", "");
    EXPECT_STREQ(window->window->model.text(EDITOR_ID_PROGRESS_TEXT), "Rebuilding edge 1 of 2 (50%)");
    EXPECT_EQ(window->window->model.caption, "Build progress");
    // The line is centred, as the dialog layer's display test shows such a line drawn.
    EXPECT_TRUE(window->window->model.find(EDITOR_ID_PROGRESS_TEXT)->control->centred);
    editor_progress_close();
    EXPECT_FALSE(editor_progress_is_open());
    EXPECT_EQ(editor_dialog_t::open_dialog(0), nullptr);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modeless 121", "progress Rebuilding edge 1 of 2 (50%)"}));
}

// In a child process: the display is looked for once per process.
TEST(editor_ask_yes_no, without_a_display_the_question_is_logged_and_answered_no)
{
    // No fixture and so no script is involved here. The child alone loses DISPLAY, and it reports
    // through its exit code: 0 if the answer was no and both messages were logged exactly once. It
    // leaves by _Exit, so no exit handlers run in the copy of the test process.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            message_capture_t log;
            const bool yes = editor_ask_yes_no("Do you want to save current map ?");
            editor_warning("IO error during map save - map is NOT saved.");
            const bool logged = log.count_of("Do you want to save current map ?") == 1 && log.count_of("NOT saved") == 1;
            std::_Exit(!yes && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
