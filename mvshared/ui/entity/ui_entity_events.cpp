// entity interface: a window's event routing, focus order, grabs and event captures
#include "host_api/c_item.h"
#include "mvshared/ui/event_routing.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// The handler entity of an item; null when the item holds another kind of entity.
ui_handler_t* handler_of(c_item_t* item)
{
    return dynamic_cast<ui_handler_t*>(entity_of_item(item));
}

}  // namespace

// The entity window as seen by the shared routing.
struct ui_window_routes_t {
    ui_window_t* w;
    c_item_t* capture_view() const { return w->capture_view(); }
    bool capture_exclusive() const { return w->m_capture_exclusive; }
    c_item_t* mouse_holder() const { return w->m_mouse; }
    c_item_t* input_holder() const { return w->m_input; }
    c_item_t* focus_holder() const { return w->m_focus; }
    unsigned layer_count() const { return w->m_layer_list.count(); }
    c_item_t* layer_at(unsigned i) const { return w->m_layer_list[i].item; }
    int layer_code_at(unsigned i) const { return w->m_layer_list[i].code; }
    // The layer the holder is filed under (its value when it is not in the list).
    int holder_code(c_item_t* holder) const
    {
        const int at = w->layer_list_index(holder);
        if (at >= 0)
            return w->m_layer_list[unsigned(at)].code;
        ui_view_t* v = ui_view_of(holder);
        return v ? v->layer : 0;
    }
    static bool is_active(c_item_t* v)
    {
        ui_view_t* view = ui_view_of(v);
        return view && view->is_active();
    }
    static bool is_group(c_item_t* v)
    {
        ui_view_t* view = ui_view_of(v);
        return view && (view->user_mask & UI_MARK_GROUP);
    }
    static bool has_parent(c_item_t* v, c_item_t* group)
    {
        ui_view_t* view = ui_view_of(v);
        return view && view->has_parent(group);
    }
    void deliver(c_item_t* v, ui_event_t* event, bool direct) { w->deliver(v, event, direct); }
    void own_input(ui_event_t* event) { w->own_input(event); }
    void handle_tab(ui_event_t* event) { w->handle_tab(event); }
};

void ui_window_t::deliver(c_item_t* view_item, ui_event_t* event, bool direct)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view || !event->alive())
        return;
    event->direct = direct;
    view->handle_event(event);
}

// The window handles the event as a view of its own: the mouse over its area (or its
// coords) enters, leaves and moves it, without taking the mouse grab; keys and
// controllers become its actions. Any action that answers true consumes the event.
void ui_window_t::own_input(ui_event_t* event)
{
    bool consumed = false;
    ui_act_param_t param;
    if (event->type == ui::EV_MOUSE) {
        consumed = mouse_step(event, m_area_set ? area : coords, true);
    } else if (event->type == ui::EV_KEY) {
        param.value = event->key.code | (int(event->key.modifiers) << 16);
        param.extra = int(event->key.character);
        consumed = send(event->key.pressed ? ui::act_key_down : ui::act_key_up, &param);
    } else if (event->type == ui::EV_PAD) {
        if (event->pad.buttons) {
            param.value = event->pad.buttons;
            consumed = send(event->pad.pressed ? ui::act_pad_down : ui::act_pad_up, &param);
        } else {
            param.bytes[0] = event->pad.left, param.bytes[1] = event->pad.right;
            param.bytes[2] = event->pad.up, param.bytes[3] = event->pad.down;
            consumed = send(ui::act_pad_direction, &param);
        }
    }
    if (consumed)
        event->consume();
}

void ui_window_t::handle_event(ui_event_t* event)
{
    ui_window_routes_t routes{this};
    ui::route_window_event(routes, event);
}

// The handler answers first; otherwise the focus order is walked over the views that are
// visible and active. The view itself is never the answer.
c_item_t* ui_window_t::walk_focus(c_item_t* from, bool forward)
{
    c_item_t* answer = nullptr;
    if (ui_handler_t* h = handler_of(m_handler))
        answer = forward ? h->next_focus(from) : h->prev_focus(from);
    if (!answer) {
        int at = -1;
        for (unsigned i = 0; i < m_focus_count && at < 0; ++i)
            if (m_focus_list[i] == from)
                at = int(i);
        auto usable = [&](int i) {
            ui_view_t* v = ui_view_of(m_focus_list[i]);
            return v && v->is_active();
        };
        auto tab_at = [&](int i) {
            ui_view_t* v = ui_view_of(m_focus_list[i]);
            return v ? v->tab : -1;
        };
        const ui_view_t* view = ui_view_of(from);
        const int found = ui::walk_focus_order(int(m_focus_count), at, view ? view->tab : 0, forward, usable, tab_at);
        if (found >= 0)
            answer = m_focus_list[found];
    }
    return answer == from ? nullptr : answer;
}

c_item_t* ui_window_t::next_focus(c_item_t* from)
{
    return walk_focus(from, true);
}

c_item_t* ui_window_t::prev_focus(c_item_t* from)
{
    return walk_focus(from, false);
}

void ui_window_t::focus(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view || view == this)
        return;
    ui_wfocus(item);
    view->focus(true);
}

namespace {

// Taking a grab lets the other holder go first; letting go acts only for the holder.
void grab(c_item_t*& slot, c_item_t* view_item, bool on, unsigned note)
{
    if (on) {
        c_item_t* old = slot;
        if (old == view_item)
            return;
        slot = nullptr;
        if (ui_view_t* v = ui_view_of(old))
            v->notify(note);
        slot = view_item;
    } else if (view_item && slot == view_item) {
        slot = nullptr;
        if (ui_view_t* v = ui_view_of(view_item))
            v->notify(note);
    }
}

}  // namespace

void ui_window_t::grab_focus(c_item_t* view_item, bool on)
{
    grab(m_focus, view_item, on, 1);
}

void ui_window_t::grab_input(c_item_t* view_item, bool on)
{
    grab(m_input, view_item, on, 2);
}

void ui_window_t::grab_mouse(c_item_t* view_item, bool on)
{
    const c_item_t* old = m_mouse;
    grab(m_mouse, view_item, on, 4);
    if (m_mouse && m_mouse != old)
        acquire_mouse();
    else if (!m_mouse && old)
        release_mouse();
}

void ui_window_t::release_grabs()
{
    grab_input(m_input, false);
    grab_focus(m_focus, false);
    grab_mouse(m_mouse, false);
}

void ui_window_t::capture_events(c_item_t* view_item, bool capture, bool exclusive)
{
    ui_view_t* view = ui_view_of(view_item);
    if (capture) {
        if (!view)
            return;
        if (!m_capture_stack.resize(m_capture_stack.count() + 1)) {
            if (proc)
                proc->error("[ui] no room to capture events for '%s'", view->name);
            return;
        }
        if (m_capture_stack.count() == 1)
            ui_wcapture(item);
        m_capture_exclusive = exclusive;
        for (unsigned i = m_capture_stack.count() - 1; i > 0; --i)
            m_capture_stack[i] = m_capture_stack[i - 1];
        m_capture_stack[0] = view_item;
        // Grabs held outside the capturing view would keep their events from it.
        auto outside = [&](c_item_t* holder) {
            ui_view_t* v = ui_view_of(holder);
            return holder && holder != view_item && !(v && v->has_parent(view_item));
        };
        if (outside(m_mouse))
            grab_mouse(m_mouse, false);
        if (outside(m_input))
            grab_input(m_input, false);
        return;
    }
    if (!view_item || capture_view() != view_item)
        return;
    m_capture_stack.remove(0);
    if (view)
        view->notify(8);
    if (!m_capture_stack.count()) {
        ui_wcapture(nullptr);
        m_capture_exclusive = false;
    }
}

void ui_window_t::pop_all_captures()
{
    while (c_item_t* top = capture_view())
        capture_events(top, false, false);
}

void ui_window_t::drop_captures(c_item_t* view_item)
{
    if (!view_item || !m_capture_stack.count())
        return;
    auto below = [&](c_item_t* entry) {
        ui_view_t* v = ui_view_of(entry);
        return entry == view_item || (v && v->has_parent(view_item));
    };
    // The current capture ends as usual (notified); deeper entries of the subtree go quietly.
    while (capture_view() && below(capture_view()))
        capture_events(capture_view(), false, false);
    if (!m_capture_stack.count())
        return;
    for (unsigned i = m_capture_stack.count(); i-- > 0;)
        if (below(m_capture_stack[i]))
            m_capture_stack.remove(i);
}

}  // namespace morva
