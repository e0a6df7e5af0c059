// message box: requests through the game process, the answers of its buttons and Escape, and what it holds while open
#include <gtest/gtest.h>

#include "game/ui/menus/menu_registration.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/menu_fixture.h"

using namespace morva;
using menu_test::menu_test_t;

namespace {

// Drives the message box from request to answer: show_message_box fills it, box_frame shows it,
// and a button action, Escape or a plain hide ends it. The tests follow the state through
// is_message_box_open, which reads 0 with nothing asked, 1 from the request on, and then the
// answer. They also check what an open box changes around itself: the suspend counters, the
// pointer and the sound tag.
constexpr int KEY_ESCAPE = 1;

TEST_F(menu_test_t, the_registration_adds_the_menu_classes_and_removes_them_again)
{
    unit_system_t* system = unit_system_t::get_default();
    const char* const names[] = {"msgbox_hdl", "base_menu_hdl", "ui_vehicle"};
    for (const char* name : names)
        EXPECT_NE(system->find_unit_type(string(name)), nullptr) << name;
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        EXPECT_TRUE(register_menu_units(bindery));
    }
    for (const char* name : names)
        EXPECT_EQ(system->find_unit_type(string(name)), nullptr) << name;
    // The classes go back in because the fixture's TearDown runs its own unregister phase after
    // this test.
    bindery_t bindery(BINDERY_REGISTER);
    register_menu_units(bindery);
}

TEST_F(menu_test_t, a_request_fills_the_box_and_reads_open_from_the_request_until_an_answer)
{
    EXPECT_EQ(proc->is_message_box_open(), 0u);
    ASSERT_TRUE(proc->show_message_box(string("@@ui_warning@@"), string("Look out"), 3, 2, -1));
    EXPECT_EQ(proc->is_message_box_open(), 1u) << "before the frame that shows it";
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(100))->value, string("@@ui_warning@@"));
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(110))->value, string("Look out"));
    EXPECT_EQ(static_cast<ui::button_common_u*>(box_view(10))->value, string("@@ui_yes@@"));
    EXPECT_EQ(static_cast<ui::button_common_u*>(box_view(30))->value, string("@@ui_no@@"));
    EXPECT_TRUE(box_view(10)->is_focused()) << "default answer 2 focuses Yes";
    EXPECT_FALSE(box_view(30)->is_focused());

    // A refused request must leave the waiting one untouched, hence the look at the text after it.
    EXPECT_FALSE(proc->show_message_box(string("other"), string("other"), 2, 8, -1)) << "a request waits";
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(110))->value, string("Look out"));
    box_frame();
    EXPECT_TRUE(box_window()->is_visible());
    EXPECT_EQ(proc->is_message_box_open(), 1u);
    EXPECT_FALSE(proc->show_message_box(string("other"), string("other"), 2, 8, -1)) << "the box shows";

    // Another default answer focuses No; a set outside 1 to 3 leaves the buttons alone.
    ui::whide(box_window());
    // Hiding the box freed it for this request, though no button was pressed.
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 1, 8, -1));
    EXPECT_EQ(static_cast<ui::button_common_u*>(box_view(10))->value, string("@@ui_ok@@"));
    EXPECT_TRUE(box_view(30)->is_focused());
    EXPECT_FALSE(box_view(10)->is_focused());
    box_frame();
    ui::whide(box_window());
    // The title and text are replaced even for the unknown set 7, while button 30 still reads
    // Cancel from the request with set 1 before it.
    ASSERT_TRUE(proc->show_message_box(string("t2"), string("x2"), 7, 2, -1));
    EXPECT_EQ(static_cast<ui::text_common_u*>(box_view(110))->value, string("x2"));
    EXPECT_EQ(static_cast<ui::button_common_u*>(box_view(30))->value, string("@@ui_cancel@@"));
}

// Each case gives the button set, the view pressed and the answer expected. Answer 2 stands for
// Yes in set 3 and for OK in set 1, 4 for the button beside it, and 8 for the single button of set
// 2. From the second round on, the request also shows that an answered box accepts a new one.
TEST_F(menu_test_t, each_button_answers_with_its_word_and_hides_the_box)
{
    struct case_t {
        uint32_t buttons;
        unsigned button;
        uint32_t answer;
    } const cases[] = {{3, 10, 2}, {3, 30, 4}, {2, 20, 8}, {1, 10, 2}, {1, 30, 4}};
    for (const case_t& c : cases) {
        ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), c.buttons, 4, -1));
        box_frame();
        EXPECT_TRUE(box_action(c.button, ui::action_type_t(2))) << c.button;
        EXPECT_EQ(proc->is_message_box_open(), c.answer) << c.button;
        EXPECT_FALSE(box_window()->is_visible());
    }
}

TEST_F(menu_test_t, escape_leaves_a_question_open_and_closes_a_box_with_one_button)
{
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 3, 4, -1));
    box_frame();
    // The action reports the key as handled although the box stays open, so true alone does not
    // mean an answer was given.
    EXPECT_TRUE(box_action(10, ui::act_key_down, KEY_ESCAPE));
    EXPECT_EQ(proc->is_message_box_open(), 1u);
    EXPECT_TRUE(box_window()->is_visible());
    // Answering the question frees the box for the next request.
    EXPECT_TRUE(box_action(10, ui::action_type_t(2)));

    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 2, 8, -1));
    box_frame();
    EXPECT_FALSE(box_action(20, ui::act_key_down, 28)) << "another key";
    EXPECT_TRUE(box_action(20, ui::act_key_down, KEY_ESCAPE));
    // Escape gives the same 8 that pressing button 20 would.
    EXPECT_EQ(proc->is_message_box_open(), 8u);
    EXPECT_FALSE(box_window()->is_visible());
}

TEST_F(menu_test_t, while_open_the_world_is_held_and_a_box_hidden_by_other_code_answers_nothing)
{
    // The counters are compared with their values before the request, so the test does not depend
    // on what else holds them.
    const uint32_t before[3] = {proc->update_suspend, proc->physics_suspend, proc->visibility_suspend};
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 2, 8, -1));
    box_frame();
    EXPECT_EQ(proc->update_suspend, before[0] + 1);
    EXPECT_EQ(proc->physics_suspend, before[1] + 1);
    EXPECT_EQ(proc->visibility_suspend, before[2] + 1);
    // Rendering is not held, unlike the other three.
    EXPECT_EQ(proc->render_suspend, 0u);
    // This hide passes by the buttons: the result must be 0, not the default answer 8, and each
    // counter must still drop back by one.
    ui::whide(box_window());
    EXPECT_EQ(proc->is_message_box_open(), 0u);
    EXPECT_EQ(proc->update_suspend, before[0]);
    EXPECT_EQ(proc->physics_suspend, before[1]);
    EXPECT_EQ(proc->visibility_suspend, before[2]);
}

TEST_F(menu_test_t, a_box_asked_with_a_pointer_shows_it_and_the_interface_sounds_until_it_closes)
{
    ASSERT_EQ(ui::pindex(), 0);
    // The last argument is the pointer to show, here 2, where the other tests pass -1 for none.
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 2, 8, 2));
    box_frame();
    EXPECT_EQ(ui::pindex(), 2);
    EXPECT_EQ(sound_tag(), 20);
    EXPECT_TRUE(box_action(20, ui::action_type_t(2)));
    // Closing brings back the pointer that was showing before the box, 0, and the sound tag
    // returns from 20 to 10.
    EXPECT_EQ(ui::pindex(), 0);
    EXPECT_EQ(sound_tag(), 10);
    EXPECT_EQ(box()->pointer, -1);

    // Without a pointer neither the pointer nor the sounds change.
    ui::pshow(1);
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), 2, 8, -1));
    box_frame();
    EXPECT_EQ(ui::pindex(), 1);
    EXPECT_EQ(sound_tag(), 10);
    EXPECT_TRUE(box_action(20, ui::action_type_t(2)));
    EXPECT_EQ(ui::pindex(), 1);
    EXPECT_EQ(sound_tag(), 10);
}

}  // namespace
