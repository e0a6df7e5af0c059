// test windows of the OpenGL display tests: a window on the display with a framebuffer context on it
#pragma once
#include "host_api/oswindow.h"

namespace plat {
struct window_t;
}
namespace morva {
class ogldrv_context_t;
class ogldrv_device_t;
}  // namespace morva

// Opens a side × side window on the display and a double-buffered framebuffer context
// with 32 colour and 24 depth bits on it. Fills *platform_window and *window as far as it
// gets, so the fixture's tear-down closes what was made; null when the window, the pixel
// format or the context cannot be made.
morva::ogldrv_context_t* ogl_open_test_window(morva::ogldrv_device_t& device, const char* title, int side,
                                              plat::window_t** platform_window, morva::oswindow_t* window);

// Sets up pixel coordinates over a side × side target: an orthographic view with y up
// and the identity model-view matrix.
void ogl_pixel_view(morva::ogldrv_context_t* context, int side);
