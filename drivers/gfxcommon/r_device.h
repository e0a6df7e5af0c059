// render devices: the base of a render driver's device, its capability block and its 29 operations
#pragma once
#include <cstdint>

#include "mvshared/hw/hw_device.h"

namespace morva {

class c_item_t;
class r_buffer_t;
class r_context_t;
class r_context_base_t;
class r_drawable_t;
class r_driver_t;
class rect_t;
struct oswindow_t;

// A display mode: its size, colour depth and refresh rate, and a word kept 0.
struct r_display_mode_t {
    uint32_t width;
    uint32_t height;
    uint32_t bits_per_pixel;
    uint32_t refresh;
    uint32_t reserved;
};

// Bits of r_pixelformat_request_t::present: which entries of a request count.
enum : uint32_t {
    R_PF_COLOR_BITS = 0x0001,
    R_PF_DEPTH_BITS = 0x0002,
    R_PF_STENCIL_BITS = 0x0004,
    R_PF_ACCUM_BITS = 0x0008,
    R_PF_CHANNEL_BITS = 0x0010,  // red, green, blue and alpha bits
    R_PF_DRAW_TO_WINDOW = 0x0020,
    R_PF_DRAW_TO_BITMAP = 0x0040,
    R_PF_ACCELERATION = 0x0080,
    R_PF_PIXEL_TYPE = 0x0100,
    R_PF_SWAP_METHOD = 0x0200,
    R_PF_DOUBLE_BUFFER = 0x0400,
    R_PF_SUPPORT_OPENGL = 0x0800,
    R_PF_DRAW_TO_PBUFFER = 0x1000,
    R_PF_BIND_TO_TEXTURE_RGB = 0x2000,
    R_PF_BIND_TO_TEXTURE_RGBA = 0x4000,
};

// What a window's or an off-screen buffer's pixel format has to offer. Entries whose bit
// in present is clear are left to the driver.
struct r_pixelformat_request_t {
    uint32_t color_bits;
    uint32_t alpha_bits;
    uint32_t depth_bits;
    uint32_t stencil_bits;
    bool double_buffer;
    uint32_t present = 0;
    uint32_t accum_bits = 0;
    uint32_t red_bits = 0, green_bits = 0, blue_bits = 0;
    bool draw_to_window = false;
    bool draw_to_bitmap = false;
    uint32_t acceleration = 0;  // 0 none, 1 generic, 2 full
    uint32_t pixel_type = 0;    // 0 RGBA, 1 floating-point RGBA
    uint32_t swap_method = 0;   // 0 exchange, 1 copy, 2 undefined
    bool support_opengl = false;
    bool draw_to_pbuffer = false;
    bool bind_to_texture_rgb = false;
    bool bind_to_texture_rgba = false;
};

// Render paths a device can list.
constexpr unsigned R_DEVICE_PATHS_MAX = 32;

// A render device. It is also a hardware device of the host (type render); the host's
// graphics front end calls the operations below, in this order of the virtual table,
// which drivers rely on: never reorder, insert or remove one.
class r_device_t : public hw_device_t {
public:
    // Type render, state not initialised, empty name.
    r_device_t();
    ~r_device_t() override;
    // detect and handler keep the hardware device's.
    // The base succeeds.
    bool init() override;
    // Nothing while not initialised; otherwise the hardware device's shutdown.
    void shutdown() override;
    // The hardware device's suspend, then mode_shutdown.
    void suspend() override;
    // The base does nothing.
    void revive() override;
    virtual const char* device_name() = 0;
    // Hold and release the render process around work on shared resources.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // The base: "n/a".
    virtual const char* driver_name();
    virtual void mode_suspend();
    virtual void mode_revive();
    virtual uint32_t mode_count() = 0;
    virtual bool mode_get(uint32_t index, r_display_mode_t* mode) = 0;
    virtual bool mode_init(int32_t index, uint32_t refresh, bool fullscreen) = 0;
    // Restores the mode that was set before mode_init.
    virtual void mode_shutdown() = 0;
    // The base does nothing and succeeds.
    virtual bool swap_buffers(r_context_t* context);
    // Reads the rectangle of the framebuffer (the whole of it for null) as three bytes a
    // pixel into pixels.
    virtual bool get_image(const rect_t* rect, void* pixels) = 0;
    // The hardware side of a render buffer record.
    virtual bool buffer_create(r_buffer_t* buffer) = 0;
    virtual void buffer_destroy(r_buffer_t* buffer) = 0;
    virtual void begin_frame() = 0;
    virtual void end_frame() = 0;
    virtual void set_gamma(float gamma) = 0;
    virtual bool pixelformat_choose(const r_pixelformat_request_t* request, int32_t* format) = 0;
    // The framebuffer context of a window.
    virtual r_context_t* fbuffer_create(oswindow_t* window, int32_t pixel_format) = 0;
    virtual void fbuffer_destroy(r_context_t* context) = 0;
    // Off-screen drawables over a texture item.
    virtual r_drawable_t* drawable_create(bool shared, c_item_t* texture) = 0;
    virtual void drawable_destroy(r_drawable_t* drawable) = 0;

    // Storage of the concrete driver.
    uint32_t driver_word = 0;
    bool driver_flags[3] = {};  // the first: the driver's detection succeeded
    r_driver_t* driver = nullptr;          // set by r_driver_t::device_register
    bool detected_by_driver = false;
    uint32_t frame_counter = 0;            // counted by the driver in end_frame
    r_context_t* framebuffer_context = nullptr;
    r_context_base_t* current_context = nullptr;  // set by make_current

    // Capability and state block, filled by the concrete driver when it initialises; the
    // meaning of the unnamed entries is the driver's.
    bool caps_flags_a[20] = {};
    bool caps_flags_b[8] = {true, true, true, true, true, true, true, true};
    float caps_floats_a[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t max_texture_size[2] = {1, 1};
    int32_t caps_ints_a[4] = {};
    bool caps_flags_c[2] = {};
    int32_t caps_ints_b[2] = {32, 32};
    bool caps_flags_d[10] = {};
    bool caps_flags_e[4] = {true, true, true, true};
    float caps_floats_b[2] = {1.0f, 1.0f};
    bool caps_flags_f[2] = {};
    int32_t texture_units = 1;
    int32_t caps_int_c = 1;
    bool caps_flags_g[3] = {};
    float texel_offset = 0.0f;  // what gfx_texel_offset reports
    bool caps_flag_h = false;

    // The render paths the device supports.
    uint32_t path_count = 0;
    int32_t paths[R_DEVICE_PATHS_MAX] = {};
};

}  // namespace morva
