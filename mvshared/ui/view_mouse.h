// a view's mouse handling shared by the unit and entity views: entering, leaving, moving, buttons, clicks and focus following
#pragma once
#include "mvshared/ui/ui_types.h"

namespace morva {
namespace ui {

// What a view remembers of the mouse between events.
struct mouse_track_t {
    bool inside = false;
    float x = UNSET, y = UNSET;
    double click_time = UNSET;  // UNSET: no click pending
    int click_count = 0;
    unsigned click_buttons = 0;
    int saved_pointer = -1;  // the pointer shown before the mouse entered; -1 for none
};

// Seconds within which the presses and releases of one multi-click must follow the first press.
constexpr double MULTI_CLICK_TIME = 0.33;

// The steps below work on a view through a small adapter V that supplies:
//   bool send(action_type_t, act_param_t*)  (the view's action to itself);
//   void grab_mouse(bool on)  (takes or lets go of the window's mouse grab; nothing without a window);
//   bool holds_mouse()  (the window's mouse grab is this view's);
//   int pointer()  (the pointer to show while the mouse is over the view; negative: none);
//   int pindex();  void pshow(int)  (the pointer shown now, and showing another);
//   double now()  (the clock in seconds);
//   bool is_focused();  void focus(bool);  bool keeps_focus()  (focus following the mouse).

// The mouse over the hit rectangle (or delivered directly) as actions. A view takes the
// mouse grab and shows its pointer on entering; the window itself (own_window) only sends
// entering and leaving. Multi-click fires on the fourth press or release in a row for a
// view (press, release, press, release), on the third (the second press) for the window.
// Whether any action answered true.
template <class V>
bool mouse_step(V& v, mouse_track_t& t, event_t* event, const ui_rect_t& hit, bool own_window)
{
    bool consumed = false;
    const event_t::mouse_t m = event->mouse;
    if (event->direct || hit.contains(m.x, m.y)) {
        const bool moved = m.x != t.x || m.y != t.y;
        t.x = m.x, t.y = m.y;
        if (!t.inside) {
            if (!own_window) {
                v.grab_mouse(true);
                if (v.pointer() >= 0) {
                    t.saved_pointer = v.pindex();
                    v.pshow(v.pointer());
                }
            }
            consumed |= v.send(act_mouse_enter, nullptr);
            t.inside = true;
        }
        if (moved) {
            act_param_t p;
            p.x = m.x, p.y = m.y;
            consumed |= v.send(act_mouse_move, &p);
        }
        if (m.buttons && !m.wheel) {
            act_param_t p;
            p.value = int(m.buttons);
            p.bytes[0] = m.modifiers;
            p.x = m.x, p.y = m.y;
            consumed |= v.send(m.pressed ? act_mouse_down : act_mouse_up, &p);
            const double time = v.now();
            const int limit = own_window ? 3 : 4;
            if (time < t.click_time + MULTI_CLICK_TIME && (m.buttons & t.click_buttons)) {
                t.click_buttons &= m.buttons;
                if (++t.click_count >= limit) {
                    t.click_time = UNSET;
                    act_param_t c;
                    c.value = int(t.click_buttons);
                    c.x = m.x, c.y = m.y;
                    consumed |= v.send(act_multi_click, &c);
                }
            } else {
                t.click_time = m.pressed ? time : double(UNSET);
                t.click_count = 1;
                t.click_buttons = m.buttons;
            }
        } else if (m.wheel) {
            act_param_t p;
            p.bytes[0] = m.modifiers;
            p.x = m.x, p.y = m.y;
            consumed |= v.send(m.pressed ? act_wheel_down : act_wheel_up, &p);
        }
    } else if (t.inside) {
        if (own_window) {
            consumed |= v.send(act_mouse_leave, nullptr);
            t.inside = false;
        } else if (v.holds_mouse()) {
            // Letting go of the grab sends the leaving through the view's notification.
            v.grab_mouse(false);
        } else {
            t.inside = false;
        }
    }
    return consumed;
}

// A view's whole mouse event: the step above, then the focus follows the mouse (a view
// that keeps its focus keeps it when the mouse leaves). The view never consumes the
// event itself; the window's routing decides.
template <class V>
void view_mouse_event(V& v, mouse_track_t& t, event_t* event, const ui_rect_t& hit)
{
    mouse_step(v, t, event, hit, false);
    if (t.inside && !v.is_focused())
        v.focus(true);
    else if (!t.inside && v.is_focused() && !v.keeps_focus())
        v.focus(false);
}

// The window's mouse grab left the view: the pointer saved on entering comes back and the
// view hears the mouse leave.
template <class V>
void mouse_grab_lost(V& v, mouse_track_t& t)
{
    if (t.saved_pointer >= 0 || v.pointer() >= 0) {
        v.pshow(t.saved_pointer);
        t.saved_pointer = -1;
    }
    v.send(act_mouse_leave, nullptr);
    t.inside = false;
}

}  // namespace ui
}  // namespace morva
