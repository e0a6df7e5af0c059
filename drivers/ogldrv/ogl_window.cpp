// OpenGL driver: host windows through the host's window functions and the window record
#include "drivers/ogldrv/ogl_window.h"

#include "drivers/ogldrv/ogl_device_base.h"
#include "host_api/host_api_binder.h"
#include "host_api/oswindow.h"
#include "mvcore/strings/string.h"

namespace morva {

oswindow_t* ogl_window_create_test()
{
    return oswindow_create ? oswindow_create(1, string("gltest"), 0, 1, 1, false) : nullptr;
}

void ogl_window_destroy(oswindow_t* window)
{
    if (window && oswindow_destroy)
        oswindow_destroy(window);
}

void* ogl_window_native(oswindow_t* window)
{
    return window ? window->native : nullptr;
}

void* ogldrv_device_base_t::window_native(int32_t type)
{
    return oswindow_get_window ? ogl_window_native(oswindow_get_window(type)) : nullptr;
}

}  // namespace morva
