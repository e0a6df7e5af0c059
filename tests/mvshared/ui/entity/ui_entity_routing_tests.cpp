// entity interface tests: a window's nested and exclusive event captures and their release, keys by focus, Tab and input grab, pointer hiding, and a view's mouse grab, pointer, clicks and focus
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mvshared/entity/entity_file.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_resources.h"
#include "tests/mvshared/render/mm_test_host.h"

using namespace morva;

namespace {

std::vector<std::string> route_log;
// The action code the handler answers true to (-1: none) and the interface clock.
int route_consumes = -1;
double route_now = 100.0;

// A view that logs the notifications it receives ("name!code").
class route_view_t : public ui_view_t {
public:
    void notify(unsigned what) override
    {
        route_log.push_back(std::string(name) + "!" + std::to_string(what));
        ui_view_t::notify(what);
    }
};

// A handler that logs every action as "view:code" and consumes none.
class route_handler_t : public ui_handler_t {
public:
    bool handle(ui_view_t* view, ui_action_type code, ui_act_param_t*) override
    {
        route_log.push_back(std::string(view->name) + ":" + std::to_string(int(code)));
        return int(code) == route_consumes;
    }
};

entity_reg_t view_class = entity_reg_of<route_view_t>("route_view");
entity_reg_t handler_class = entity_reg_of<route_handler_t>("route_handler");

// a and c take part in the focus order (c first); b lies above a; g is a group holding e.
const char* routing_script = R"(estruct { client { entities {
  entity "ui_window_t" { evalues { "coords" : "0 0 400 400" } entities {
    entity "route_view" { evalues { "name" : "a" "layer" : "1" "tab" : "2" "coords" : "0 0 100 100" } }
    entity "route_view" { evalues { "name" : "b" "layer" : "2" "coords" : "0 0 100 100" } }
    entity "route_view" { evalues { "name" : "c" "layer" : "1" "tab" : "1" "coords" : "200 200 300 300" } }
    entity "ui_group_t" { evalues { "name" : "g" "coords" : "300 0 400 100" } entities {
      entity "route_view" { evalues { "name" : "e" "coords" : "300 0 400 100" } } } } } }
  entity "route_handler" { evalues { "name" : "h" } }
} } })";

class ui_entity_routing_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        add_loader(&entity_esc_loader);
        entity_register(&view_class);
        entity_register(&handler_class);
        write_file("ui/routing.esc", routing_script);
        route_consumes = -1;
        route_now = 100.0;
        ui::set_clock([] { return route_now; });
        ASSERT_TRUE(ui_init());
        item = ui_winsert("", "win", 0, "/ui/routing.esc", true);
        ASSERT_NE(item, nullptr) << messages.all();
        ui_wshow(item, 0);
        w = ui_window_of(item);
        route_log.clear();
    }
    void TearDown() override
    {
        if (ui_entity_proc_t* m = ui_entity_proc()) {
            m->shutdown(true);
            for (int i = 0; i < 8; ++i)
                m->system();
        }
        entity_unregister(&view_class);
        entity_unregister(&handler_class);
        ui::set_clock(nullptr);
        mm_fixture_t::TearDown();
    }
    // The view item of the given name anywhere in the window.
    c_item_t* view(const char* name) const
    {
        for (unsigned i = 0; i < w->layer_list_count(); ++i)
            if (std::string(entity_of_item(w->layer_list_at(i))->name) == name)
                return w->layer_list_at(i);
        return nullptr;
    }
    // A key press of the scan code through the window; the log it leaves.
    std::vector<std::string> key(uint16_t code, uint8_t modifiers = 0)
    {
        route_log.clear();
        ui_event_t e;
        e.type = ui::EV_KEY;
        e.key = {true, code, 0, modifiers};
        w->handle_event(&e);
        return take();
    }
    std::vector<std::string> click(float x, float y, bool pressed = true) { return mouse(x, y, 1, pressed); }
    std::vector<std::string> mouse(float x, float y, unsigned buttons = 0, bool pressed = false)
    {
        route_log.clear();
        ui_event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = {x, y, buttons, pressed, false, 0};
        w->handle_event(&e);
        return take();
    }
    static size_t count(const std::vector<std::string>& log, const std::string& line)
    {
        return size_t(std::count(log.begin(), log.end(), line));
    }
    static std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(route_log);
        return out;
    }
    // The capture-ended notifications of the log, in order.
    static std::vector<std::string> capture_ends()
    {
        std::vector<std::string> out;
        for (const std::string& line : take())
            if (line.size() > 2 && line.compare(line.size() - 2, 2, "!8") == 0)
                out.push_back(line);
        return out;
    }

    c_item_t* item = nullptr;
    ui_window_t* w = nullptr;
    const std::string key_down = ":" + std::to_string(int(ui::act_key_down));
    const std::string mouse_down = ":" + std::to_string(int(ui::act_mouse_down));
};

TEST_F(ui_entity_routing_test_t, captures_nest_and_unwind_in_order_with_the_managers_capture_held_once)
{
    w->capture_events(view("a"), true, false);
    w->capture_events(view("b"), true, true);
    EXPECT_EQ(w->capture_view(), view("b"));
    EXPECT_EQ(w->capture_depth(), 2u);
    EXPECT_TRUE(w->capture_exclusive()) << "the latest capture decides";
    EXPECT_FALSE(ui_wcapture(item)) << "the first capture took the manager's capture";

    w->capture_events(view("a"), false, false);
    EXPECT_EQ(w->capture_depth(), 2u) << "only the current capture view may end its capture";
    w->capture_events(view("b"), false, false);
    EXPECT_EQ(w->capture_view(), view("a"));
    EXPECT_FALSE(ui_wcapture(item)) << "a capture is still active";
    w->capture_events(view("a"), false, false);
    EXPECT_EQ(w->capture_depth(), 0u);
    EXPECT_FALSE(w->capture_exclusive());
    EXPECT_FALSE(ui_wcapture(nullptr)) << "the last end freed the manager's capture";
    EXPECT_EQ(capture_ends(), (std::vector<std::string>{"b!8", "a!8"}));
}

TEST_F(ui_entity_routing_test_t, an_exclusive_capture_keeps_keys_and_the_mouse_from_the_other_views)
{
    w->focus(view("c"));
    ASSERT_EQ(w->focus_item(), view("c"));
    EXPECT_EQ(key(30), (std::vector<std::string>{"win" + key_down, "c" + key_down}));

    // Shared: the capture view first, then the focused view; the window itself stays out.
    w->capture_events(view("a"), true, false);
    EXPECT_EQ(key(30), (std::vector<std::string>{"a" + key_down, "c" + key_down}));
    w->capture_events(view("a"), false, false);

    w->capture_events(view("a"), true, true);
    EXPECT_EQ(key(30), (std::vector<std::string>{"a" + key_down}));
    // b lies above a under the pointer, yet only a hears the click (and takes the focus from c).
    std::vector<std::string> log = click(50, 50);
    EXPECT_NE(std::find(log.begin(), log.end(), "a" + mouse_down), log.end());
    for (const std::string& line : log)
        EXPECT_NE(line.rfind("b", 0), 0u) << line;
    EXPECT_EQ(w->focus_item(), view("a"));
    w->capture_events(view("a"), false, false);
    log = click(50, 50);
    EXPECT_NE(std::find(log.begin(), log.end(), "b" + mouse_down), log.end()) << "without a capture b is first again";
}

TEST_F(ui_entity_routing_test_t, hiding_destroying_and_killing_release_captures)
{
    // Hiding the window pops both captures, each notified, and frees the manager's capture.
    w->capture_events(view("a"), true, false);
    w->capture_events(view("b"), true, false);
    ui_whide(item);
    EXPECT_EQ(w->capture_depth(), 0u);
    EXPECT_EQ(capture_ends(), (std::vector<std::string>{"b!8", "a!8"}));
    EXPECT_FALSE(ui_wcapture(nullptr));
    ui_wshow(item, 0);

    // Killing a group ends the captures of the views below it, deep in the stack or not,
    // and lets go of the mouse grab held below it.
    w->capture_events(view("e"), true, false);
    w->capture_events(view("a"), true, false);
    w->capture_events(view("e"), true, false);
    w->grab_mouse(view("e"), true);
    c_item_t* group = view("g");
    w->kill_view(group);
    EXPECT_EQ(w->capture_depth(), 1u);
    EXPECT_EQ(w->capture_view(), view("a"));
    EXPECT_EQ(w->mouse_item(), nullptr);

    // Destruction at level 0 ends the rest.
    w->capture_events(view("b"), true, true);
    take();
    w->destroy(0);
    EXPECT_EQ(w->capture_depth(), 0u);
    EXPECT_EQ(capture_ends(), (std::vector<std::string>{"b!8", "a!8"}));
    EXPECT_FALSE(ui_wcapture(nullptr));
    ui_wremove(item);
    ui_entity_proc()->handler();
}

TEST_F(ui_entity_routing_test_t, keys_go_to_the_focused_view_and_tab_walks_the_focus_order)
{
    EXPECT_EQ(key(30), (std::vector<std::string>{"win" + key_down})) << "no view has the focus";
    // Tab with nothing focused focuses the first of the order: c (tab 1) before a (tab 2).
    key(15);
    EXPECT_EQ(w->focus_item(), view("c"));
    EXPECT_EQ(ui_wfocused(), item);
    EXPECT_EQ(key(30), (std::vector<std::string>{"win" + key_down, "c" + key_down}));
    key(15);
    EXPECT_EQ(w->focus_item(), view("a"));
    EXPECT_TRUE(ui_view_of(view("a"))->is_focused());
    EXPECT_FALSE(ui_view_of(view("c"))->is_focused()) << "the focus grab moved away from c";
    key(15);
    EXPECT_EQ(w->focus_item(), view("c")) << "the order wraps";
    key(15, 2);
    EXPECT_EQ(w->focus_item(), view("a")) << "Shift+Tab walks backward";

    // A view the order cannot use is skipped; with only the focused view left, Tab stays.
    ui_view_of(view("c"))->show(false);
    key(15);
    EXPECT_EQ(w->focus_item(), view("a"));
}

TEST_F(ui_entity_routing_test_t, an_input_grab_takes_the_keys_from_the_focused_view)
{
    w->focus(view("c"));
    w->grab_input(view("b"), true);
    EXPECT_EQ(key(30), (std::vector<std::string>{"win" + key_down, "b" + key_down}));
    w->grab_input(view("b"), false);
    EXPECT_EQ(take(), (std::vector<std::string>{"b!2"})) << "the holder is told it lost the grab";
    EXPECT_EQ(key(30), (std::vector<std::string>{"win" + key_down, "c" + key_down}));

    // A view that takes the input grab with its focus keeps the keys while it is focused.
    ui_view_of(view("a"))->view_flags |= UI_VF_INPUT_GRAB;
    w->focus(view("a"));
    EXPECT_EQ(w->input_item(), view("a"));
    ui_view_of(view("a"))->focus(false);
    EXPECT_EQ(w->input_item(), nullptr);
}

TEST_F(ui_entity_routing_test_t, a_window_that_hides_the_pointer_hides_it_only_while_the_mouse_is_over_it)
{
    c_item_t* other = ui_winsert("", "veiled", UI_WF_HIDE_POINTER, "/ui/routing.esc", false);
    ASSERT_NE(other, nullptr);
    ui_wshow(other, 0);
    ASSERT_NE(ui_pinsert(1, "/ui/routing.esc"), nullptr);
    ui_pshow(1);
    ui_window_t* veiled = ui_window_of(other);
    auto move = [&](float x, float y) {
        ui_event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = {x, y, 0, false, false, 0};
        veiled->handle_event(&e);
        return ui_pindex();
    };
    EXPECT_EQ(move(50, 50), -1) << "entering hides the pointer";
    EXPECT_EQ(move(500, 500), 1) << "leaving shows it again";
    EXPECT_EQ(move(50, 50), -1);
    ui_whide(other);
    EXPECT_EQ(ui_pindex(), 1) << "hiding the window without a handler gives the pointer back";
}

TEST_F(ui_entity_routing_test_t, a_view_holds_the_mouse_grab_and_shows_its_pointer_while_the_mouse_is_over_it)
{
    ASSERT_NE(ui_pinsert(1, "/ui/routing.esc"), nullptr);
    ASSERT_NE(ui_pinsert(2, "/ui/routing.esc"), nullptr);
    ui_pshow(1);
    ui_view_of(view("c"))->pointer = 2;
    const std::string enter = "c:" + std::to_string(int(ui::act_mouse_enter));
    const std::string leave = "c:" + std::to_string(int(ui::act_mouse_leave));

    std::vector<std::string> log = mouse(250, 250);
    EXPECT_EQ(w->mouse_item(), view("c")) << "entering takes the grab";
    EXPECT_EQ(ui_pindex(), 2) << "and shows the view's pointer";
    EXPECT_EQ(count(log, enter), 1u);
    log = mouse(260, 260);
    EXPECT_EQ(count(log, enter), 0u) << "moving inside enters no more";
    EXPECT_EQ(ui_pindex(), 2);

    log = mouse(150, 150);
    EXPECT_EQ(w->mouse_item(), nullptr) << "leaving lets the grab go";
    EXPECT_EQ(ui_pindex(), 1) << "and gives the pointer back";
    EXPECT_EQ(count(log, "c!4"), 1u);
    EXPECT_EQ(count(log, leave), 1u);

    // A view without a pointer of its own leaves the pointer alone; a view above another
    // keeps the mouse from it once it holds the grab.
    log = mouse(50, 50);
    EXPECT_EQ(w->mouse_item(), view("b"));
    EXPECT_EQ(ui_pindex(), 1);
    EXPECT_EQ(count(log, "a:" + std::to_string(int(ui::act_mouse_enter))), 0u);
}

TEST_F(ui_entity_routing_test_t, a_double_click_on_a_view_is_one_multi_click_on_the_second_release)
{
    const std::string multi = "c:" + std::to_string(int(ui::act_multi_click));
    struct step_t {
        bool pressed;
        double at;
        size_t clicks;
    } steps[] = {
        {true, 100.0, 0}, {false, 100.1, 0}, {true, 100.2, 0}, {false, 100.3, 1},
        {true, 101.0, 0}, {false, 101.5, 0}, {true, 101.6, 0}, {false, 101.7, 0},  // too slow
    };
    for (const step_t& s : steps) {
        route_now = s.at;
        EXPECT_EQ(count(click(250, 250, s.pressed), multi), s.clicks) << s.at;
    }
}

TEST_F(ui_entity_routing_test_t, the_focus_follows_the_mouse_unless_the_view_keeps_it)
{
    click(250, 250);
    EXPECT_TRUE(ui_view_of(view("c"))->is_focused()) << "a click focuses the view under the mouse";
    EXPECT_EQ(w->focus_item(), view("c"));
    mouse(150, 150);
    EXPECT_FALSE(ui_view_of(view("c"))->is_focused()) << "leaving takes the focus away";
    EXPECT_EQ(w->focus_item(), nullptr);

    ui_view_of(view("c"))->view_flags |= UI_VF_KEEP_FOCUS;
    click(250, 250);
    mouse(150, 150);
    EXPECT_EQ(w->focus_item(), view("c")) << "a view that keeps its focus keeps it on leaving";
    mouse(50, 50);
    EXPECT_EQ(w->focus_item(), view("b")) << "until another view takes it";
    EXPECT_FALSE(ui_view_of(view("c"))->is_focused());
}

TEST_F(ui_entity_routing_test_t, a_view_leaves_a_handled_mouse_event_to_the_routing_but_consumes_a_handled_key)
{
    ui_view_t* c = ui_view_of(view("c"));
    for (int code : {int(ui::act_mouse_down), int(ui::act_mouse_enter), int(ui::act_mouse_move)}) {
        route_consumes = code;
        c->reset_mouse();
        ui_event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = {250, 250, 1, true, false, 0};
        c->handle_event(&e);
        EXPECT_TRUE(e.alive()) << code;
    }
    route_consumes = int(ui::act_key_down);
    ui_event_t k;
    k.type = ui::EV_KEY;
    k.key = {true, 30, 0, 0};
    c->handle_event(&k);
    EXPECT_FALSE(k.alive());

    // Through the window the event ends with the view that holds the mouse grab.
    route_consumes = -1;
    ASSERT_EQ(w->mouse_item(), view("c"));
    ui_event_t e;
    e.type = ui::EV_MOUSE;
    e.mouse = {250, 250, 1, true, false, 0};
    w->handle_event(&e);
    EXPECT_FALSE(e.alive());
}

}  // namespace
