// button widgets: the choice of look, clicks by kind with the pointer and the keyboard, radio groups, focus loss, templated looks
#include <gtest/gtest.h>

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/widget_common.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::button_u;

namespace {

// Opens windows of buttons described in text, sends them pointer and key input, and compares their
// state, their chosen look and the actions they report. A button's look is derived from its
// fields: choose_look answers at once, while drawn_look follows on the next frame. Clicks are read
// back from the recorded actions by widget id, and these records add up within a test, so later
// checks compare totals. The last test covers buttons that build their look texts from values and
// a template.
constexpr uint16_t KEY_ENTER = 28;

// The clicks a button reported (its key actions left out).
std::vector<act_t> clicks(const std::vector<act_t>& acts)
{
    std::vector<act_t> out;
    // Code 2 is the click report; the order of the reports is kept.
    for (const act_t& a : acts)
        if (a.code == 2)
            out.push_back(a);
    return out;
}

// Gives each look a letter of its own, so a test can tell which text was laid out. The text ends
// with a newline so that at() can add the position behind it.
std::string looks(const char* kind)
{
    return std::string(" n_zml: n\n s_zml: s\n s2_zml: c\n d_zml: d\n p_zml: p\n button_type: ") + kind + "\n";
}

TEST_F(widget_test_t, a_button_chooses_its_look_from_visibility_activity_state_kind_and_focus)
{
    ASSERT_TRUE(open({{"b", "ui::button", "", looks("normal") + at(1, 100, 200, 130, 100)}})) << messages.all();
    auto* b = get<button_u>(1);
    EXPECT_EQ(b->render_flags & ui::RF_DRAW, 0);
    // Each row sets all inputs and names the one look expected. Visibility decides first, then
    // activity, then state and kind: a checked, focused and active check button that is hidden
    // still gives LOOK_NONE, and an inactive one gives LOOK_DISABLED even when checked and
    // focused.
    struct case_t {
        int kind;
        bool state, focused, active, visible, second_look;
        int look;
    } cases[] = {
        {button_u::NORMAL, false, false, true, true, true, button_u::LOOK_NORMAL},
        {button_u::NORMAL, false, true, true, true, true, button_u::LOOK_FOCUSED},
        {button_u::NORMAL, true, true, true, true, true, button_u::LOOK_PRESSED},
        {button_u::CHECK, true, true, true, true, true, button_u::LOOK_FOCUSED_CHECKED},
        {button_u::CHECK, true, true, true, true, false, button_u::LOOK_PRESSED},  // no focused-checked look
        {button_u::CHECK, true, false, true, true, true, button_u::LOOK_PRESSED},
        {button_u::RADIO, true, true, true, true, true, button_u::LOOK_FOCUSED_CHECKED},
        {button_u::MENU, true, true, true, true, true, button_u::LOOK_FOCUSED_CHECKED},
        {button_u::RADIO, false, false, true, true, true, button_u::LOOK_NORMAL},
        {button_u::CHECK, true, true, false, true, true, button_u::LOOK_DISABLED},
        {button_u::NORMAL, false, false, false, true, true, button_u::LOOK_DISABLED},
        {button_u::CHECK, true, true, true, false, true, button_u::LOOK_NONE},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " state " << c.state << " focused " << c.focused
                                          << " active " << c.active << " visible " << c.visible);
        b->button_type = c.kind;
        b->state = c.state;
        b->s2_zml.copy(string(c.second_look ? "c" : ""));
        // The label was written straight into the field, so the button has to be told before it
        // can choose by the new text.
        b->changed(4);
        b->show(c.visible);
        b->activate(c.active);
        b->focus(c.focused);
        // The choice is checked before the frame and the drawn look after it, so a wrong choice
        // can be told from a frame that failed to take it over.
        EXPECT_EQ(b->choose_look(), c.look);
        frame();
        EXPECT_EQ(b->drawn_look, c.look);
        // Puts the button back to unfocused, visible and active, so that no row starts from the
        // hidden or inactive state of the one before.
        b->focus(false);
        b->show(true);
        b->activate(true);
    }
}

TEST_F(widget_test_t, a_button_shows_a_changed_look_in_its_layer_once_and_is_laid_out_once_per_change)
{
    ASSERT_TRUE(open({{"b", "ui::button", "", looks("check") + at(1, 100, 200, 130, 100)}})) << messages.all();
    auto* b = get<button_u>(1);
    frame();
    ASSERT_EQ(b->drawn_look, button_u::LOOK_NORMAL);
    // The first frame lays out every look, not only the one it draws, so a later change of look
    // needs no new layout.
    for (bool cached : b->look_cached)
        EXPECT_TRUE(cached);
    EXPECT_EQ(b->looks[button_u::LOOK_PRESSED].get_count(), 1);  // "p"
    frame();
    // A second frame without a change must leave the layer clean; a dirty one would mean the
    // button is redrawn every frame.
    EXPECT_FALSE(window->layer_at(0).dirty);
    // A state set by code needs no notice: the next frame shows it.
    b->set_state(true);
    frame();
    EXPECT_EQ(b->drawn_look, button_u::LOOK_PRESSED);
    frame();
    // The changed look marks the layer for one frame only; by this second frame it is clean again.
    EXPECT_FALSE(window->layer_at(0).dirty);
    // Cleared labels: every look empty and shown at once.
    b->clear_labels();
    for (int i = 0; i < button_u::LOOK_COUNT; ++i)
        EXPECT_TRUE(b->looks[i].is_empty()) << i;
}

// Radio buttons in the window act as one group: checking one clears the others, whether by a click
// or by set_state.
TEST_F(widget_test_t, clicking_the_second_of_three_radio_buttons_clears_the_others_and_reports_it_checked)
{
    ASSERT_TRUE(open({{"r1", "ui::button", "", looks("radio") + at(1, 0, 100, 30, 0)},
                      {"r2", "ui::button", "", looks("radio") + at(2, 0, 100, 70, 40)},
                      {"r3", "ui::button", "", looks("radio") + at(3, 0, 100, 110, 80)},
                      {"n", "ui::button", "", looks("normal") + at(4, 200, 300, 30, 0)}}))
        << messages.all();
    auto* r1 = get<button_u>(1);
    auto* r2 = get<button_u>(2);
    auto* r3 = get<button_u>(3);
    get<button_u>(4)->state = true;
    // Two radio buttons start checked, a state the group would not reach by itself, so the click
    // has to clear every other one and not just the first it finds.
    r1->state = r3->state = true;
    // The rectangles are given as left, right, top, bottom with y upwards, so the point 50,55 lies
    // in r2, which spans 0 to 100 and 40 to 70.
    click_at(50, 55);
    EXPECT_FALSE(r1->state);
    EXPECT_TRUE(r2->state);
    EXPECT_FALSE(r3->state);
    EXPECT_TRUE(get<button_u>(4)->state);  // not a radio button
    const std::vector<act_t> acts = actions_of(2);
    // The list is not filtered here, so the click must cause this one action and nothing else, and
    // the cleared buttons' changes must not show up under this id.
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].code, 2);
    // The report carries the state after the click, so 1 means checked.
    EXPECT_EQ(acts[0].byte0, 1);

    // Clearing one by code leaves the others alone; checking one clears the rest.
    r3->set_state(true);
    EXPECT_FALSE(r2->state);
    EXPECT_TRUE(r3->set_state(false));
    // Clearing a radio button does not check another one, so a group may end with none checked.
    EXPECT_FALSE(r1->state || r2->state || r3->state);
}

TEST_F(widget_test_t, buttons_click_by_kind_and_a_pressed_push_button_losing_the_focus_reports_nothing)
{
    ASSERT_TRUE(open({{"p", "ui::button", "", looks("normal") + at(1, 0, 100, 30, 0)},
                      {"c", "ui::button", "", looks("check") + at(2, 0, 100, 70, 40)},
                      {"m", "ui::button", "", looks("menu") + at(3, 0, 100, 110, 80)}}))
        << messages.all();
    // Push: pressed on the press, released and reported on the release.
    send(mouse(50, 15));
    send(mouse(50, 15, 1, true));
    // The push button is down while held, but nothing is reported until the release.
    EXPECT_TRUE(get<button_u>(1)->state);
    EXPECT_TRUE(clicks(actions_of(1)).empty());
    send(mouse(50, 15, 1, false));
    EXPECT_FALSE(get<button_u>(1)->state);
    ASSERT_EQ(clicks(actions_of(1)).size(), 1u);
    EXPECT_EQ(clicks(actions_of(1))[0].code, 2);
    // A push button is already up again when it reports, hence 0 here where a check button reports
    // its new state.
    EXPECT_EQ(clicks(actions_of(1))[0].byte0, 0);

    // Pressed, then the focus goes: released without a report, and the release does nothing.
    send(mouse(50, 15, 1, true));
    // Moving the focus by code while the button is held must drop the press, otherwise the release
    // below would count as a second click.
    window->focus(view(2));
    EXPECT_FALSE(get<button_u>(1)->state);
    send(mouse(50, 15, 1, false));
    // Still the one click from before: the actions are never cleared during the test.
    EXPECT_EQ(clicks(actions_of(1)).size(), 1u);

    // Check with the keyboard: the press arms, the release toggles and reports.
    window->focus(view(2));
    send(key(KEY_ENTER, true));
    // After the press alone the state is unchanged; only the release toggles it.
    EXPECT_FALSE(get<button_u>(2)->state);
    send(key(KEY_ENTER, false));
    EXPECT_TRUE(get<button_u>(2)->state);
    ASSERT_EQ(clicks(actions_of(2)).size(), 1u);
    EXPECT_EQ(clicks(actions_of(2))[0].byte0, 1);
    // Armed, then the pointer leaves: the release clicks nothing.
    send(key(KEY_ENTER, true));
    // The action goes straight to the button, since no pointer movement is needed to disarm a
    // press made with the keyboard.
    get<button_u>(2)->action(view(2), ui::act_mouse_leave, nullptr);
    send(key(KEY_ENTER, false));
    EXPECT_EQ(clicks(actions_of(2)).size(), 1u);

    // Menu: the press clicks at once.
    window->focus(view(3));
    send(key(KEY_ENTER, true));
    // No release has been sent yet, so this click can only come from the press.
    EXPECT_EQ(clicks(actions_of(3)).size(), 1u);
    // A press outside an unfocused button is none of its business.
    send(mouse(500, 500, 1, true));
    // The point 500,500 lies outside all three rectangles, and the count stays at 1.
    EXPECT_EQ(clicks(actions_of(3)).size(), 1u);
}

// The plain template puts one letter before the label, so each look text shows both which look it
// is and which value it was made from: "Ctwo" is the checked and focused look made from value2.
TEST_F(widget_test_t, a_button_common_makes_its_looks_from_its_values_and_its_template)
{
    ASSERT_TRUE(open({{"c", "ui::button_common", "", " value: one\n value2: two\n look_template: btn.plain\n button_type: check\n" +
                                                          at(1, 0, 100, 30, 0)},
                      {"r", "ui::button_common", "", " value: one\n value2: two\n look_template: btn.plain\n button_type: radio\n" +
                                                          at(2, 0, 100, 70, 40)},
                      {"n", "ui::button_common", "", " value: one\n value2: two\n s2_zml: kept\n look_template: btn.plain\n" +
                                                          at(3, 0, 100, 110, 80)},
                      {"z", "ui::button_common", "", " value: big\n look_template: btn.sized\n" + at(4, 10, 20, 200, 190)},
                      {"e", "ui::button_common", "", " value: none\n" + at(5, 0, 100, 300, 250)},
                      {"q", "ui::button_common", "", " value: alone\n look_template: btn.plain\n button_type: check\n" +
                                                          at(6, 0, 100, 350, 320)}}))
        << messages.all();
    auto* check = get<ui::button_common_u>(1);
    auto* radio = get<ui::button_common_u>(2);
    auto* push = get<ui::button_common_u>(3);
    EXPECT_STREQ(check->n_zml.c_str(), "None");
    EXPECT_STREQ(check->s_zml.c_str(), "Sone");
    EXPECT_STREQ(check->d_zml.c_str(), "Done");
    // Only the check button uses its second value, and only in its two checked looks; the radio
    // button below has the same values but takes the first for both.
    EXPECT_STREQ(check->s2_zml.c_str(), "Ctwo");
    EXPECT_STREQ(check->p_zml.c_str(), "Ptwo");
    EXPECT_STREQ(radio->s2_zml.c_str(), "Cone");
    EXPECT_STREQ(radio->p_zml.c_str(), "Pone");
    EXPECT_STREQ(push->p_zml.c_str(), "Pone");
    // A push button has no checked state, so the template leaves its s2_zml text as it was given.
    EXPECT_STREQ(push->s2_zml.c_str(), "kept");
    EXPECT_EQ(check->template_flags, ui::TF_FREE_WIDTH | ui::TF_FREE_HEIGHT);
    // A check button with no second value keeps its label when checked.
    auto* alone = get<ui::button_common_u>(6);
    EXPECT_STREQ(alone->p_zml.c_str(), "Palone");
    EXPECT_STREQ(alone->s2_zml.c_str(), "Calone");

    auto* sized = get<ui::button_common_u>(4);
    EXPECT_EQ(sized->template_flags, 0);
    // The sized template replaces the written rectangle of 10 by 10: from left 10 and bottom 190,
    // the new edges 130 and 220 make it 120 wide and 30 high.
    EXPECT_EQ(sized->coords_r, 130.f);
    EXPECT_EQ(sized->coords_t, 220.f);

    string_dyn_t<> placeholder;
    // Without a template, all five looks take the same placeholder text, filled with the button's
    // value.
    placeholder.printf(ui::WIDGET_PLACEHOLDER_LOOK, "none");
    auto* plain = get<ui::button_common_u>(5);
    for (const string_dyn_t<>* look : {&plain->n_zml, &plain->s_zml, &plain->s2_zml, &plain->d_zml, &plain->p_zml})
        EXPECT_STREQ(look->c_str(), placeholder.c_str());

    // A label with a second value keeps both; without one both take the label.
    check->set_label(string("three"), string("four"));
    // This button already had a second value, so both new texts are kept and its pressed look
    // follows the second, "four".
    EXPECT_STREQ(check->value2.c_str(), "four");
    EXPECT_STREQ(check->p_zml.c_str(), "Pfour");
    plain->set_label(string("five"), string("six"));
    EXPECT_STREQ(plain->value.c_str(), "five");
    // This one had no second value, so the "six" passed along is dropped and both fields hold
    // "five".
    EXPECT_STREQ(plain->value2.c_str(), "five");
    plain->set_look_template(check->look_template.get(), true);
    // Setting the template remakes the looks from the current label, so the placeholder made from
    // "none" is gone.
    EXPECT_STREQ(plain->n_zml.c_str(), "Nfive");
}

}  // namespace
