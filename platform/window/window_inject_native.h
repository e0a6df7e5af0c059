// platform windows: events queued for a native window, usable from any module of the process
#pragma once

namespace plat {

// These queue what the window manager and the keyboard send to the native window (the
// windowing library's own window). They need no window table of their own, so a plug-in
// can ask them for a window the program created. false when the windowing system is not
// running or the window is unknown.

// The request to close the window, as its close box sends it.
bool window_inject_close_native(void* native);
// The window gets the input focus.
bool window_inject_focus_native(void* native);
// The window loses the input focus (another program came to the front); the host takes it
// as the deactivation of the program.
bool window_inject_focus_lost_native(void* native);
// A key of a native (USB usage) scan code is pressed or released in the window.
bool window_inject_key_native(void* native, int native_scancode, bool down);
// Text typed into the window, as the keyboard's text input sends it: one event for each
// character of the UTF-8 text. false for an empty text.
bool window_inject_text_native(void* native, const char* text);
// The pointer moves to client position x, y, having moved by dx, dy (the relative motion is
// what the mouse device reads).
bool window_inject_mouse_motion_native(void* native, int x, int y, int dx, int dy);
// A mouse button (0 left, 1 middle, 2 right, 3, 4) is pressed or released at client
// position x, y.
bool window_inject_mouse_button_native(void* native, int button, bool down, int x, int y);

}  // namespace plat
