// interface windows: the window's own input and the routing of events to views by capture, grab and layer
#include "mvshared/ui/window.h"

#include "mvshared/ui/event_routing.h"

namespace morva {
namespace ui {

// Turns raw events into the window's own actions and routes them to its views. The routing rules
// live in shared functions that know the window only through window_routes_t, a thin adapter made
// on the stack for each call. They ask it for the capture, the grab holders and the layer list,
// and hand events back through deliver() or own_input(). Delivery skips a missing view or an event
// that is no longer alive, and sets the direct flag anew each time.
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
        // An area set for the window takes the place of its coordinates in the mouse test.
        consumed = mouse_step(event, m_area_set ? get_area() : get_coords(), true);
    } else if (event->type == EV_KEY) {
        act_param_t p;
        // Packs two values into one: code 65 with modifiers 2 gives 65 + 2 * 65536 = 131137. The
        // code has to stay below 65536, or it would run into the modifier bits.
        p.value = event->key.code | (int(event->key.modifiers) << 16);
        consumed = send(event->key.pressed ? act_key_down : act_key_up, &p);
    } else if (event->type == EV_PAD) {
        act_param_t p;
        // Buttons win: the direction bytes are sent only when no button bit is set, in the order
        // left, right, up, down.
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

// The unit window as seen by the shared routing.
struct window_routes_t {
    // Borrowed: the adapter lives no longer than the routing call it is made for.
    window_u* w;
    view_u* capture_view() const { return w->capture_view(); }
    bool capture_exclusive() const { return w->m_capture_exclusive; }
    view_u* mouse_holder() const { return w->mouse_view(); }
    view_u* input_holder() const { return w->input_view(); }
    view_u* focus_holder() const { return w->focus_view(); }
    unsigned layer_count() const { return w->m_layer_list.count(); }
    view_u* layer_at(unsigned i) const { return w->m_layer_list[i].get(); }
    int layer_code_at(unsigned i) const { return w->m_layer_list[i]->layer; }
    static int holder_code(view_u* holder) { return holder->layer; }
    static bool is_active(view_u* v) { return v->is_active(); }
    static bool is_group(view_u* v) { return v->is_group(); }
    static bool has_parent(view_u* v, view_u* group) { return v->has_parent(group); }
    void deliver(view_u* v, event_t* event, bool direct) { w->deliver(v, event, direct); }
    void own_input(event_t* event) { w->own_input(event); }
    void handle_tab(event_t* event) { w->handle_tab(event); }
};

void window_u::route_mouse(event_t* event)
{
    window_routes_t routes{this};
    route_mouse_event(routes, event);
}

void window_u::route_key(event_t* event)
{
    window_routes_t routes{this};
    route_key_event(routes, event);
}

void window_u::route_pad(event_t* event)
{
    window_routes_t routes{this};
    route_pad_event(routes, event);
}

void window_u::handle_event(event_t* event)
{
    window_routes_t routes{this};
    route_window_event(routes, event);
}

}  // namespace ui
}  // namespace morva
