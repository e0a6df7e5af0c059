// drop list widgets: the drop button and list binding, opening with the window's capture, choosing and saving
#include "game/ui/widgets/droplist.h"

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Ties a button and a child list into one control that reports to its parent as a single view.
// bind makes the button, finds the list among the children and places it; it runs at setup and
// again from handler when rebuild is set. A click on the button reaches action, which has set_open
// show or hide the list and take or give back the window's capture. A selected item also comes in
// through action, where choose stores it, writes it on the button and closes the list.
MV_UNIT_DEFINE_NAMED(droplist_u, "ui::droplist_u",
    MV_ATTR(list_management, UA_BOOL, nullptr),
    MV_ATTR(n_zml, UA_TEXT, nullptr),
    MV_ATTR(s_zml, UA_TEXT, nullptr),
    MV_ATTR(p_zml, UA_TEXT, nullptr),
    MV_ATTR(d_zml, UA_TEXT, nullptr))

droplist_u::droplist_u(unit_system_t* system) : group_u(system)
{
    // With the bare "%s" an item's text is shown as it is until other formats are loaded.
    for (string_dyn_t<>* format : {&n_zml, &s_zml, &p_zml, &d_zml})
        format->copy(string("%s"));
}

void droplist_u::destroy()
{
    drop_button.clear();
    inner_list.clear();
    _destroy_attributes(unit_descriptor);
    group_u::destroy();
}

owner_ptr_ret_t<view_u> droplist_u::create_drop_button()
{
    return create_item_button({n_zml, s_zml, p_zml, d_zml});
}

void droplist_u::show_choice(button_u* button, const string& zml)
{
    if (button)
        show_item_on_button(button, {n_zml, s_zml, p_zml, d_zml}, zml);
}

void droplist_u::clear_choice()
{
    show_choice(drop_button.get(), string::EMPTY);
    has_choice = false;
    chosen = list_item_t();
    if (list_u* list = inner_list.get())
        list->clear();
}

void droplist_u::set_open(bool on)
{
    // Opening needs a list but closing does not, so a drop list that has lost its list can still
    // give back the capture.
    if (on && !inner_list.get())
        return;
    // Stored before the capture is given back: a NOTE_CAPTURE_ENDED arriving during that call
    // finds open false and does not close a second time.
    open = on;
    if (button_u* button = drop_button.get())
        button->state = on;
    if (list_u* list = inner_list.get())
        list->show(on);
    window_u* w = root_window();
    if (!w)
        return;
    // Comparing with the present holder avoids capturing twice and keeps a closing drop list from
    // ending a capture that belongs to another view.
    if (on && w->capture_view() != this)
        w->capture_events(this, true, false);
    else if (!on && w->capture_view() == this)
        w->capture_events(this, false, false);
}

void droplist_u::bind()
{
    window_u* w = root_window();
    if (!drop_button.get() && w) {
        owner_ptr_ret_t<view_u> made = create_drop_button();
        // The cast is unchecked, so create_drop_button must answer a button_u or a class derived
        // from it.
        button_u* button = static_cast<button_u*>(made.get());
        if (button) {
            // A check button stays down while the list is open. Its click flips state first, then
            // act_activated leads to set_open, which sets state to match open.
            button->button_type = button_u::CHECK;
            button->set_layer(layer, false);
            button->name.copy(string("_drop button"));
            list_u::insert_child_view(w, std::move(made), this);
            if (button->parent() == this) {
                drop_button = button;
                button->setup();
                button->set_coords(get_coords(), true);
                // Without an area of its own, the drop list gives the button its coordinates as
                // the area.
                button->set_area(has_area_set() ? get_area() : get_coords(), true);
                button->pointer = pointer;
                button->tooltip.copy(tooltip);
            }
        }
    }
    // Drops a link that is set but no longer resolves, or whose list has moved to another parent.
    // Closing comes before clearing, while a moved list can still be reached and hidden.
    if (inner_list.raw() && (!inner_list.get() || inner_list->parent() != this)) {
        if (open)
            set_open(false);
        inner_list.clear();
        has_choice = false;
        activate(false);
    }
    if (!inner_list.get()) {
        // The first direct child that is a list wins; further lists are ignored.
        for (unsigned i = 0; i < child_count(); ++i) {
            view_u* c = child(i);
            if (c && unit_system_t::inherits_from(c->get_descriptor(), &list_u::unit_descriptor)) {
                inner_list = static_cast<list_u*>(c);
                break;
            }
        }
        if (inner_list.get()) {
            // The open list lies over the views below the box: it covers its whole area.
            inner_list->fill_rows = true;
            inner_list->layout(true);
            // Brings list, button and capture to the closed state, whatever the list's visibility
            // was before.
            set_open(false);
            activate(true);
        } else {
            activate(false);
        }
    }
    if (list_u* list = inner_list.get(); list && list_management) {
        // The list hangs under the drop list, as wide as it, with its own height.
        const float height = list->coords_t - list->coords_b;
        // The rectangle runs left, right, top, bottom, with heights growing upwards. With coords_b
        // at 100 and a list from 80 down to 20, the height is 60 and the list now spans 100 to 40;
        // binding again gives the same result.
        const ui_rect_t r = {coords_l, coords_r, coords_b, coords_b - height};
        list->set_coords(r, true);
        list->set_area(r, true);
    }
    // Cleared at the end, so a rebuild requested by the changes made above does not cause another
    // round.
    rebuild = false;
}

bool droplist_u::select(unsigned index)
{
    list_u* list = inner_list.get();
    if (!list)
        return false;
    // The list reports the selection back through action while select runs; quiet lets choose
    // update the button there but keeps the report from the parent.
    quiet = true;
    const bool done = list->select(index, true);
    quiet = false;
    return done;
}

void droplist_u::choose(act_param_t* param)
{
    list_u* list = inner_list.get();
    if (!list || !param)
        return;
    chosen.fields = LIST_ALL;
    // The index comes in extra; if the list has no such item, has_choice, the button and the open
    // state stay as they were.
    if (!list->get_item(unsigned(param->extra), &chosen))
        return;
    has_choice = true;
    show_choice(drop_button.get(), chosen.zml);
    // A selection made through select can arrive while the list is closed.
    if (open)
        set_open(false);
}

void droplist_u::setup()
{
    group_u::setup();
    bind();
}

void droplist_u::handle_event(event_t* event)
{
    // While closed, events are left alone; while open, only an escape is consumed.
    if (!event->alive() || !open)
        return;
    ctrl_callback_t classify = get_ctrlcallback();
    const int bits = classify ? classify(event) : 0;
    if (bits & CTRL_ESCAPE) {
        set_open(false);
        event->consume();
    }
}

bool droplist_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    button_u* button = drop_button.get();
    list_u* list = inner_list.get();
    const bool from_button = view && view == button;
    const bool from_list = view && view == list;
    // Key reports are passed on with the drop list as the sender, whichever child they came from.
    if (code == act_key_down || code == act_key_up)
        return view_u::action(this, code, param);
    if (from_button) {
        switch (int(code)) {
        // Goes by open rather than by the state sent with the click, so the list's real condition
        // decides.
        case act_activated: set_open(!open); return true;
        case act_focus_in:
        case act_focus_out: return view_u::action(this, code, param);
        default: return true;
        }
    }
    if (from_list) {
        switch (int(code)) {
        case act_item_selected:
            // Done before the report goes on, so the parent already finds the new choice stored
            // and the list closed.
            choose(param);
            if (quiet)
                return true;
            return view_u::action(this, code, param);
        case act_item_focused:
        case act_item_unfocused:
        case act_item_deselected: return view_u::action(this, code, param);
        // The list's remaining actions end here as handled; the parent does not learn of them.
        default: return true;
        }
    }
    return view_u::action(view, code, param);
}

void droplist_u::handler()
{
    // Bound first, so the base class works with the renewed button and list.
    if (rebuild)
        bind();
    group_u::handler();
}

void droplist_u::prepare_for_save()
{
    // The button is made at run time, so it is taken out of the children before saving; rebuild
    // has the next handler call make a new one.
    if (button_u* button = drop_button.get()) {
        if (window_u* w = root_window())
            w->kill_view(button);
        else
            remove_child(button);
    }
    drop_button.clear();
    rebuild = true;
    group_u::prepare_for_save();
}

bool droplist_u::editable_attribute(const unit_attribute_t* attr)
{
    static const string hidden[] = {"fitting"};
    return group_u::editable_attribute(attr) && check_editable_attribute(attr, hidden, 1);
}

void droplist_u::notify(unsigned what)
{
    // The window's capture ended: the list closes with it.
    if ((what & NOTE_CAPTURE_ENDED) && open)
        set_open(false);
    group_u::notify(what);
}

void droplist_u::changed(unsigned what)
{
    // Only marked here: bind adds children and sets coordinates, so it waits for the next handler
    // call.
    if (what & (4 | 16))
        rebuild = true;
    // The button follows a change of coordinates at once, while a managed list is placed again by
    // the next bind.
    if (what & 1) {
        if (button_u* button = drop_button.get()) {
            button->set_coords(get_coords(), true);
            button->set_area(has_area_set() ? get_area() : get_coords(), true);
        }
        if (list_management)
            rebuild = true;
    }
    // bind hands the layer over only when it makes the button, so later changes must be passed on
    // here.
    if (what & 32)
        if (button_u* button = drop_button.get())
            if (window_u* w = root_window())
                w->layer_change(button, layer);
    group_u::changed(what);
}

bool droplist_u::public_component(view_u* view)
{
    // The button is an inner part made by bind, so it is not answered as a public component; other
    // children are judged by the base class.
    if (view && view == drop_button.raw())
        return false;
    return group_u::public_component(view);
}

}  // namespace ui
}  // namespace morva
