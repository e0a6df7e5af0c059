// OpenGL driver: the host windows the devices draw through: the test window of detection and the native window of a host window
#pragma once

namespace morva {

struct oswindow_t;

// The 1 x 1 plain window "gltest" that detection makes its test context on; null when the
// host cannot make it.
oswindow_t* ogl_window_create_test();
void ogl_window_destroy(oswindow_t* window);
// The windowing system's window of a host window (null for null).
void* ogl_window_native(oswindow_t* window);

}  // namespace morva
