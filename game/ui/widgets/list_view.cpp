// list widgets: the unit, its item buttons, actions of items and slider, slider binding, change notes and saving
#include "game/ui/widgets/list.h"

#include <algorithm>
#include <cmath>

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Turns what happens on the item buttons into item reports of the list itself and ties the
// scrolling to a slider child. action() is the hub: a wheel turn moves the slider, the slider's
// own report scrolls the list, and a button's report goes out through report() with the item's
// index and texts. That index is the button's id, not its place in item_views. bind_slider() looks
// for the slider in setup(); later changes just set slider_dirty, which handler() picks up.
MV_UNIT_DEFINE_NAMED(list_u, "ui::list_u",
    MV_ATTR(multi_column, UA_BOOL, nullptr),
    MV_ATTR(slider_management, UA_BOOL, nullptr),
    MV_ATTR(item_height, UA_REAL, nullptr),
    MV_ATTR(item_width, UA_REAL, nullptr),
    MV_ATTR(item_gap, UA_REAL, nullptr),
    MV_ATTR(n_zml, UA_TEXT, nullptr),
    MV_ATTR(s_zml, UA_TEXT, nullptr),
    MV_ATTR(p_zml, UA_TEXT, nullptr),
    MV_ATTR(d_zml, UA_TEXT, nullptr))

list_u::list_u(unit_system_t* system) : group_u(system)
{
    for (string_dyn_t<>* format : {&n_zml, &s_zml, &p_zml, &d_zml})
        format->copy(string("%s"));
}

void list_u::destroy()
{
    slider.clear();
    item_views.clear();
    _destroy_attributes(unit_descriptor);
    group_u::destroy();
}

owner_ptr_ret_t<view_u> list_u::create_item_view()
{
    return create_item_button({n_zml, s_zml, p_zml, d_zml});
}

void list_u::update_item_view(view_u* view, const string& zml)
{
    show_item_on_button(static_cast<button_u*>(view), {n_zml, s_zml, p_zml, d_zml}, zml);
}

int list_u::item_view_index(const view_u* view) const
{
    // An entry without a view would compare equal to null, so null is turned away first.
    if (!view)
        return -1;
    for (unsigned i = 0; i < item_views.count(); ++i)
        if (item_views[i].raw() == view)
            return int(i);
    return -1;
}

bool list_u::report(action_type_t code, int32_t index)
{
    // selected and focused are -1 for none and may lie past the end once items are gone; such an
    // index is not reported.
    if (index < 0 || unsigned(index) >= count())
        return false;
    list_item_param_t param;
    param.zml = item_zml[unsigned(index)].c_str();
    param.text = item_text[unsigned(index)].c_str();
    param.value = int(item_data[unsigned(index)]);
    param.extra = index;
    return view_u::action(this, code, &param);
}

void list_u::step_slider(int direction)
{
    slider_u* s = slider.get();
    if (!s || !s->is_active())
        return;
    // Done in 64 bits so that the sum cannot overflow before the clamp: value 9, tick 3 and max 10
    // give 12, which becomes 10. The notification of set_value() is what scrolls the list, through
    // the slider branch of action().
    const int64_t to = int64_t(s->get_value()) + int64_t(direction) * int64_t(s->tick);
    s->set_value(int32_t(std::clamp<int64_t>(to, s->min, s->max)), true);
}

bool list_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_wheel_up || code == act_wheel_down) {
        if (slider.get()) {
            step_slider(code == act_wheel_up ? -1 : 1);
            return true;
        }
        return view_u::action(view, code, param);
    }
    if (view && view == slider.get()) {
        if (code == act_activated && param) {
            // The slider counts rows: value 3 with 2 columns scrolls to item 6. A negative value
            // is raised to 0, as the cast to unsigned would make it huge.
            scroll_to(unsigned(std::max(param->value, 0)) * columns);
            return true;
        }
        return view_u::action(view, code, param);
    }
    const int u = item_view_index(view);
    if (u < 0) {
        // Mouse moves over other children stop here, while the list's own go on.
        if (code == act_mouse_move && view != this)
            return true;
        return view_u::action(view, code, param);
    }
    const int32_t index = int32_t(view->id);
    // A blank cell (fill_rows) holds no item: nothing to report.
    if (index < 0 || unsigned(index) >= count())
        return true;
    switch (int(code)) {
    case act_focus_in:
        focused = index;
        report(act_item_focused, focused);
        return true;
    case act_focus_out:
        report(act_item_unfocused, focused);
        focused = -1;
        return true;
    case act_activated:
        // The old item is reported before selected changes. Activating the selected item again
        // reports it deselected and then selected.
        if (selected >= 0)
            report(act_item_deselected, selected);
        selected = index;
        report(act_item_selected, selected);
        return true;
    case act_multi_click:
        if (param && (param->value & 1))
            report(act_item_activated, index);
        return true;
    case act_key_down:
    case act_key_up:
        // Passed on with the list as the sender, so the receiver does not have to know the private
        // button.
        return view_u::action(this, code, param);
    case act_mouse_down:
    case act_mouse_up:
    case act_mouse_move:
        if (param)
            param->extra = index;
        return view_u::action(this, code, param);
    default:
        return true;
    }
}

void list_u::bind_slider()
{
    // raw() without get() is a reference whose slider is gone. It is dropped, like one to a slider
    // that now has another parent, so that the search below runs again.
    if (slider.raw() && (!slider.get() || slider->parent() != this))
        slider.clear();
    if (!slider.get()) {
        for (unsigned i = 0; i < child_count(); ++i) {
            view_u* c = child(i);
            if (c && unit_system_t::inherits_from(c->get_descriptor(), &slider_u::unit_descriptor)) {
                slider = static_cast<slider_u*>(c);
                slider->action_on_drag = true;
                layout(false);
                break;
            }
        }
    }
    if (slider_u* s = slider.get(); s && slider_management) {
        // As high as the list, its width kept, standing on the list's right edge.
        ui_rect_t r = s->get_coords();
        // Just the height matters here, as move_to() sets the place: a list from 100 to 300 and a
        // slider bottom at 40 give a top of 240.
        r.top = std::fabs(coords_b - coords_t) + r.bottom;
        s->set_coords(r, false);
        s->move_to(coords_r, coords_b);
    }
    slider_dirty = false;
}

void list_u::setup()
{
    group_u::setup();
    layout(true);
    bind_slider();
}

void list_u::handler()
{
    if (slider_dirty)
        bind_slider();
    group_u::handler();
}

void list_u::prepare_for_save()
{
    window_u* w = root_window();
    // Counting down keeps the indices still to be visited right while children are removed.
    for (unsigned i = child_count(); i-- > 0;) {
        // The item buttons are the list's only private children.
        view_u* c = child(i);
        const int u = item_view_index(c);
        if (u < 0)
            continue;
        // The reference goes first, so that item_views does not hold a button that has been
        // killed.
        item_views.remove(unsigned(u));
        if (w)
            w->kill_view(c);
        else
            remove_child(c);
    }
    item_views.clear();
    group_u::prepare_for_save();
}

bool list_u::editable_attribute(const unit_attribute_t* attr)
{
    static const string hidden[] = {"fitting"};
    return group_u::editable_attribute(attr) && check_editable_attribute(attr, hidden, 1);
}

void list_u::changed(unsigned what)
{
    if (what & 4)
        layout(false);
    if (what & 1) {
        layout(true);
        if (slider_management)
            slider_dirty = true;
    }
    if (what & 16)
        slider_dirty = true;
    if (what & 32)
        if (window_u* w = root_window())
            for (ref_ptr_t<view_u>& v : item_views)
                if (view_u* button = v.get())
                    w->layer_change(button, layer);
    group_u::changed(what);
}

bool list_u::public_component(view_u* view)
{
    if (item_view_index(view) >= 0)
        return false;
    return group_u::public_component(view);
}

}  // namespace ui
}  // namespace morva
