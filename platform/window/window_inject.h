// platform windows: events put into the windowing system's queue as if the system had sent them (tests, focus)
#pragma once

#include "platform/window/window_events.h"

namespace plat {

// Queues a key press or release of a native (USB usage) scan code for the window; text, when
// given, follows a press as the characters the key typed. Delivered by the next window_pump.
bool window_inject_key(window_t* window, int native_scancode, bool down, const char* text = nullptr);
// Queues a mouse motion at client position x, y with the relative motion dx, dy.
bool window_inject_mouse_motion(window_t* window, int x, int y, int dx, int dy);
// Queues a press or release of a mouse button (0 left, 1 middle, 2 right, 3, 4).
bool window_inject_mouse_button(window_t* window, int button, bool down);
bool window_inject_mouse_wheel(window_t* window, int steps);
// Queues one of the window-state events: activated, deactivated, close_request, minimised,
// maximised, restored, shown, hidden. Activation through this path is what a focus change
// of the system delivers, for sessions whose window manager gives no focus by itself.
bool window_inject_state(window_t* window, window_event_kind_t kind);

}  // namespace plat
