// window event routing shared by the unit and entity windows: captures, grabs, layers and the focus order
#pragma once
#include "mvshared/ui/ui_types.h"

namespace morva {
namespace ui {

// The routing below works on a window through a small adapter W whose view handle V is
// whatever the window keeps its views by (a view pointer, an entity item). W supplies:
//   V capture_view();  bool capture_exclusive();
//   V mouse_holder();  V input_holder();  V focus_holder();
//   unsigned layer_count();  V layer_at(unsigned);  int layer_code_at(unsigned);  int holder_code(V);
//   bool is_active(V);  bool is_group(V);  bool has_parent(V view, V group);
//   void deliver(V, event_t*, bool direct)  (nothing for none or a consumed event);
//   void own_input(event_t*)  (the window handling the event as a view);
//   void handle_tab(event_t*)  (the window's Tab handling).

// The views offered the event from the top layer down, while it lives, until one takes the
// mouse grab; while a view captures, only it and (for a group) its descendants.
template <class W, class Admitted>
void offer_mouse_event(W& w, event_t* event, Admitted admitted)
{
    auto cv = w.capture_view();
    for (int i = int(w.layer_count()) - 1; i >= 0 && event->alive(); --i) {
        if (unsigned(i) >= w.layer_count())
            continue;
        auto v = w.layer_at(unsigned(i));
        if (!v || !w.is_active(v) || !admitted(v))
            continue;
        w.deliver(v, event, v == cv);
        if (w.mouse_holder())
            break;
    }
}

// Mouse: an exclusive capture takes the event alone. A mouse grab lets the views of higher
// layers see the event first, then the holder; without a grab the views are offered the
// event from the top layer down until one takes the grab. A holder that lets go of the
// grab with the event (the pointer left it) passes the event on as without a grab, so
// that a view the pointer moved onto in the same motion hears it arrive before any press;
// when no view of the window takes it, it stays alive for the other windows.
// While a view captures, only it and (for a group) its descendants take part, and a living
// event ends at the capture view.
template <class W>
void route_mouse_event(W& w, event_t* event)
{
    auto cv = w.capture_view();
    if (cv && w.capture_exclusive()) {
        w.deliver(cv, event, true);
        event->consume();
        return;
    }
    auto admitted = [&](decltype(cv) v) { return !cv || v == cv || (w.is_group(cv) && w.has_parent(v, cv)); };
    if (auto holder = w.mouse_holder()) {
        if (cv && !w.is_group(cv)) {
            w.deliver(holder, event, true);
            event->consume();
            return;
        }
        const int holder_layer = w.holder_code(holder);
        for (int i = int(w.layer_count()) - 1; i >= 0 && event->alive(); --i) {
            if (unsigned(i) >= w.layer_count())
                continue;
            auto v = w.layer_at(unsigned(i));
            if (!v)
                continue;
            if (w.layer_code_at(unsigned(i)) <= holder_layer)
                break;
            if (!w.is_active(v) || !admitted(v))
                continue;
            w.deliver(v, event, v == cv);
            if (!cv && w.mouse_holder() != holder)
                break;
        }
        if (event->alive() && w.mouse_holder() == holder) {
            w.deliver(holder, event, holder == cv);
            if (!cv && event->alive() && !w.mouse_holder()) {
                offer_mouse_event(w, event, admitted);
                // The pointer left this window's views: the event goes on to the windows
                // below as an event no view of this one took, so a view of another window
                // the pointer moved onto hears it arrive before the press that follows.
                if (!w.mouse_holder())
                    return;
            }
            event->consume();
        }
        if (cv && event->alive()) {
            w.deliver(cv, event, true);
            event->consume();
        }
        return;
    }
    offer_mouse_event(w, event, admitted);
}

// Keys and characters: the capture view first (an exclusive capture ends the event there),
// then the input grab holder or, without one, the focus holder; a capture keeps a living
// event from going further.
template <class W>
void route_key_event(W& w, event_t* event)
{
    auto cv = w.capture_view();
    if (cv) {
        w.deliver(cv, event, true);
        if (w.capture_exclusive())
            event->consume();
    }
    auto target = w.input_holder() ? w.input_holder() : w.focus_holder();
    if (target)
        w.deliver(target, event, target == cv);
    if (cv && event->alive())
        event->consume();
}

// Controllers: an exclusive capture takes the event alone; otherwise the focus holder, then
// the capture view.
template <class W>
void route_pad_event(W& w, event_t* event)
{
    auto cv = w.capture_view();
    if (cv && w.capture_exclusive()) {
        w.deliver(cv, event, true);
        event->consume();
        return;
    }
    w.deliver(w.focus_holder(), event, false);
    if (cv && event->alive()) {
        w.deliver(cv, event, true);
        event->consume();
    }
}

// The whole of a window's event handling: its own input when nothing captures, the
// routing by type, its own input once more for a living event while something captures,
// and last its Tab handling (Tab with no focused view focuses the first of the order).
template <class W>
void route_window_event(W& w, event_t* event)
{
    if (!event->alive())
        return;
    if (!w.capture_view())
        w.own_input(event);
    if (!event->alive())
        return;
    switch (event->type) {
    case EV_MOUSE: route_mouse_event(w, event); break;
    case EV_KEY: route_key_event(w, event); break;
    case EV_PAD: route_pad_event(w, event); break;
    default: return;
    }
    if (!event->alive())
        return;
    if (w.capture_view())
        w.own_input(event);
    if (event->alive())
        w.handle_tab(event);
}

// One step through a focus order of count entries sorted by tab: from the entry at `from`
// (-1 when the view is not in the order) forward or backward, wrapping once, to the first
// usable entry whose tab lies beyond `tab` (any tab after the wrap); coming back to the
// start gives -1. From outside the order: the first (backward: the last) usable entry.
// usable(i) and tab_at(i) describe entry i. The index of the answer or -1.
template <class Usable, class Tab>
int walk_focus_order(int count, int from, int tab, bool forward, Usable usable, Tab tab_at)
{
    if (from < 0 || from >= count) {
        for (int k = 0; k < count; ++k) {
            const int i = forward ? k : count - 1 - k;
            if (usable(i))
                return i;
        }
        return -1;
    }
    bool wrapped = false;
    int i = from;
    for (int steps = 0; steps < count; ++steps) {
        i += forward ? 1 : -1;
        if (i >= count || i < 0) {
            i = forward ? 0 : count - 1;
            wrapped = true;
        }
        if (i == from)
            break;
        if (!usable(i))
            continue;
        if (!wrapped && (forward ? tab_at(i) <= tab : tab_at(i) >= tab))
            continue;
        return i;
    }
    return -1;
}

}  // namespace ui
}  // namespace morva
