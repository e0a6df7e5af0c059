// OpenGL driver: the base of both render devices: entry points, capabilities and the operations they share
#pragma once
#include <cstdint>

#include "drivers/gfxcommon/r_device.h"
#include "drivers/ogldrv/ogl_caps.h"
#include "drivers/ogldrv/ogl_entry_table.h"
#include "platform/gl/gl_system.h"

namespace morva {

// The window of this type is the hidden default window: its device context serves pixel
// formats and gamma.
constexpr int32_t OGL_DEFAULT_WINDOW_TYPE = 4;

class ogldrv_device_base_t : public r_device_t {
public:
    // Devices work through the window system given (the native one in the engine).
    explicit ogldrv_device_base_t(plat::gl_system_t& system);
    // Frees the device's OpenGL library.
    ~ogldrv_device_base_t() override;

    bool init() override;
    void shutdown() override;
    // Hold and release the module's guard process.
    void lock() override;
    void unlock() override;
    // The system's swap on the context's device context, or the library's own for a
    // device that is not the system's OpenGL; false for a context without one.
    bool swap_buffers(r_context_t* context) override;
    // Reads the rectangle (the whole viewport for null) as RGB rows, top row first. Rows
    // are packed without padding whatever their width.
    bool get_image(const rect_t* rect, void* pixels) override;
    bool buffer_create(r_buffer_t* buffer) override;
    void buffer_destroy(r_buffer_t* buffer) override;
    void begin_frame() override {}
    void end_frame() override { ++frame_counter; }
    bool pixelformat_choose(const r_pixelformat_request_t* request, int32_t* format) override;
    r_context_t* fbuffer_create(oswindow_t* window, int32_t pixel_format) override;
    void fbuffer_destroy(r_context_t* context) override;
    r_drawable_t* drawable_create(bool shared, c_item_t* texture) override;
    void drawable_destroy(r_drawable_t* drawable) override;

    // Reads glGetError until it reports no error, reporting each with the place it was
    // checked at; a second invalid-operation error ends the loop (inside a begin/end pair
    // the error repeats for ever). True when one of them was out-of-memory.
    bool check_errors(const char* label, const char* file, uint32_t line);

    // The attribute list of the pixel-format extension for a request, without its closing
    // zero: each entry whose present bit is set, in a fixed order, within room places (one
    // kept for the zero). The number of places used.
    static unsigned pixelformat_attributes(const r_pixelformat_request_t& request, int* list, unsigned room);

    plat::gl_system_t& system() const { return m_system; }
    // The native window of a host window type, null when the host has none.
    static void* window_native(int32_t type);

    ogl_entry_table_t gl;
    ogl_caps_t caps;
    bool fullscreen = false;
    bool system_swap = false;  // the library is the system's OpenGL: the system swaps
    void* library = nullptr;   // the OpenGL library this device's table came from
    // What texture descriptions get when they ask for the device's choice: filter codes
    // (minification, magnification, mip-maps: linear) and colour depth (0: by the window).
    uint8_t default_filters[3] = {1, 1, 1};
    uint8_t default_texture_depth = 0;

protected:
    plat::gl_system_t& m_system;
};

// The device context a context of this driver draws through; null when it has none.
plat::gl_dc_t* ogl_context_dc(r_context_t* context);

}  // namespace morva
