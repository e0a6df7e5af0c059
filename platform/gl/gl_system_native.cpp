// platform OpenGL: the native window system of the driver, over SDL windows, the system's OpenGL library and GLX
#include "platform/gl/gl_system.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/gl/gl_wgl.h"

namespace plat {

namespace gl_internal {
// Implements the driver's window-system interface by forwarding: library calls go to dlopen and
// dlsym, pixel-format and swap calls to the functions gl_wgl_symbol returns, and gamma and mode
// calls to the display functions. A device context obtained from get_dc is turned back into its
// window by dc_window when a gamma call needs one. One object serves the whole process, and its
// error code is that of the latest recorded failure, since success does not reset it.
gl_dc_t* window_dc(window_t* window);
window_t* dc_window(gl_dc_t* dc);
}

namespace {

// The name under which the driver asks for the system's OpenGL library.
const char* const system_library_name = "opengl32.dll";

class native_system_t : public gl_system_t {
public:
    void* library_load(const char* name) override {
        if (!name || std::strcmp(name, system_library_name) != 0) {
            m_error = 126;  // no such module
            return nullptr;
        }
        // RTLD_NOW makes unresolved names fail here and not at a first call later. RTLD_LOCAL
        // keeps the library's names out of the global scope, so they are reached through
        // library_symbol.
        void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) m_error = 126;
        return library;
    }

    // Names starting with "wgl" go to this layer and do not reach dlsym, because the system's
    // library exports glX functions for that job; the rest are looked up in the library itself.
    void* library_symbol(void* library, const char* name) override {
        if (!library || !name) return nullptr;
        if (std::strncmp(name, "wgl", 3) == 0) return gl_wgl_symbol(name);
        return dlsym(library, name);
    }

    void library_free(void* library) override {
        if (library) dlclose(library);
    }

    // Fails when the native pointer belongs to no known window or when that window yields no
    // context; both record the same code.
    gl_dc_t* get_dc(void* native_window) override {
        window_t* window = window_from_native(native_window);
        gl_dc_t* dc = window ? gl_internal::window_dc(window) : nullptr;
        if (!dc) m_error = 1400;  // invalid window handle
        return dc;
    }

    // Callers still pair this with get_dc, as the interface asks, though it has no effect here.
    void release_dc(void*, gl_dc_t*) override {}

    // The function is fetched by name on each call and cast to its type. The compiler cannot check
    // that the two agree, so name and cast must be changed together, here and in the calls below.
    int choose_pixel_format(gl_dc_t* dc, const gl_pfd_t* wanted) override {
        int format = reinterpret_cast<wglChoosePixelFormat_t>(gl_wgl_symbol("wglChoosePixelFormat"))(dc, wanted);
        if (!format) m_error = 2000;  // invalid pixel format
        return format;
    }

    bool set_pixel_format(gl_dc_t* dc, int format, const gl_pfd_t* wanted) override {
        bool set = reinterpret_cast<wglSetPixelFormat_t>(gl_wgl_symbol("wglSetPixelFormat"))(dc, format, wanted) != 0;
        if (!set) m_error = 2000;
        return set;
    }

    int describe_pixel_format(gl_dc_t* dc, int format, uint32_t size, gl_pfd_t* out) override {
        int count = reinterpret_cast<wglDescribePixelFormat_t>(gl_wgl_symbol("wglDescribePixelFormat"))(
            dc, format, size, out);
        if (!count) m_error = 2000;
        return count;
    }

    bool swap_buffers(gl_dc_t* dc) override {
        return reinterpret_cast<wglSwapBuffers_t>(gl_wgl_symbol("wglSwapBuffers"))(dc) != 0;
    }

    bool get_gamma_ramp(gl_dc_t* dc, uint16_t ramp[3][256]) override {
        window_t* window = gl_internal::dc_window(dc);
        return window && display_gamma_get(window, ramp[0], ramp[1], ramp[2]);
    }

    bool set_gamma_ramp(gl_dc_t* dc, const uint16_t ramp[3][256]) override {
        window_t* window = gl_internal::dc_window(dc);
        return window && display_gamma_set(window, ramp[0], ramp[1], ramp[2]);
    }

    bool enum_display_settings(uint32_t index, display_mode_t* mode) override {
        // The bound keeps the cast from going negative: 0xFFFFFFFF is turned away before it could
        // become -1. Indexes past the last mode fail in display_mode_get, which ends an
        // enumeration.
        return index < 0x7FFFFFFF && display_mode_get(int(index), mode);
    }

    int32_t change_display_settings(const display_mode_t* mode) override {
        display_mode_t wanted;
        // For a null mode the desktop's mode is looked up first; if that fails, the call ends
        // before a window is touched.
        if (mode) wanted = *mode;
        else if (!display_mode_desktop(&wanted)) return -1;
        // The mode applies to the full-screen windows; a window switched later takes the
        // mode it asks for itself.
        bool done = true;
        for (int slot = 0; slot < window_slots; ++slot) {
            window_t* window = window_in_slot(slot);
            // The call stands left of && so that it runs for each full-screen window even after
            // one has failed; the other way round, the first failure would skip the rest. With no
            // full-screen window done stays true and the result is 0.
            if (window && window_is_fullscreen(window)) done = display_mode_set(window, wanted) && done;
        }
        return done ? 0 : -1;
    }

    uint32_t last_error() override { return m_error; }

private:
    uint32_t m_error = 0;
};

}  // namespace

gl_system_t& gl_system_native() {
    // Built on the first call and kept until the program ends, so the reference stays valid and
    // callers must not delete it.
    static native_system_t system;
    return system;
}

}  // namespace plat
