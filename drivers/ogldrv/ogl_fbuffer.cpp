// OpenGL driver: the framebuffer context of a host window: pixel format, GL context, current state and shutdown
#include "drivers/ogldrv/ogl_fbuffer.h"

#include <new>

#include "drivers/ogldrv/ogl_window.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Ties a GL context to a host window and serves as the device's framebuffer context. The device
// creates the object and calls init, which takes the window's DC, sets its pixel format and
// creates the GL context on it; updates then copy the colour buffer into textures. The destructor
// runs shutdown only while a GL context or DC is still held.
ogldrv_fbuffer_t::~ogldrv_fbuffer_t()
{
    if (gl_context || dc)
        shutdown();
}

bool ogldrv_fbuffer_t::init(oswindow_t* window, int32_t pixel_format)
{
    plat::gl_system_t& system = m_device->system();
    m_window = window;
    m_native = ogl_window_native(window);
    dc = m_native ? system.get_dc(m_native) : nullptr;
    plat::gl_pfd_t format;
    // The DC needs its pixel format before wglCreateContext can succeed. The description filled in
    // here is also the source of color_bits.
    if (!dc || !system.describe_pixel_format(dc, pixel_format, sizeof format, &format) ||
        !system.set_pixel_format(dc, pixel_format, &format)) {
        error("[ogldrv] SetPixelFormat: FAIL (0x%x)", system.last_error());
        release();
        return false;
    }
    message("[ogldrv] SetPixelFormat: OK");
    color_bits = format.color_bits;
    gl_context = gl.wglCreateContext ? gl.wglCreateContext(dc) : nullptr;
    if (!gl_context) {
        error("[ogldrv] wglCreateContext: FAIL (0x%x)", system.last_error());
        // The error code is read before this call, since later system calls may replace it. With
        // the DC cleared and no GL context, the destructor skips shutdown.
        release();
        return false;
    }
    message("[ogldrv] wglCreateContext: OK");
    // GL state belongs to the current context, so this must come before reset_state().
    make_current();
    reset_state();
    if (gfx_set_rendering_device)
        gfx_set_rendering_device(m_device);
    return true;
}

void ogldrv_fbuffer_t::release()
{
    if (dc)
        m_device->system().release_dc(m_native, dc);
    dc = nullptr;
}

void ogldrv_fbuffer_t::get_size(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    // The host function may be unbound, in which case the size reported is 0 by 0.
    if (oswindow_get_properties)
        oswindow_get_properties(m_window, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

bool ogldrv_fbuffer_t::make_current()
{
    if (is_current())
        return true;
    if (!gl_context) {
        error("[ogldrv] make_current called on uninitialized fbuffer structure");
        return false;
    }
    if (!gl.wglMakeCurrent(dc, gl_context))
        return false;
    // The base class is told only after the window system has really switched, so a failed
    // wglMakeCurrent does not reach it.
    return r_context_base_t::make_current();
}

void ogldrv_fbuffer_t::shutdown()
{
    // Hardware copies go first, while the GL context that may own them still exists.
    if (_mm_hw_free_all)
        _mm_hw_free_all(-1, nullptr);
    if (gfx_set_rendering_device)
        gfx_set_rendering_device(nullptr);
    if (gl_context) {
        gl.wglMakeCurrent(nullptr, nullptr);
        gl.wglDeleteContext(gl_context);
        gl_context = nullptr;
    }
    if (m_device->current_context == this)
        m_device->current_context = nullptr;
    release();
}

void ogldrv_fbuffer_t::end_update(c_item_t* texture, uint32_t attribute)
{
    // Attributes 0 to 7 go on to ogl_update_target(); 8 or more is logged and nothing is copied.
    if (attribute > 7) {
        error("[ogldrv] ogldrv_fbuffer: surface_end_update(): invalid attribute.");
        return;
    }
    copy_to_target(texture, ogl_update_target(attribute));
}

void ogldrv_fbuffer_t::copy_to_target(c_item_t* texture, GLenum target)
{
    m_device->check_errors("pre-TextureBind", "ogldrv_fbuffer", 413);
    copy_color_buffer(texture, target);
}

plat::gl_dc_t* ogl_context_dc(r_context_t* context)
{
    // The cast is unchecked, so a context that isn't null must be an ogldrv_context_t.
    return context ? static_cast<ogldrv_context_t*>(context)->dc : nullptr;
}

r_context_t* ogldrv_device_base_t::fbuffer_create(oswindow_t* window, int32_t pixel_format)
{
    ogldrv_fbuffer_t* context = new (std::nothrow) ogldrv_fbuffer_t(this);
    if (!context || !context->init(window, pixel_format)) {
        error("[ogldrv] OpenGL framebuffer context init failed");
        delete context;
        return nullptr;
    }
    // Stored only after init succeeds, so a failed creation leaves the earlier value in place.
    framebuffer_context = context;
    message("[ogldrv] OpenGL framebuffer context init OK");
    return context;
}

void ogldrv_device_base_t::fbuffer_destroy(r_context_t* context)
{
    if (!context) {
        error("[ogldrv] Calling destroy on NULL fbuffer context!");
        return;
    }
    context->shutdown();
    message("[ogldrv] Context shutdown");
    framebuffer_context = nullptr;
    current_context = nullptr;
    delete context;
}

}  // namespace morva
