// widget test support: the widget classes in the real host's resource manager, window files and templates held in the tests, a recording handler and a frame clock
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/window.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/ui/ui_text_fixture.h"

namespace widget_test {

// One action a window's handler saw.
struct act_t {
    unsigned id;  // the view's id
    int code;
    int value;    // the parameter's value (0 without one)
    int byte0;    // its first byte (0 without one)
    int extra = 0;          // its extra word (an item's index)
    std::string zml = "";   // an item action's zml text
    std::string text = "";  // an item action's text, or an edit action's text
};
extern std::vector<act_t> g_actions;
// While set, the handler rejects every proposed edit of an input line (action 3).
extern bool g_reject_edits;

// Records every action except focus and pointer traffic (codes 0, 1 and 12 to 19), with
// the texts of item actions (20 to 24) and edit actions (3, 4).
using morva::ui::handler_u;
class log_handler_u : public handler_u {
    MV_UNIT_CLASS(log_handler_u, handler_u)
public:
    bool handle(morva::ui::view_u* view, morva::ui::action_type_t code, morva::ui::act_param_t* param) override;
};

// A render context of a 1024 x 768 screen: reference units are pixels.
class screen_context_t : public morva_test::game_recording_context_t {
public:
    void get_size(int32_t* w, int32_t* h) override
    {
        *w = 1024;
        *h = 768;
    }
};

// One unit of a window file: its unit name, type, enclosing group (empty for the window)
// and attribute lines. Groups (portals, and units other units name as parent) get their
// children lists.
struct unit_line_t {
    std::string name;
    std::string type;
    std::string parent;
    std::string attrs;
};

// Attribute lines of a view: id and coords.
std::string at(unsigned id, float l, float r, float t, float b);
// A quoted value for a window file: quotes and backslashes escaped.
std::string quoted(const std::string& text);

// The real host's "mm" process with fonts, materials and texture objects (the test font as
// the default font, the 32 x 16 material "/ui/pic.mat", a 4 x 4 placeholder material), the
// widget classes registered in the default unit system through a bindery, the interface
// manager drawing on a 1024 x 768 screen, the template files of the tests loaded by the
// template manager, and the host's frame clock on a fake timer.
class widget_test_t : public zml_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window file of the units, with a handler of the type (the recording one unless
    // named) when asked; written to
    // the union path.
    void write_window(const std::string& path, const std::string& window_name, const std::vector<unit_line_t>& units,
                      bool handler = true, const std::string& window_attrs = "",
                      const std::string& handler_type = "log_handler");
    // Writes the units as "/ui/test.vkt" and inserts the window through the manager as a
    // self-managed (shown) window: null on failure.
    morva::ui::window_u* open(const std::vector<unit_line_t>& units, const std::string& window_attrs = "");
    morva::ui::view_u* view(unsigned id) { return window ? window->get(id, false) : nullptr; }
    template <class T>
    T* get(unsigned id)
    {
        return static_cast<T*>(view(id));
    }
    // One frame: the clock advances by seconds, the window's handler runs and it draws.
    void frame(float seconds = 0.05f);
    void send(morva::ui::event_t e)
    {
        if (window)
            window->handle_event(&e);
    }
    static morva::ui::event_t mouse(float x, float y, unsigned buttons = 0, bool pressed = false);
    static morva::ui::event_t key(uint16_t code, bool pressed);
    // The pointer moved to (x, y), pressed and released there with the primary button.
    void click_at(float x, float y);
    // The actions of the view with the id, in order.
    std::vector<act_t> actions_of(unsigned id) const;
    // The registered class names from the first one named to the end of the bank.
    std::vector<std::string> class_names_from(const char* first) const;

    screen_context_t rc;
    std::unique_ptr<morva::ui::manager_t> ui_manager;
    morva::owner_ptr_t<morva::ui::template_manager_u> templates;
    morva::owner_ptr_t<morva::ui::window_u> window;
};

}  // namespace widget_test
