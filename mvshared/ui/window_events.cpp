// interface windows: the window's own input and the routing of events to views by capture, grab and layer
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

void window_u::deliver(view_u* view, event_t* event, bool direct)
{
    if (!view || !event->alive())
        return;
    event->direct = direct;
    view->handle_event(event);
}

bool window_u::own_input(event_t* event)
{
    bool consumed = false;
    if (event->type == EV_MOUSE) {
        consumed = mouse_step(event, m_area_set ? get_area() : get_coords(), true);
    } else if (event->type == EV_KEY) {
        act_param_t p;
        p.value = event->key.code | (int(event->key.modifiers) << 16);
        consumed = send(event->key.pressed ? act_key_down : act_key_up, &p);
    } else if (event->type == EV_PAD) {
        act_param_t p;
        if (event->pad.buttons) {
            p.value = event->pad.buttons;
            consumed = send(event->pad.pressed ? act_pad_down : act_pad_up, &p);
        } else {
            p.bytes[0] = event->pad.left, p.bytes[1] = event->pad.right;
            p.bytes[2] = event->pad.up, p.bytes[3] = event->pad.down;
            consumed = send(act_pad_direction, &p);
        }
    }
    if (consumed)
        event->consume();
    return consumed;
}

void window_u::route_mouse(event_t* event)
{
    view_u* cv = capture_view();
    if (cv && m_capture_exclusive) {
        deliver(cv, event, true);
        event->consume();
        return;
    }
    // Whether v may see the event while cv captures.
    auto admitted = [&](view_u* v) { return !cv || v == cv || (cv->is_group() && v->has_parent(cv)); };
    if (view_u* holder = mouse_view()) {
        if (cv && !cv->is_group()) {
            deliver(holder, event, true);
            event->consume();
            return;
        }
        for (int i = int(m_layer_list.count()) - 1; i >= 0 && event->alive(); --i) {
            view_u* v = m_layer_list[unsigned(i)].get();
            if (!v)
                continue;
            if (v->layer <= holder->layer)
                break;
            if (!v->is_active() || !admitted(v))
                continue;
            deliver(v, event, v == cv);
            if (!cv && mouse_view() != holder)
                break;
        }
        if (event->alive() && mouse_view() == holder) {
            deliver(holder, event, holder == cv);
            event->consume();
        }
        if (cv && event->alive()) {
            deliver(cv, event, true);
            event->consume();
        }
        return;
    }
    for (int i = int(m_layer_list.count()) - 1; i >= 0 && event->alive(); --i) {
        view_u* v = m_layer_list[unsigned(i)].get();
        if (!v || !v->is_active() || !admitted(v))
            continue;
        deliver(v, event, v == cv);
        if (mouse_view())
            break;
    }
}

void window_u::route_key(event_t* event)
{
    view_u* cv = capture_view();
    if (cv) {
        deliver(cv, event, true);
        if (m_capture_exclusive)
            event->consume();
    }
    view_u* target = input_view() ? input_view() : focus_view();
    if (target)
        deliver(target, event, target == cv);
    if (cv && event->alive())
        event->consume();
}

void window_u::route_pad(event_t* event)
{
    view_u* cv = capture_view();
    if (cv && m_capture_exclusive) {
        deliver(cv, event, true);
        event->consume();
        return;
    }
    deliver(focus_view(), event, false);
    if (cv && event->alive()) {
        deliver(cv, event, true);
        event->consume();
    }
}

void window_u::handle_event(event_t* event)
{
    if (!event->alive())
        return;
    if (!capture_view())
        own_input(event);
    if (!event->alive())
        return;
    switch (event->type) {
    case EV_MOUSE: route_mouse(event); break;
    case EV_KEY: route_key(event); break;
    case EV_PAD: route_pad(event); break;
    default: return;
    }
    if (!event->alive())
        return;
    if (capture_view())
        own_input(event);
    if (event->alive())
        handle_tab(event);
}

}  // namespace ui
}  // namespace morva
