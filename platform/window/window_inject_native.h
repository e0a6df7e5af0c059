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

}  // namespace plat
