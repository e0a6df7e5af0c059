// platform windows: a close request queued for a native window, usable from any module of the process
#pragma once

namespace plat {

// Queues the request to close the native window (the windowing library's own window), as
// the window manager sends it when the user closes the window. Needs no window table of
// its own, so a plug-in can ask it for a window the program created. false when the
// windowing system is not running or the window is unknown.
bool window_inject_close_native(void* native);

}  // namespace plat
