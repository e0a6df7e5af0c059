// interface views and groups: hit testing, click counting, lookup by id, fitting and refused roots
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace morva;
using namespace ui_test;

namespace {

// Two views side by side; view 2 carries an area left of its coords.
std::string two_views()
{
    // The arguments of rect are left, right, top, bottom, with y growing upward: view 1 covers x
    // 10 to 20 and y 30 to 40.
    return window_text("rec_handler", {{"a", "ui::view", "w", " id: 1\n" + rect(10, 20, 40, 30)},
                                       {"b", "ui::view", "w",
                                        " id: 2\n" + rect(100, 200, 200, 100) +
                                            " area_l: 50\n area_r: 60\n area_t: 60\n area_b: 50\n"}});
}

}  // namespace

TEST_F(ui_fixture_t, hit_test_uses_coords_without_area_and_counts_edges_inside)
{
    ASSERT_TRUE(open(two_views())) << messages.all();
    EXPECT_FALSE(view(1)->has_area_set());
    EXPECT_TRUE(view(2)->has_area_set());
    struct case_t {
        unsigned id;
        float x, y;
        bool inside;
    } cases[] = {
        {1, 10, 30, true},  {1, 20, 40, true},  {1, 15, 35, true},  {1, 20.01f, 35, false}, {1, 15, 29.9f, false},
        {2, 50, 50, true},  {2, 60, 60, true},  {2, 150, 150, false},  // the area, not the coords
    };
    for (const case_t& c : cases) {
        ui::view_u* v = view(c.id);
        // Each case starts with the pointer outside and the previous grab released, so that no
        // result carries over from the case before.
        v->reset_mouse();
        window->grab_mouse(window->mouse_view(), false);
        ui::event_t e = mouse(c.x, c.y);
        // The event goes straight to the view, past the window's routing, so only the view's own
        // hit test decides.
        v->handle_event(&e);
        EXPECT_EQ(v->is_mouse_inside(), c.inside) << c.id << " at " << c.x << "," << c.y;
    }
    // Setting one area edge with notification makes the area the hit-test rectangle.
    ui::view_u* a = view(1);
    // The point 15,35 was inside view 1 in the table above. With an area reaching only from 0 to 5
    // it is outside, although the coords have not changed.
    a->set_area({0, 5, 5, 0}, true);
    EXPECT_TRUE(a->has_area_set());
    a->reset_mouse();
    ui::event_t e = mouse(15, 35);
    a->handle_event(&e);
    EXPECT_FALSE(a->is_mouse_inside());
}

TEST_F(ui_fixture_t, multi_click_fires_on_second_release_for_views_and_on_second_press_for_the_window)
{
    ASSERT_TRUE(open(two_views())) << messages.all();
    ui::view_u* a = view(1);
    // Entries have the form id:code, so the same code 14 is logged with 1 for the view and with 0
    // for the window.
    const std::string view_click = "1:14", window_click = "0:14";
    // The press at 100.2 completes the window's double click and the release at 100.3 the view's.
    // In the second half the button is held from 101.0 to 102.0, so the press at 102.1 and the
    // release at 102.2 only begin a new count and both totals stay at 1.
    struct step_t {
        bool pressed;
        double at;
        // These are running totals, as the log is not emptied between steps.
        size_t view_clicks, window_clicks;
    } steps[] = {
        {true, 100.0, 0, 0}, {false, 100.1, 0, 0}, {true, 100.2, 0, 1}, {false, 100.3, 1, 1},
        // A release long after its press starts a new count.
        {true, 101.0, 1, 1}, {false, 102.0, 1, 1}, {true, 102.1, 1, 1}, {false, 102.2, 1, 1},
    };
    for (const step_t& s : steps) {
        // The clock is moved before the event is sent, because the fixture's clock reads g_now
        // when asked.
        g_now = s.at;
        ui::event_t e = mouse(15, 35, 1, s.pressed);
        window->handle_event(&e);
        EXPECT_EQ(count(view_click), s.view_clicks) << s.at;
        EXPECT_EQ(count(window_click), s.window_clicks) << s.at;
    }
    (void)a;
}

TEST_F(ui_fixture_t, get_finds_only_public_views_of_nested_groups_and_keeps_searching_outside)
{
    // The closed group keeps ids of 100 and above to itself. Its view "inner" shares id 100 with
    // "later" in the window, so a search that stopped at the hidden one would return null or the
    // wrong view.
    ASSERT_TRUE(open(window_text("rec_handler",
                                 {{"g", "closed_group", "w", " id: 50\n"},
                                  {"inner", "ui::view", "g", " id: 100\n"},
                                  {"later", "ui::view", "w", " id: 100\n"},
                                  {"pub", "ui::view", "g", " id: 7\n"},
                                  {"same", "ui::group", "w", " id: 8\n"},
                                  {"samekid", "ui::view", "same", " id: 8\n"}})))
        << messages.all();
    ui::view_u* later = window->get(100, true);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->get_system(), window->get_system());
    EXPECT_EQ(later->my_parent.get(), window.get());  // the inner view is hidden by its group
    EXPECT_NE(window->get(7, true), nullptr);
    EXPECT_EQ(window->get(8, true)->is_group(), true);  // a group's own id wins over its child
    EXPECT_EQ(window->get(9, false), nullptr);
}

TEST_F(ui_fixture_t, fitting_group_takes_first_child_exactly_and_ignores_a_zero_width_second)
{
    // The first child is only 0.05 wide and must be taken over without rounding. The second has no
    // width; if it were joined in, the left edge would become 0 and the top 300.
    ASSERT_TRUE(open(window_text("rec_handler", {{"g", "ui::group", "w", " id: 5\n fitting: true\n"},
                                                 {"a", "ui::view", "g", " id: 1\n" + rect(10, 10.05f, 50, 40)},
                                                 {"b", "ui::view", "g", " id: 2\n" + rect(0, 0, 300, 0)}})))
        << messages.all();
    auto* g = static_cast<ui::group_u*>(view(5));
    // The change is noted first and the update then fits the group, without waiting for a frame.
    g->group_changed();
    g->group_update();
    ui_rect_t r = g->get_coords();
    EXPECT_FLOAT_EQ(r.left, 10);
    EXPECT_FLOAT_EQ(r.right, 10.05f);
    EXPECT_FLOAT_EQ(r.top, 50);
    EXPECT_FLOAT_EQ(r.bottom, 40);
}

TEST_F(ui_fixture_t, window_file_roots_other_than_windows_are_refused)
{
    // The first text is readable but has a group as its root; the second names a type that the
    // bank does not know.
    struct case_t {
        const char* text;
        const char* message;
    } cases[] = {
        {"VktNunit\n{\nui::group : g {\n id: 3\n}\n}\n", "but the code expected"},
        {"VktNunit\n{\nnowhere : g {\n}\n}\n", "is not a unit type name"},
    };
    for (const case_t& c : cases) {
        // A capture of its own for each case keeps the message of the first from satisfying the
        // check of the second.
        message_capture_t local;
        EXPECT_EQ(open(c.text), nullptr);
        EXPECT_TRUE(local.has(c.message)) << local.all();
    }
    // After the garbage is cleaned the name "g" must be gone, which shows that a refused load
    // leaves no unit behind.
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("g"), nullptr);
}

TEST_F(ui_fixture_t, window_without_handler_works_and_its_actions_answer_false)
{
    ASSERT_TRUE(open(window_text(nullptr, {{"a", "ui::view", "w", " id: 1\n tab: 0\n" + rect(10, 20, 40, 30)}})))
        << messages.all();
    EXPECT_EQ(window->get_handler(), nullptr);
    // With no handler to ask, the action is answered with false. The press sent next still enters
    // and focuses the view, so that behaviour does not depend on a handler.
    EXPECT_FALSE(window->action(view(1), ui::act_mouse_down, nullptr));
    send(mouse(15, 35, 1, true));
    EXPECT_TRUE(view(1)->is_mouse_inside());
    EXPECT_TRUE(view(1)->is_focused());
    EXPECT_TRUE(g_log.empty());
}
