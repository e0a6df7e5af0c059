// widget test support: the widget classes in the real host's resource manager, window files and templates held in the tests, a recording handler and a frame clock
#include "tests/game/ui/widgets/widget_fixture.h"

#include <cstdio>

#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_registration.h"
#include "host_api/host_api_exports.h"
#include "mvcore/timers/timers.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;

namespace widget_test {

// Runs interface windows with no display behind them and records what their handlers receive. The
// set-up registers the classes and writes the template files, open() turns a list of units into a
// window file and has the manager insert it, and frame() moves a fake clock on before it runs and
// draws the window. The handler puts what it sees into g_actions, which actions_of() filters by
// view. That list and g_reject_edits are globals shared by the tests of the process, so SetUp
// resets both. Units go before the manager at the end, and classes only after the units.
std::vector<act_t> g_actions;
bool g_reject_edits = false;

MV_UNIT_DEFINE(log_handler_u)

namespace {

// Fake time in microseconds. It stands still until frame() adds to it, so events sent between two
// frames all happen at the same moment.
uint64_t g_usec = 0;
uint64_t read_clock() { return g_usec; }

// The templates of the tests, one file per widget kind.
const char* const text_templates = R"(VktNunit
{
ui::text_template : txt.swap {
 text: "%1 %0"
}
ui::text_template : txt.wide {
 width: 150
 text: "[%0]"
}
}
)";
// Each attribute starts its text with a different letter, so the text a button shows tells which
// attribute it came from.
const char* const button_templates = R"(VktNunit
{
ui::button_template : btn.plain {
 n_zml: "N%0"
 s_zml: "S%0"
 s2_zml: "C%0"
 p_zml: "P%0"
 d_zml: "D%0"
}
ui::button_template : btn.sized {
 width: 120
 height: 30
 n_zml: "N%0"
}
}
)";
const char* const inputline_templates = R"(VktNunit
{
ui::inputline_template : inp.short {
 width: 200
 style: "[%s]"
 cursor: "|"
 limit: 4
 keep_input: false
}
ui::inputline_template : inp.free {
 limit: nil
}
}
)";
const char* const frame_templates = R"(VktNunit
{
ui::frame_template : frm.box {
 color: 4278190335
 corner: "/ui/corner.mat"
 tile: false
 text_zml: "[%0]"
}
}
)";
// The two directions differ in letter, background and margin, so values taken from the wrong
// direction show up in a test.
const char* const slider_templates = R"(VktNunit
{
ui::slider_template : sld.both {
 n_zml_vert: "V%0"
 n_background_vert: "v"
 margin_vert: 3
 n_zml_horiz: "H%0"
 n_background_horiz: "h"
 margin_horiz: 5
}
}
)";

}  // namespace

bool log_handler_u::handle(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param)
{
    // Gives the same answer as for a recorded action, so leaving these codes out changes nothing
    // for the view.
    if (code <= 1 || (code >= 12 && code <= 19))
        return false;
    // View and parameter may both be null; an action without a view is recorded under id 0.
    act_t a = {view ? view->id : 0, int(code), param ? param->value : 0, param ? param->bytes[0] : 0};
    if (param) {
        a.extra = param->extra;
        // The code alone decides which derived parameter the pointer is cast to, so these ranges
        // must match the codes sent with that type.
        if (code >= 20 && code <= 24) {
            const auto* item = static_cast<const ui::list_item_param_t*>(param);
            a.zml = item->zml;
            a.text = item->text;
        } else if (code == 3 || code == 4) {
            // Not const, unlike the item parameter above: the verdict is written back into accept.
            auto* edit = static_cast<ui::inputline_edit_param_t*>(param);
            a.text = edit->text;
            // Code 4 is recorded but never rejected. A rejected edit is recorded too, then the
            // true result ends the handling here.
            if (code == 3 && g_reject_edits) {
                edit->accept = 0;
                g_actions.push_back(a);
                return true;
            }
        }
    }
    g_actions.push_back(a);
    return false;
}

std::string at(unsigned id, float l, float r, float t, float b)
{
    char text[200];
    // %g drops trailing zeros, so 100 is written as 100 and 0.5 as 0.5. Text beyond the buffer
    // would be cut off, not written past its end.
    snprintf(text, sizeof text, " id: %u\n coords_l: %g\n coords_r: %g\n coords_t: %g\n coords_b: %g\n", id, l, r, t, b);
    return text;
}

// For example a"b becomes "a\"b". Line breaks pass through unchanged.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void widget_test_t::SetUp()
{
    zml_fixture_t::SetUp();
    game_bind_host(plat::dl_program());
    write_material("system/ui/default/uidefault.mat", 4, 4);
    // The host's frame clock runs on the tests' own timer from here on.
    g_usec = 1000000000ull;
    tmr_set_sources(read_clock, nullptr);
    sys_frame();
    g_actions.clear();
    g_reject_edits = false;

    // A failed assertion leaves SetUp at once, but TearDown still runs, so TearDown has to cope
    // with members that were never set.
    ASSERT_TRUE(common_create_usystem());
    unit_system_t* system = unit_system_t::get_default();
    ASSERT_NE(system, nullptr);
    log_handler_u::register_class(system->get_bank());
    ui::common_template_u::register_class(system->get_bank());
    bindery_t bindery(BINDERY_REGISTER);
    ASSERT_TRUE(register_ui_widget_units(bindery));
    ui_manager = std::make_unique<ui::manager_t>();
    // The screen is a member of the fixture, so it is still there when TearDown resets the
    // manager.
    ui::set_context(&rc);

    // The files must be in place before load_ui_templates() runs at the end of the set-up.
    write_file("ui/template/text.vkt", text_templates);
    write_file("ui/template/button.vkt", button_templates);
    write_file("ui/template/frame.vkt", frame_templates);
    write_file("ui/template/slider.vkt", slider_templates);
    write_file("ui/template/inputline.vkt", inputline_templates);
    write_material("ui/corner.mat", 32, 32);
    write_material("ui/line.mat", 8, 8);
    templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
}

void widget_test_t::TearDown()
{
    // Units go first, then the manager; the garbage is cleaned before the classes of those units
    // are unregistered, and the unit system goes last.
    window.clear();
    templates.clear();
    ui_manager.reset();
    unit_system_t::clean_garbage();
    // Null when SetUp failed before there was a unit system; there is nothing to unregister then.
    if (unit_system_t* system = unit_system_t::get_default()) {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_ui_widget_units(bindery);
        system->get_bank().unregister_class(log_handler_u::unit_descriptor);
        system->get_bank().unregister_class(ui::common_template_u::unit_descriptor);
    }
    common_destroy_usystem();
    tmr_set_sources(nullptr, nullptr);
    zml_fixture_t::TearDown();
}

void widget_test_t::write_window(const std::string& path, const std::string& window_name,
                                 const std::vector<unit_line_t>& units, bool handler, const std::string& window_attrs,
                                 const std::string& handler_type)
{
    // Finds children by parent name and numbers them in list order. With units a, b and c under w,
    // a and w, the children of w are a count of 2, then [0] a and [1] c.
    auto children_of = [&](const std::string& parent) {
        std::string list;
        unsigned n = 0;
        for (const unit_line_t& u : units)
            if (u.parent == parent)
                list += " my_children[" + std::to_string(n++) + "]: " + u.name + "\n";
        return " my_children: " + std::to_string(n) + "\n" + list;
    };
    const std::string handler_name = window_name + "_h";
    std::string text = "VktNunit\n{\nui::window : " + window_name + " {\n";
    text += " window_handler: " + (handler ? handler_name : std::string("null")) + "\n";
    text += children_of(window_name) + window_attrs + "}\n";
    if (handler)
        text += handler_type + " : " + handler_name + " {\n window_link: " + window_name + "\n}\n";
    for (const unit_line_t& u : units) {
        text += u.type + " : " + u.name + " {\n";
        // Portals and groups get a list even when empty, with a count of 0; other types get one
        // only when some unit names them as parent.
        bool has_children = u.type == "ui::portal" || u.type == "ui::group";
        for (const unit_line_t& child : units)
            has_children |= child.parent == u.name;
        if (has_children)
            text += children_of(u.name);
        text += u.attrs + " my_parent: " + (u.parent.empty() ? window_name : u.parent) + "\n}\n";
    }
    // Drops the leading slash: "/ui/test.vkt" is written as "ui/test.vkt". An empty path would
    // throw here.
    write_file(path.substr(1), text + "}\n");
}

ui::window_u* widget_test_t::open(const std::vector<unit_line_t>& units, const std::string& window_attrs)
{
    // Views without a parent named hang from the window.
    std::vector<unit_line_t> placed = units;
    // The window's children list takes only units whose parent equals its name, so the name is
    // filled in.
    for (unit_line_t& u : placed)
        if (u.parent.empty())
            u.parent = "w";
    write_window("/ui/test.vkt", "w", placed, true, window_attrs);
    // The window before gives its unit names back first.
    window.clear();
    unit_system_t::clean_garbage();
    window.set(ui::winsert(string("test"), string("w"), ui::WF_SELF_MANAGED, string("/ui/test.vkt")));
    return window.get();
}

void widget_test_t::frame(float seconds)
{
    // Half a microsecond is added so that the cast rounds to the nearest: 0.05 s gives 50000. The
    // step must not be negative, as the result is unsigned.
    g_usec += uint64_t(seconds * 1e6f + 0.5f);
    sys_frame();
    // The clock has moved on even when no window is open.
    if (!window)
        return;
    window->handler();
    window->draw(nullptr);
}

ui::event_t widget_test_t::mouse(float x, float y, unsigned buttons, bool pressed)
{
    ui::event_t e;
    e.type = ui::EV_MOUSE;
    e.mouse = {x, y, buttons, pressed, false, 0};
    return e;
}

ui::event_t widget_test_t::key(uint16_t code, bool pressed)
{
    ui::event_t e;
    e.type = ui::EV_KEY;
    e.key = {pressed, code, 0, 0};
    return e;
}

// The move without buttons comes first, so the pointer is already at the spot when the press
// arrives. No frame runs between the three events.
void widget_test_t::click_at(float x, float y)
{
    send(mouse(x, y));
    send(mouse(x, y, 1, true));
    send(mouse(x, y, 1, false));
}

std::vector<act_t> widget_test_t::actions_of(unsigned id) const
{
    std::vector<act_t> out;
    for (const act_t& a : g_actions)
        if (a.id == id)
            out.push_back(a);
    return out;
}

std::vector<std::string> widget_test_t::class_names_from(const char* first) const
{
    std::vector<std::string> names;
    unit_system_t* system = unit_system_t::get_default();
    if (!system)
        return names;
    unit_bank_t& bank = system->get_bank();
    bool started = false;
    for (unsigned i = 0; i < bank.get_class_count(); ++i) {
        const std::string name = bank.get_class_name(i).c_str();
        // Once the exact name is met the flag stays set, so later classes follow in bank order. A
        // name that is not registered gives an empty list.
        started |= name == first;
        if (started)
            names.push_back(name);
    }
    return names;
}

}  // namespace widget_test
