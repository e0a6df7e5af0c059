// platform windows: mouse capture, cursor visibility and position, relative mouse mode
#pragma once

#include "platform/window/window.h"

namespace plat {

// Keeps mouse events coming to the window while the pointer is outside it (and confines the
// pointer to it). false when the system refused.
bool window_capture_mouse(window_t* window, bool capture);
bool window_has_capture(const window_t* window);

void cursor_show(bool show);
bool cursor_visible();
// Puts the cursor at a position in the window's client area (used for re-centring).
void cursor_warp(window_t* window, int x, int y);
// The cursor position in the window's client area.
bool cursor_position(const window_t* window, int* x, int* y);

// Relative mouse mode: the cursor is hidden and held, and motion events carry the motion
// only. false when the system cannot give it.
bool mouse_set_relative(bool relative);
bool mouse_is_relative();

// The pointer grab and capture that a window of the process holds (window_capture_mouse),
// let go while a dialog of the process waits, so that the pointer reaches the dialog, and
// taken again after. They need no window table: any module of the process may use them.
struct pointer_grab_t {
    uint32_t window_id = 0;  // the windowing library's id of the holder; 0: nothing held
    bool grabbed = false;
    bool captured = false;
};
pointer_grab_t pointer_grab_suspend();
// Takes the grab and the capture again when the window still exists; they act once the
// window has the input focus again.
void pointer_grab_resume(const pointer_grab_t& held);
// Whether the native window has the pointer grab set.
bool pointer_grab_set(void* native);

}  // namespace plat
