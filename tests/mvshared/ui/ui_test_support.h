// interface test support: a unit system with the interface classes, recording handlers and window-file text
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/window_file.h"
#include "tests/mvcore/message_capture.h"

namespace ui_test {

using morva::ui::group_u;
using morva::ui::handler_u;

// What the recording handlers saw, in order.
extern std::vector<std::string> g_log;
extern double g_now;
// The view a "steer" handler names as the next and previous focus.
extern unsigned g_steer_id;

class rec_handler_u : public handler_u {
    MV_UNIT_CLASS(rec_handler_u, handler_u)
public:
    bool handle(morva::ui::view_u* view, morva::ui::action_type_t code, morva::ui::act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    virtual const char* tag() const { return "rec"; }
};

class other_handler_u : public rec_handler_u {
    MV_UNIT_CLASS(other_handler_u, rec_handler_u)
public:
    const char* tag() const override { return "other"; }
};

class steer_handler_u : public rec_handler_u {
    MV_UNIT_CLASS(steer_handler_u, rec_handler_u)
public:
    morva::ui::view_u* next_focus(morva::ui::view_u* view) override;
    morva::ui::view_u* prev_focus(morva::ui::view_u* view) override { return next_focus(view); }
};

// A group whose children with an id of 100 or more are its inner parts.
class closed_group_u : public group_u {
    MV_UNIT_CLASS(closed_group_u, group_u)
public:
    bool public_component(morva::ui::view_u* view) override { return view->id < 100 && group_u::public_component(view); }
};

// One view line of a window file.
struct view_line_t {
    const char* unit;    // unit name
    const char* type;    // "ui::view", "ui::group", ...
    const char* parent;  // enclosing group's unit name
    std::string attrs;   // further attribute lines
};

// A window file with a window named "w", an optional handler "h" of a type, and views
// whose children lists follow their parent names.
std::string window_text(const char* handler_type, const std::vector<view_line_t>& views, const std::string& window_attrs = "");
std::string rect(float l, float r, float t, float b);

class ui_fixture_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads a window file held in text; the window is set up and shown.
    morva::ui::window_u* open(const std::string& text, bool show = true);
    morva::ui::view_u* view(unsigned id) { return window->get(id, false); }
    static morva::ui::event_t mouse(float x, float y, unsigned buttons = 0, bool pressed = false);
    static morva::ui::event_t key(uint16_t code, bool pressed, uint8_t modifiers = 0);
    void send(morva::ui::event_t e) { window->handle_event(&e); }
    size_t count(const std::string& entry) const;

    std::unique_ptr<morva::unit_bank_t> bank;
    std::unique_ptr<morva::unit_system_t> system;
    // The one manager, made without a host: no process list, no command registry.
    std::unique_ptr<morva::ui::manager_t> manager;
    morva::owner_ptr_t<morva::ui::window_u> window;
    message_capture_t messages;
};

}  // namespace ui_test
