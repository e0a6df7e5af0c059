// interface test support: a unit system with the interface classes, recording handlers and window-file text
#include <gtest/gtest.h>

#include "ui_test_support.h"

#include <cstdio>

#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace ui_test {

std::vector<std::string> g_log;
double g_now = 100.0;
unsigned g_steer_id = 0;

MV_UNIT_DEFINE(rec_handler_u)
MV_UNIT_DEFINE(other_handler_u)
MV_UNIT_DEFINE(steer_handler_u)
MV_UNIT_DEFINE(closed_group_u)

bool rec_handler_u::handle(ui::view_u* view, ui::action_type_t code, ui::act_param_t*)
{
    // An entry is the view id, a colon and the action code, so "1:14" is code 14 on view 1; a null
    // view is written as 0. Returning false leaves the action unclaimed, so recording does not
    // replace the window's own response.
    g_log.push_back(std::to_string(view ? view->id : 0) + ":" + std::to_string(int(code)));
    return false;
}
void rec_handler_u::on_wcreate() { g_log.push_back(std::string("create:") + tag()); }
void rec_handler_u::on_wdestroy() { g_log.push_back(std::string("destroy:") + tag()); }

ui::view_u* steer_handler_u::next_focus(ui::view_u*)
{
    // Null means no opinion and leaves the choice to the window's focus order. That is the answer
    // while g_steer_id is 0 or the handler has no window.
    ui::window_u* w = window_link.get();
    return w && g_steer_id ? w->get(g_steer_id, false) : nullptr;
}

std::string rect(float l, float r, float t, float b)
{
    char text[160];
    snprintf(text, sizeof text, " coords_l: %g\n coords_r: %g\n coords_t: %g\n coords_b: %g\n", l, r, t, b);
    return text;
}

std::string window_text(const char* handler_type, const std::vector<view_line_t>& views, const std::string& window_attrs)
{
    // Children lists of every group, in file order.
    auto children_of = [&](const std::string& parent) {
        // The count stands before the entries in the text but is known only after the loop, so the
        // entries are gathered first. Two views a and b under "w" give my_children: 2, then
        // my_children[0]: a and my_children[1]: b.
        std::string list;
        unsigned n = 0;
        for (const view_line_t& v : views)
            if (parent == v.parent)
                list += " my_children[" + std::to_string(n++) + "]: " + v.unit + "\n";
        return " my_children: " + std::to_string(n) + "\n" + list;
    };
    std::string s = "VktNunit\n{\nui::window : w {\n";
    s += std::string(" window_handler: ") + (handler_type ? "h" : "null") + "\n";
    s += children_of("w") + window_attrs + "}\n";
    if (handler_type)
        s += std::string(handler_type) + " : h {\n window_link: w\n}\n";
    for (const view_line_t& v : views) {
        s += std::string(v.type) + " : " + v.unit + " {\n";
        if (std::string(v.type) != "ui::view")
            s += children_of(v.unit);
        // The attributes are joined on as they are, so a caller's non-empty attrs must end with a
        // newline or my_parent would land on the same line.
        s += v.attrs + " my_parent: " + v.parent + "\n}\n";
    }
    return s + "}\n";
}

void ui_fixture_t::SetUp()
{
    g_log.clear();
    g_now = 100.0;
    g_steer_id = 0;
    // Time stands still unless a test moves g_now, which makes click timing exact.
    ui::set_clock([] { return g_now; });
    bank.reset(new unit_bank_t);
    ui::register_ui_units(*bank, 0);
    rec_handler_u::register_class(*bank);
    other_handler_u::register_class(*bank);
    steer_handler_u::register_class(*bank);
    closed_group_u::register_class(*bank);
    // The system is built on the bank and made the default before the manager is created; TearDown
    // takes them apart in the reverse order.
    system.reset(new unit_system_t(*bank));
    system->set_default();
    manager.reset(new ui::manager_t);
}

void ui_fixture_t::TearDown()
{
    // The window goes first, while its manager exists, and the garbage is cleaned while the system
    // is still there to hold the units.
    window.clear();
    manager.reset();
    unit_system_t::clean_garbage();
    system.reset();
    bank.reset();
    ui::set_clock(nullptr);
}

ui::window_u* ui_fixture_t::open(const std::string& text, bool show)
{
    fs_test::mem_file_t file(text, "/ui/t.vkt");
    window.set(ui::load_window_file(file));
    if (!window)
        return nullptr;
    window->setup();
    if (show)
        window->show(true);
    return window.get();
}

ui::event_t ui_fixture_t::mouse(float x, float y, unsigned buttons, bool pressed)
{
    ui::event_t e;
    e.type = ui::EV_MOUSE;
    e.mouse = {x, y, buttons, pressed, false, 0};
    return e;
}

ui::event_t ui_fixture_t::key(uint16_t code, bool pressed, uint8_t modifiers)
{
    ui::event_t e;
    e.type = ui::EV_KEY;
    // The fields are not in the order of the parameters: pressed comes before the code.
    e.key = {pressed, code, 0, modifiers};
    return e;
}

// Whole entries are compared, so counting "1:1" does not include "1:14".
size_t ui_fixture_t::count(const std::string& entry) const
{
    size_t n = 0;
    for (const std::string& s : g_log)
        n += s == entry;
    return n;
}

}  // namespace ui_test
