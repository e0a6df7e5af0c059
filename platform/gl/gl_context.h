// platform OpenGL: contexts on OpenGL-capable windows, sharing, make current, swap and entry points
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace plat {

// One OpenGL rendering context (compatibility profile).
struct gl_context_t;

// Creates a context for the window (which must be OpenGL-capable). With share given, the new
// context shares textures, buffers and display lists with it; sharing is set before the
// context is made, as the system requires. The new context is current on the window
// afterwards. Null on failure, with the reason in gl_failure_detail.
gl_context_t* gl_context_create(window_t* window, gl_context_t* share = nullptr);
// Deletes the context; it stops being current first when it is. Null does nothing.
void gl_context_destroy(gl_context_t* context);

// Makes the context current on the window; (null, null) leaves no context current.
bool gl_make_current(window_t* window, gl_context_t* context);
gl_context_t* gl_current_context();
window_t* gl_current_window();

// Shows the back buffer of the window.
void gl_swap(window_t* window);
// 0 swaps at once, 1 waits for the vertical retrace; false when the system refuses.
bool gl_set_swap_interval(int interval);
int gl_swap_interval();

// The address of an OpenGL function or extension function (null when it is unknown).
void* gl_proc_address(const char* name);

// The windowing system's explanation of the last failure.
const char* gl_failure_detail();

// What the pixel format of a window's drawable holds. Hardware and driver-provided software
// renderers alike are driver formats: generic_format and generic_accelerated stay false.
struct gl_pixel_format_t {
    int color_bits = 0;  // red + green + blue
    int red_bits = 0, green_bits = 0, blue_bits = 0, alpha_bits = 0;
    int depth_bits = 0, stencil_bits = 0;
    int accum_bits = 0, accum_red_bits = 0, accum_green_bits = 0, accum_blue_bits = 0, accum_alpha_bits = 0;
    bool rgba = true;
    bool double_buffer = false;
    bool draw_to_window = true;
    bool support_opengl = true;
    bool generic_format = false;
    bool generic_accelerated = false;
};

// Describes the pixel format of the current context's drawable; false with no current context.
bool gl_describe_current(gl_pixel_format_t* format);

// The window-system extensions offered to the driver, as one space-separated list.
const char* gl_platform_extensions();

}  // namespace plat
