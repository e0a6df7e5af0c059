// platform OpenGL: the window-system side the OpenGL driver talks to (libraries, device contexts, pixel formats, display settings, gamma)
#pragma once
#include <cstdint>

#include "platform/gl/gl_display.h"

namespace plat {

// Pixel-format descriptor flags and values, as the driver's window system defines them.
constexpr uint32_t GL_PFD_DOUBLEBUFFER = 0x00000001;
constexpr uint32_t GL_PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr uint32_t GL_PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr uint32_t GL_PFD_SUPPORT_OPENGL = 0x00000020;
constexpr uint32_t GL_PFD_GENERIC_FORMAT = 0x00000040;
constexpr uint32_t GL_PFD_GENERIC_ACCELERATED = 0x00001000;
constexpr uint8_t GL_PFD_TYPE_RGBA = 0;
constexpr uint8_t GL_PFD_MAIN_PLANE = 0;

// The 40-byte pixel-format descriptor: what a format offers, or what a choice asks for.
struct gl_pfd_t {
    uint16_t size = sizeof(gl_pfd_t);
    uint16_t version = 1;
    uint32_t flags = 0;
    uint8_t pixel_type = GL_PFD_TYPE_RGBA;
    uint8_t color_bits = 0;
    uint8_t red_bits = 0, red_shift = 0, green_bits = 0, green_shift = 0, blue_bits = 0, blue_shift = 0;
    uint8_t alpha_bits = 0, alpha_shift = 0;
    uint8_t accum_bits = 0, accum_red_bits = 0, accum_green_bits = 0, accum_blue_bits = 0, accum_alpha_bits = 0;
    uint8_t depth_bits = 0, stencil_bits = 0, aux_buffers = 0;
    uint8_t layer_type = GL_PFD_MAIN_PLANE;
    uint8_t reserved = 0;
    uint32_t layer_mask = 0, visible_mask = 0, damage_mask = 0;
};
static_assert(sizeof(gl_pfd_t) == 40, "the descriptor is 40 bytes");

// A device context: what a window or a pbuffer draws through.
struct gl_dc_t;

// The window system as the OpenGL driver sees it. The native system runs over SDL and GLX;
// tests put a scripted one in its place to reach paths no real display takes (software
// formats, missing device contexts, failing mode changes).
class gl_system_t {
public:
    virtual ~gl_system_t() {}

    // An OpenGL library by file name; null when there is no such library.
    virtual void* library_load(const char* name) = 0;
    // An exported name of the library (WGL functions included); null when it has none.
    virtual void* library_symbol(void* library, const char* name) = 0;
    virtual void library_free(void* library) = 0;

    // The device context of a window (the windowing library's native window); null when the
    // window is null or has none. Every context got is released.
    virtual gl_dc_t* get_dc(void* native_window) = 0;
    virtual void release_dc(void* native_window, gl_dc_t* dc) = 0;
    // The format index (from 1) that fits the descriptor best; 0 when none does.
    virtual int choose_pixel_format(gl_dc_t* dc, const gl_pfd_t* wanted) = 0;
    virtual bool set_pixel_format(gl_dc_t* dc, int format, const gl_pfd_t* wanted) = 0;
    // Fills the descriptor of a format; the number of formats, 0 for an unknown format.
    virtual int describe_pixel_format(gl_dc_t* dc, int format, uint32_t size, gl_pfd_t* out) = 0;
    // Shows the back buffer of the context's window.
    virtual bool swap_buffers(gl_dc_t* dc) = 0;
    // Gamma ramps: red, green and blue, 256 entries each.
    virtual bool get_gamma_ramp(gl_dc_t* dc, uint16_t ramp[3][256]) = 0;
    virtual bool set_gamma_ramp(gl_dc_t* dc, const uint16_t ramp[3][256]) = 0;

    // Display mode index of the screen; false past the last.
    virtual bool enum_display_settings(uint32_t index, display_mode_t* mode) = 0;
    // Switches the screen to the mode for full-screen use (null: back to the desktop's);
    // 0 on success, a non-zero code otherwise.
    virtual int32_t change_display_settings(const display_mode_t* mode) = 0;

    // The code of the last failure of this system.
    virtual uint32_t last_error() = 0;
};

// The system over SDL and GLX. "opengl32.dll" names the system's OpenGL library with the
// window-system functions (wgl...) this layer provides; every other name is absent.
gl_system_t& gl_system_native();

}  // namespace plat
