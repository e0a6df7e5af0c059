// button widgets: input by kind, clicks and radio groups, the choice of look and its lazy layout into the layer cache, buttons made for items
#include "game/ui/widgets/button.h"

#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Turns input, focus and activity into a state, and the state into one of five marked-up looks.
// Input and lost focus change the flags state and armed, and click settles the state and reports
// it. The next handler call lays out the looks whose cache flag is down, picks one through
// choose_look and marks the widget dirty when it differs from drawn_look. Changed texts only drop
// the cache flags, so the layout work waits for that handler. The functions at the end make plain
// buttons for list items and buttons that share a template.
const unit_enum_symbol_t kinds_by_value[] = {
    {button_u::NORMAL, "normal"}, {button_u::CHECK, "check"}, {button_u::RADIO, "radio"}, {button_u::MENU, "menu"}};
// The same four pairs sorted by name instead of by value; a new kind goes into both tables, and
// the count of 4 below grows with them.
const unit_enum_symbol_t kinds_by_name[] = {
    {button_u::CHECK, "check"}, {button_u::MENU, "menu"}, {button_u::NORMAL, "normal"}, {button_u::RADIO, "radio"}};
const unit_attr_t<UA_ENUM> button_kinds = {0, 4, kinds_by_value, kinds_by_name};

// A new button of the class from the default unit system; null without one.
button_u* new_button(const unit_descriptor_t& descriptor)
{
    unit_system_t* system = unit_system_t::get_default();
    // The cast is unchecked: the descriptor must be that of button_u or of a class derived from
    // it.
    return system ? static_cast<button_u*>(system->create_unit(descriptor)) : nullptr;
}

void format_item_looks(button_u* button, const item_looks_t& looks, const string& zml)
{
    // s2_zml is left alone; while it is empty, an item button that is both checked and focused
    // falls back to its pressed look.
    widget_format(&button->n_zml, looks.n_zml, zml);
    widget_format(&button->s_zml, looks.s_zml, zml);
    widget_format(&button->p_zml, looks.p_zml, zml);
    widget_format(&button->d_zml, looks.d_zml, zml);
}

}  // namespace

MV_UNIT_DEFINE_NAMED(button_u, "ui::button_u",
    MV_ATTR(n_zml, UA_TEXT, nullptr),
    MV_ATTR(s_zml, UA_TEXT, nullptr),
    MV_ATTR(s2_zml, UA_TEXT, nullptr),
    MV_ATTR(d_zml, UA_TEXT, nullptr),
    MV_ATTR(p_zml, UA_TEXT, nullptr),
    MV_ATTR(button_type, UA_ENUM, &button_kinds))

button_u::button_u(unit_system_t* system) : view_u(system)
{
    render_flags &= uint8_t(~RF_DRAW);
}

bool button_u::set_state(bool new_state)
{
    const bool old = state;
    state = new_state;
    // Only a radio button being checked touches its neighbours, so unchecking one can leave the
    // group with none checked.
    if (!new_state || button_type != RADIO)
        return old;
    if (group_u* p = parent()) {
        for (unsigned i = 0; i < p->child_count(); ++i) {
            view_u* sibling = p->child(i);
            // Templated buttons pass this test too and belong to the same group; it also makes the
            // cast below valid.
            if (!sibling || sibling == this ||
                !unit_system_t::inherits_from(sibling->get_descriptor(), &button_u::unit_descriptor))
                continue;
            button_u* other = static_cast<button_u*>(sibling);
            // The sibling's state is written directly, so it sends no act_activated of its own.
            if (other->button_type == RADIO)
                other->state = false;
        }
    }
    return old;
}

void button_u::click()
{
    switch (button_type) {
    case CHECK: state = !state; break;
    // A radio button that is already checked stays so, yet the click is still reported.
    case RADIO: set_state(true); break;
    default: state = false; break;
    }
    // Sent last, so the listener finds the state settled and the siblings cleared. For a push or
    // menu button the byte is 0.
    act_param_t param;
    param.bytes[0] = state ? 1 : 0;
    send(act_activated, &param);
}

void button_u::set_look(string_dyn_t<>* look, const string& zml, bool notify)
{
    look->copy(zml);
    // Without notify the cache flags stay up, so a look already laid out keeps its old picture
    // until something else forgets it.
    if (notify)
        changed(4);
}

void button_u::clear_labels()
{
    for (string_dyn_t<>* look : {&n_zml, &s_zml, &s2_zml, &d_zml, &p_zml})
        look->copy(string::EMPTY);
    // Done here rather than by changed(4), which would make a templated button fill its looks from
    // its value again.
    forget_looks();
    if (context())
        handler();
    widget_dirty(this);
}

void button_u::forget_looks()
{
    for (bool& cached : look_cached)
        cached = false;
}

bool button_u::all_looks_cached() const
{
    for (bool cached : look_cached)
        if (!cached)
            return false;
    return true;
}

const string_dyn_t<>& button_u::look_text(int look) const
{
    switch (look) {
    case LOOK_FOCUSED: return s_zml;
    case LOOK_FOCUSED_CHECKED: return s2_zml;
    case LOOK_PRESSED: return p_zml;
    case LOOK_DISABLED: return d_zml;
    default: return n_zml;
    }
}

// The order of the tests decides: an inactive checked button gives 4, not 3. A focused check
// button with state set gives 2 if s2_zml has text, else 3, while a held push button gives 3 even
// with focus.
int32_t button_u::choose_look()
{
    if (!is_visible())
        return LOOK_NONE;
    if (!is_active())
        return LOOK_DISABLED;
    if (state) {
        if (button_type == NORMAL)
            return LOOK_PRESSED;
        return m_focused && !s2_zml.is_empty() ? LOOK_FOCUSED_CHECKED : LOOK_PRESSED;
    }
    return m_focused ? LOOK_FOCUSED : LOOK_NORMAL;
}

void button_u::handler()
{
    view_u::handler();
    const int32_t look = choose_look();
    if (!all_looks_cached()) {
        for (int i = 0; i < LOOK_COUNT; ++i) {
            // A look that fails to render keeps its flag down and is tried again at the next
            // handler call.
            if (look_cached[i] || !widget_render(this, look_text(i).c_str(), &looks[i]))
                continue;
            look_cached[i] = true;
            // The look on show was laid out anew under the same index, which the comparison below
            // would miss. choose_look never answers LOOK_REFRESH, so the widget is sure to be
            // marked dirty.
            if (i == drawn_look)
                drawn_look = LOOK_REFRESH;
        }
    }
    if (look != drawn_look) {
        widget_dirty(this);
        drawn_look = look;
    }
}

void button_u::zml_precache()
{
    // LOOK_NONE and LOOK_REFRESH are negative and have no entry in looks.
    if (drawn_look >= 0 && drawn_look < LOOK_COUNT)
        widget_precache(this, &looks[drawn_look], 0, 0);
}

void button_u::handle_event(event_t* event)
{
    bool acted = false;
    // A press of the primary button elsewhere is not this button's business.
    const bool foreign = event->type == EV_MOUSE && (event->mouse.buttons & 1) && !is_mouse_inside();
    if (event->alive() && m_focused && is_active() && !foreign) {
        ctrl_callback_t classify = get_ctrlcallback();
        // Without a classifying callback neither a press nor a release is recognised.
        const int bits = classify ? classify(event) : 0;
        const bool press = (bits & CTRL_ENTER_DOWN) != 0;
        const bool release = (bits & CTRL_ENTER_UP) != 0;
        switch (button_type) {
        case CHECK:
        case RADIO:
            if (press) {
                // For these kinds state means checked, so the held press needs a flag of its own;
                // a release that follows no press here does nothing.
                armed = true;
                acted = true;
            } else if (release && armed) {
                armed = false;
                click();
                acted = true;
            }
            break;
        case MENU:
            if (press) {
                click();
                acted = true;
            }
            break;
        default:
            if (press) {
                // Here state itself marks the held press: it brings up the pressed look, and the
                // release clicks only if it is still set.
                state = true;
                acted = true;
            } else if (release && state) {
                click();
                acted = true;
            }
            break;
        }
    }
    view_u::handle_event(event);
    if (acted)
        event->consume();
}

bool button_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    // An armed press is dropped when the focus or the mouse leaves, so a later release does not
    // toggle the button.
    if (view == this && (code == act_focus_out || code == act_mouse_leave)) {
        armed = false;
        // Focus lost while held: the push button comes up without a click.
        if (code == act_focus_out && button_type == NORMAL)
            state = false;
    }
    return view_u::action(view, code, param);
}

void button_u::offset(float dx, float dy, int what)
{
    // The shortcut moves the whole array of looks, so a single uncached one sends the move to the
    // base class instead.
    if (!(what & 2) || !all_looks_cached())
        view_u::offset(dx, dy, what);
    else
        widget_move_laid_out(this, looks, LOOK_COUNT, dx, dy, what);
}

void button_u::notify(unsigned what)
{
    if (what & NOTE_RECACHE)
        forget_looks();
    view_u::notify(what);
}

void button_u::changed(unsigned what)
{
    // Bit 4 is what set_look sends for a new text; only flags are cleared here, and handler does
    // the layout later.
    if (what & (1 | 4))
        forget_looks();
    view_u::changed(what);
}

owner_ptr_ret_t<view_u> create_item_button(const item_looks_t& looks)
{
    button_u* button = new_button(button_u::unit_descriptor);
    if (!button)
        return nullptr;
    // No changed(4) is needed, since a new button has no look cached yet.
    format_item_looks(button, looks, string::EMPTY);
    return owner_ptr_ret_t<view_u>(button);
}

void show_item_on_button(button_u* button, const item_looks_t& looks, const string& zml)
{
    format_item_looks(button, looks, zml);
    // The texts were written without set_look, so this must follow or the previous item's layout
    // would stay.
    button->changed(4);
}

owner_ptr_ret_t<view_u> create_templated_button(button_template_u* templ)
{
    button_common_u* button = static_cast<button_common_u*>(new_button(button_common_u::unit_descriptor));
    if (!button)
        return nullptr;
    // Set without notice because setup applies the template, by then with the value the caller has
    // given the button.
    button->set_look_template(templ, false);
    return owner_ptr_ret_t<view_u>(button);
}

}  // namespace ui
}  // namespace morva
