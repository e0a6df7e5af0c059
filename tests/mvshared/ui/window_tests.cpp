// interface windows: layers, focus order, grabs, captures, routing and handler replacement
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace morva;
using namespace ui_test;

namespace {

std::string layered(const char* handler = "rec_handler")
{
    return window_text(handler, {{"l5", "ui::view", "w", " id: 5\n layer: 5\n tab: 1\n" + rect(0, 100, 100, 0)},
                                 {"l1", "ui::view", "w", " id: 1\n layer: 1\n tab: 2\n" + rect(0, 100, 100, 0)},
                                 {"l2", "ui::view", "w", " id: 2\n layer: 2\n tab: 3\n" + rect(0, 100, 100, 0)}});
}

}  // namespace

TEST_F(ui_fixture_t, inserted_view_goes_below_its_layer_and_last_view_out_deletes_the_record)
{
    ASSERT_TRUE(open(layered())) << messages.all();
    ASSERT_EQ(window->layer_count(), 3u);
    unit_base_t* created = system->create_unit(string("ui::view"));
    ASSERT_NE(created, nullptr);
    auto* extra = static_cast<ui::view_u*>(created);
    extra->id = 9;
    extra->layer = 2;
    owner_ptr_t<ui::view_u> holder;
    holder.set(extra);
    window->_insert_view(holder, nullptr);
    // Layer list: 1, then layer 2 with the new view first (drawn below), then 5.
    ASSERT_EQ(window->layer_list_count(), 4u);
    EXPECT_EQ(window->layer_list_at(1), extra);
    EXPECT_EQ(window->layer_list_at(2)->id, 2u);
    EXPECT_EQ(window->layer_at(1).first, extra);
    EXPECT_EQ(extra->my_parent.get(), window.get());

    window->kill_view(view(5));
    EXPECT_EQ(window->layer_count(), 2u);
    EXPECT_EQ(window->code2layer(5, false), nullptr);
    window->kill_view(extra);
    ASSERT_NE(window->code2layer(2, false), nullptr);
    EXPECT_EQ(window->code2layer(2, false)->first->id, 2u);
}

TEST_F(ui_fixture_t, focus_order_asks_the_handler_first_and_tab_focuses_the_first_view)
{
    ASSERT_TRUE(open(layered("steer_handler"))) << messages.all();
    // Tab with nothing focused focuses the first view of the focus order.
    send(key(15, true));
    EXPECT_TRUE(view(5)->is_focused());
    EXPECT_EQ(ui::wfocused(), window.get());
    // Tab moves along the order, wrapping at the end.
    send(key(15, true));
    EXPECT_TRUE(view(1)->is_focused());
    EXPECT_FALSE(view(5)->is_focused());
    send(key(15, true));
    send(key(15, true));
    EXPECT_TRUE(view(5)->is_focused());
    // The handler's answer wins over the order.
    g_steer_id = 2;
    send(key(15, true));
    EXPECT_TRUE(view(2)->is_focused());
    // Shift+Tab when the handler answers the view itself: consumed, focus stays.
    send(key(15, true, 2));
    EXPECT_TRUE(view(2)->is_focused());
}

TEST_F(ui_fixture_t, exclusive_capture_keeps_keys_from_the_focused_view)
{
    ASSERT_TRUE(open(layered())) << messages.all();
    window->focus(view(1));
    ASSERT_TRUE(view(1)->is_focused());
    window->capture_events(view(2), true, true);
    g_log.clear();
    send(key(30, true));
    EXPECT_EQ(count("2:7"), 1u);
    EXPECT_EQ(count("1:7"), 0u);
    window->capture_events(view(2), false, false);
    send(key(30, true));
    EXPECT_EQ(count("1:7"), 1u);
}

TEST_F(ui_fixture_t, mouse_grab_in_layer_two_lets_layer_five_see_the_event_first_but_not_layer_one)
{
    ASSERT_TRUE(open(layered())) << messages.all();
    window->grab_mouse(view(2), true);
    g_log.clear();
    send(mouse(50, 50));
    EXPECT_EQ(count("5:16"), 1u);  // layer 5 entered and took the grab
    EXPECT_EQ(count("2:17"), 1u);  // the old holder left
    EXPECT_EQ(count("1:16"), 0u);
    EXPECT_EQ(window->mouse_view(), view(5));
}

TEST_F(ui_fixture_t, a_move_from_one_view_onto_its_neighbour_enters_the_neighbour_at_once)
{
    // Two views side by side in one layer; the pointer leaves the first for the second in
    // one motion. The second hears it arrive with that motion, so a press that follows
    // finds the pointer inside it.
    ASSERT_TRUE(open(window_text("rec_handler", {{"a", "ui::view", "w", " id: 1\n layer: 2\n" + rect(0, 100, 100, 0)},
                                                 {"b", "ui::view", "w", " id: 2\n layer: 2\n" + rect(100, 200, 100, 0)}})))
        << messages.all();
    send(mouse(50, 50));
    ASSERT_EQ(window->mouse_view(), view(1));
    g_log.clear();
    send(mouse(150, 50));
    EXPECT_EQ(count("1:17"), 1u);  // the first left
    EXPECT_EQ(count("2:16"), 1u);  // the second entered and took the grab
    EXPECT_EQ(window->mouse_view(), view(2));
}

TEST_F(ui_fixture_t, a_move_off_every_view_leaves_the_event_alive_for_the_windows_below)
{
    // The pointer leaves the grab holder for a place no view of the window covers: the
    // holder lets go and the motion stays alive, so that the manager hands it on to the
    // window under the pointer (a button of another window hears it arrive before the
    // press). A motion that stays on the holder ends in its window.
    ASSERT_TRUE(open(window_text("rec_handler", {{"a", "ui::view", "w", " id: 1\n layer: 2\n" + rect(0, 100, 100, 0)}})))
        << messages.all();
    send(mouse(50, 50));
    ASSERT_EQ(window->mouse_view(), view(1));
    ui::event_t inside = mouse(60, 50);
    window->handle_event(&inside);
    EXPECT_FALSE(inside.alive()) << "the holder's own motion";
    ui::event_t outside = mouse(300, 50);
    window->handle_event(&outside);
    EXPECT_EQ(window->mouse_view(), nullptr);
    EXPECT_TRUE(outside.alive()) << "no view of this window took the motion";
}

TEST_F(ui_fixture_t, hiding_a_group_releases_the_grabs_of_its_descendants)
{
    ASSERT_TRUE(open(window_text("rec_handler", {{"g", "ui::group", "w", " id: 5\n"},
                                                 {"inner", "ui::group", "g", " id: 6\n"},
                                                 {"v", "ui::view", "inner", " id: 7\n"}})))
        << messages.all();
    ui::view_u* v = view(7);
    window->grab_input(v, true);
    window->grab_mouse(v, true);
    window->grab_focus(v, true);
    view(5)->show(false);
    EXPECT_EQ(window->input_view(), nullptr);
    EXPECT_EQ(window->mouse_view(), nullptr);
    EXPECT_EQ(window->focus_view(), nullptr);
    EXPECT_FALSE(v->is_visible());
    EXPECT_FALSE(v->is_active());
}

TEST_F(ui_fixture_t, hiding_a_window_pops_nested_captures_and_releases_the_manager_capture_once)
{
    ASSERT_TRUE(open(layered())) << messages.all();
    window->capture_events(view(1), true, false);
    window->capture_events(view(2), true, false);
    EXPECT_EQ(ui::wcaptured(), window.get());
    EXPECT_EQ(window->capture_depth(), 2u);
    // Ending a capture that is not the current one does nothing.
    window->capture_events(view(1), false, false);
    EXPECT_EQ(window->capture_depth(), 2u);
    window->show(false);
    EXPECT_EQ(window->capture_depth(), 0u);
    EXPECT_EQ(ui::wcaptured(), nullptr);
    EXPECT_FALSE(ui::wcapture(nullptr));  // nothing left to release
}

TEST_F(ui_fixture_t, replaced_handler_is_destroyed_before_the_new_one_is_created)
{
    ASSERT_TRUE(open(layered())) << messages.all();
    EXPECT_EQ(g_log.front(), "create:rec");
    g_log.clear();
    ASSERT_TRUE(window->create_handler(string("other_handler")));
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "destroy:rec");
    EXPECT_EQ(g_log[1], "create:other");
    EXPECT_EQ(window->get_handler()->window_link.get(), window.get());
    // An empty type name leaves the window without a handler.
    g_log.clear();
    window->create_handler(string(""));
    EXPECT_EQ(window->get_handler(), nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"destroy:other"});
}

TEST_F(ui_fixture_t, a_window_file_failing_after_its_handler_line_gives_no_window_and_calls_no_handler)
{
    // The view's unknown attribute fails the file while the window still holds the
    // placeholder of its handler.
    EXPECT_EQ(open(window_text("rec_handler", {{"v", "ui::view", "w", " no_such_attribute: 1\n"}})), nullptr);
    EXPECT_TRUE(messages.has("no_such_attribute")) << messages.all();
    EXPECT_TRUE(g_log.empty());
}
