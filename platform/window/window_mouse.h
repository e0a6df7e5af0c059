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

// Whether a window holds the mouse captured (the pointer confined to it).
bool mouse_grabbed();
// A window of another toolkit (a dialog) needs the pointer: the capture of the window
// holding it is lifted until resumed, which captures that window again when it still
// exists. Suspending answers whether a capture was lifted.
bool mouse_grab_suspend();
void mouse_grab_resume();

}  // namespace plat
