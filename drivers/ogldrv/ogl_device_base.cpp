// OpenGL driver: the operations both render devices share: init and shutdown, swap, image capture, pixel formats, error checks
#include "drivers/ogldrv/ogl_device_base.h"

#include <cstdio>

#include "drivers/ogldrv/ogl_guard.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvcore/strings/v_path.h"

namespace morva {

// Carries out the work both render devices share, calling OpenGL through the gl entry table and
// the window system through m_system. Entry points may be null, so the operations here test those
// they need and report failure instead of calling them. Pixel formats are chosen on the default
// window's device context, either by the extension, with a list from pixelformat_attributes, or by
// the system's older call. Init and shutdown take and release the module's guard, so they have to
// be paired.
ogldrv_device_base_t::ogldrv_device_base_t(plat::gl_system_t& system) : m_system(system) {}

// The pointers in gl lead into this library, so none of them may be called after this. The library
// is null if loading never succeeded.
ogldrv_device_base_t::~ogldrv_device_base_t()
{
    if (library)
        m_system.library_free(library);
}

bool ogldrv_device_base_t::init()
{
    r_device_t::init();
    lock();
    return true;
}

// Runs in the reverse order of init: the base shuts down while the guard is still held, and only
// then is it released.
void ogldrv_device_base_t::shutdown()
{
    r_device_t::shutdown();
    unlock();
}

void ogldrv_device_base_t::lock()
{
    ogldrv_guard_lock();
}

void ogldrv_device_base_t::unlock()
{
    ogldrv_guard_unlock();
}

bool ogldrv_device_base_t::swap_buffers(r_context_t* context)
{
    plat::gl_dc_t* dc = ogl_context_dc(context);
    if (!dc)
        return false;
    // The flag is set by the system OpenGL device once detection accepts it; without it the swap
    // goes through the library's own entry point, and a missing one counts as failure.
    if (system_swap)
        return m_system.swap_buffers(dc);
    return gl.wglSwapBuffers && gl.wglSwapBuffers(dc) != 0;
}

// The caller's buffer must hold width * height * 3 bytes. Returns false without writing for null
// pixels, missing entry points or an empty area.
bool ogldrv_device_base_t::get_image(const rect_t* rect, void* pixels)
{
    if (!pixels || !gl.glReadPixels || !gl.glGetIntegerv || !gl.glPixelStorei)
        return false;
    GLint x, y, width, height;
    // OpenGL counts y upwards from the lower left corner, so bottom is the start and top the
    // larger value: left 10, right 110, bottom 20, top 70 reads 100 x 50 pixels from (10, 20),
    // which takes 15000 bytes.
    if (rect) {
        x = GLint(rect->left);
        y = GLint(rect->bottom);
        width = GLint(rect->right - rect->left);
        height = GLint(rect->top - rect->bottom);
    } else {
        GLint viewport[4] = {};
        gl.glGetIntegerv(GL_VIEWPORT, viewport);
        x = viewport[0];
        y = viewport[1];
        width = viewport[2];
        height = viewport[3];
    }
    if (width <= 0 || height <= 0)
        return false;
    // Rows of three bytes a pixel are packed tight: the default alignment of 4 would pad
    // every row of a width that is not a multiple of 4 past the caller's buffer.
    GLint alignment = 4;
    // The current alignment is read first and put back after the read, so other code that reads
    // pixels keeps its setting.
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL delivers the bottom row first; the flip in place gives the top row first that callers
    // expect.
    hbmp_flip(hbmp_rgb, uint32_t(width), uint32_t(height), pixels);
    return true;
}

bool ogldrv_device_base_t::pixelformat_choose(const r_pixelformat_request_t* request, int32_t* format)
{
    // Cleared before the other checks, so a caller that ignores the result finds 0, which is no
    // valid format, after a failure.
    if (format)
        *format = 0;
    if (!request || !format)
        return false;
    void* native = window_native(OGL_DEFAULT_WINDOW_TYPE);
    plat::gl_dc_t* dc = m_system.get_dc(native);
    if (!dc) {
        error("[ogldrv] Failed to get DC in pixelformat_choose (0x%x)", m_system.last_error());
        return false;
    }
    int chosen = 0;
    // The system's own choice is used when the extension or its entry point is missing, and also
    // whenever one of the three ATI capabilities is set, even if the extension exists.
    if (caps.ati_fragment_shader || caps.ati_combine3 || caps.atix_env_route || !caps.wgl_pixel_format ||
        !gl.wglChoosePixelFormatARB) {
        // This path takes only the window flag and the four bit counts from the request and does
        // not look at its present bits. Double buffering, OpenGL support and RGBA are asked for in
        // any case.
        plat::gl_pfd_t wanted;
        wanted.flags = plat::GL_PFD_SUPPORT_OPENGL | plat::GL_PFD_DOUBLEBUFFER;
        if (request->draw_to_window)
            wanted.flags |= plat::GL_PFD_DRAW_TO_WINDOW;
        wanted.pixel_type = plat::GL_PFD_TYPE_RGBA;
        wanted.color_bits = uint8_t(request->color_bits);
        wanted.depth_bits = uint8_t(request->depth_bits);
        wanted.stencil_bits = uint8_t(request->stencil_bits);
        wanted.accum_bits = uint8_t(request->accum_bits);
        wanted.layer_type = plat::GL_PFD_MAIN_PLANE;
        chosen = m_system.choose_pixel_format(dc, &wanted);
        if (!chosen)
            error("[ogldrv] Failed ChoosePixelFormat (0x%x)", m_system.last_error());
    } else {
        int attributes[64];
        // At most 18 pairs can be produced, 36 places, so 64 leaves room for the closing zero
        // written next.
        unsigned n = pixelformat_attributes(*request, attributes, 64);
        attributes[n] = 0;
        int found = 0;
        uint32_t count = 0;
        // Asks for a single format. The call can succeed with no match, so the count is tested as
        // well before found is used.
        if (!gl.wglChoosePixelFormatARB(dc, attributes, nullptr, 1, &found, &count))
            message("[ogldrv] Failed wglChoosePixelFormatARB (0x%x)", m_system.last_error());
        else if (count == 0)
            message("[ogldrv] wglChoosePixelFormatARB returned zero pixelformats");
        else
            chosen = found;
    }
    // Both paths meet here, so the device context is released whether or not a format was chosen.
    m_system.release_dc(native, dc);
    *format = chosen;
    return chosen != 0;
}

unsigned ogldrv_device_base_t::pixelformat_attributes(const r_pixelformat_request_t& request, int* list,
                                                      unsigned room)
{
    unsigned n = 0;
    // Pairs are added while two places and the terminating zero still fit.
    auto add = [&](int name, int value) {
        // The third place is kept for the closing zero. With room 64 and n at 60 a pair still fits
        // and leaves n at 62; the next would need 65 places and is dropped without a message.
        if (n + 3 <= room) {
            list[n++] = name;
            list[n++] = value;
        }
    };
    // A present bit with a false value still adds the name with 0, which asks for a format without
    // the feature; an absent bit adds nothing and leaves the choice open.
    auto flag = [&](uint32_t bit, int name, bool value) {
        if (request.present & bit)
            add(name, value ? 1 : 0);
    };
    if (request.present & R_PF_COLOR_BITS)
        add(plat::WGL_COLOR_BITS_ARB, int(request.color_bits));
    if (request.present & R_PF_DEPTH_BITS)
        add(plat::WGL_DEPTH_BITS_ARB, int(request.depth_bits));
    if (request.present & R_PF_STENCIL_BITS)
        add(plat::WGL_STENCIL_BITS_ARB, int(request.stencil_bits));
    if (request.present & R_PF_ACCUM_BITS)
        add(plat::WGL_ACCUM_BITS_ARB, int(request.accum_bits));
    // One present bit covers all four channels, so a request that sets it must fill in each of
    // them.
    if (request.present & R_PF_CHANNEL_BITS) {
        add(plat::WGL_RED_BITS_ARB, int(request.red_bits));
        add(plat::WGL_GREEN_BITS_ARB, int(request.green_bits));
        add(plat::WGL_BLUE_BITS_ARB, int(request.blue_bits));
        add(plat::WGL_ALPHA_BITS_ARB, int(request.alpha_bits));
    }
    flag(R_PF_DRAW_TO_WINDOW, plat::WGL_DRAW_TO_WINDOW_ARB, request.draw_to_window);
    flag(R_PF_DRAW_TO_BITMAP, plat::WGL_DRAW_TO_BITMAP_ARB, request.draw_to_bitmap);
    // An unknown acceleration, pixel type or swap method adds neither the name nor a value.
    if (request.present & R_PF_ACCELERATION) {
        // The request's number is an index into this table, so its order is part of the interface:
        // 0 is none, 1 generic and 2 full acceleration.
        static const int values[] = {plat::WGL_NO_ACCELERATION_ARB, plat::WGL_GENERIC_ACCELERATION_ARB,
                                     plat::WGL_FULL_ACCELERATION_ARB};
        if (request.acceleration < 3)
            add(plat::WGL_ACCELERATION_ARB, values[request.acceleration]);
        else
            message("[ogldrv] Unknown pbuffer acceleration param");
    }
    if (request.present & R_PF_PIXEL_TYPE) {
        static const int values[] = {plat::WGL_TYPE_RGBA_ARB, plat::WGL_TYPE_RGBA_FLOAT_ARB};
        if (request.pixel_type < 2)
            add(plat::WGL_PIXEL_TYPE_ARB, values[request.pixel_type]);
        else
            message("[ogldrv] Unknown pbuffer pixeltype param");
    }
    if (request.present & R_PF_SWAP_METHOD) {
        static const int values[] = {plat::WGL_SWAP_EXCHANGE_ARB, plat::WGL_SWAP_COPY_ARB,
                                     plat::WGL_SWAP_UNDEFINED_ARB};
        if (request.swap_method < 3)
            add(plat::WGL_SWAP_METHOD_ARB, values[request.swap_method]);
        else
            message("[ogldrv] Unknown pbuffer swap method");
    }
    flag(R_PF_DOUBLE_BUFFER, plat::WGL_DOUBLE_BUFFER_ARB, request.double_buffer);
    flag(R_PF_SUPPORT_OPENGL, plat::WGL_SUPPORT_OPENGL_ARB, request.support_opengl);
    flag(R_PF_DRAW_TO_PBUFFER, plat::WGL_DRAW_TO_PBUFFER_ARB, request.draw_to_pbuffer);
    flag(R_PF_BIND_TO_TEXTURE_RGB, plat::WGL_BIND_TO_TEXTURE_RGB_ARB, request.bind_to_texture_rgb);
    flag(R_PF_BIND_TO_TEXTURE_RGBA, plat::WGL_BIND_TO_TEXTURE_RGBA_ARB, request.bind_to_texture_rgba);
    return n;
}

// Also returns false when glGetError is missing, so false does not prove that memory sufficed.
bool ogldrv_device_base_t::check_errors(const char* label, const char* file, uint32_t line)
{
    if (!gl.glGetError)
        return false;
    bool out_of_memory = false;
    int invalid_operations = 0;
    for (GLenum code = gl.glGetError(); code != GL_NO_ERROR; code = gl.glGetError()) {
        // Stays empty for a code not listed below, which is then reported by its number alone.
        const char* suffix = "";
        switch (code) {
        case GL_INVALID_ENUM: suffix = " (invalid_enum)"; break;
        case GL_INVALID_VALUE: suffix = " (invalid_value)"; break;
        case GL_INVALID_OPERATION: suffix = " (invalid_operation)"; break;
        case GL_STACK_OVERFLOW: suffix = " (stack overflow)"; break;
        case GL_STACK_UNDERFLOW: suffix = " (stack_underflow)"; break;
        case GL_OUT_OF_MEMORY: suffix = " (out_of_memory)"; break;
        default: break;
        }
        char text[1024];
        // A long path or label is cut to the buffer and still terminated. A typical result ends in
        // "error 0x502 (invalid_operation)".
        std::snprintf(text, sizeof text, "[ogldrv]  %s:%u %s - error %#x%s", file ? file : "", line,
                      label ? label : "", code, suffix);
        v_dos2unix_path(text);
        // Passed as an argument and not as the format, because a percent sign in the path or label
        // would otherwise be read as a conversion.
        error("%s", text);
        if (code == GL_OUT_OF_MEMORY)
            out_of_memory = true;
        // The count covers the whole call, so two such errors end the loop even with others
        // between them; errors still queued then stay for the next check. This break leaves the
        // for loop, as the switch is already closed.
        if (code == GL_INVALID_OPERATION && ++invalid_operations == 2)
            break;
    }
    return out_of_memory;
}

}  // namespace morva
