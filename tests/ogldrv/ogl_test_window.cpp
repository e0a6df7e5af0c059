// test windows of the OpenGL display tests: a window on the display with a framebuffer context on it
#include "tests/ogldrv/ogl_test_window.h"
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_device.h"
#include "platform/window/window.h"

using namespace morva;

// Opens a window with a framebuffer context and, as a separate step, gives a context a view
// measured in pixels. The platform window has to exist first, because its native handle goes into
// the window record that fbuffer_create() receives with the chosen format.
ogldrv_context_t* ogl_open_test_window(ogldrv_device_t& device, const char* title, int side,
                                       plat::window_t** platform_window, oswindow_t* window)
{
    plat::window_desc_t desc;
    desc.title = title;
    desc.width = side;
    desc.height = side;
    *platform_window = plat::window_create(desc);
    if (!*platform_window)
        return nullptr;
    window->native = plat::window_native(*platform_window);
    window->platform = *platform_window;
    window->width = window->height = side;
    r_pixelformat_request_t request{};
    request.color_bits = 32;
    request.depth_bits = 24;
    request.draw_to_window = true;
    request.double_buffer = true;
    int32_t format = 0;
    if (!device.pixelformat_choose(&request, &format))
        return nullptr;
    return static_cast<ogldrv_context_t*>(device.fbuffer_create(window, format));
}

void ogl_pixel_view(ogldrv_context_t* context, int side)
{
    viewport_t view;
    view.rect = {0.0f, float(side), float(side), 0.0f};
    view.orthographic = 1;
    // The same rectangle as the viewport, so one unit is one pixel: with side 32, x = 16 falls in
    // the middle of the target.
    view.ortho_rect = {0.0f, float(side), float(side), 0.0f};
    // The depth range from -1 to 1 keeps shapes drawn at z = 0 inside the view.
    view.near_plane = -1.0f;
    view.far_plane = 1.0f;
    context->viewport(&view);
    context->identity_matrix(0);
}
