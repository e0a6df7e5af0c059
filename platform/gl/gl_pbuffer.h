// platform OpenGL: off-screen pbuffers with their own contexts, shared with a window's context
#pragma once

#include "platform/gl/gl_context.h"

namespace plat {

// One off-screen drawable with its own context. Pbuffers cannot be bound as textures.
struct gl_pbuffer_t;

struct gl_pbuffer_desc_t {
    int width = 256;
    int height = 256;
    int red_bits = 8, green_bits = 8, blue_bits = 8, alpha_bits = 0;
    int depth_bits = 24;
    int stencil_bits = 8;
};

// Whether the display offers pbuffers (the window system must be started).
bool gl_pbuffers_available();
// Creates a pbuffer on the display of the window with a context that shares with share
// (may be null). Null on failure, with the reason in gl_failure_detail.
gl_pbuffer_t* gl_pbuffer_create(window_t* window, const gl_pbuffer_desc_t& desc, gl_context_t* share);
// Makes the pbuffer's context current on the pbuffer; gl_make_current returns to a window.
bool gl_pbuffer_make_current(gl_pbuffer_t* pbuffer);
bool gl_pbuffer_size(const gl_pbuffer_t* pbuffer, int* width, int* height);
// The pbuffer's format as gl_describe_current reports a window's.
bool gl_pbuffer_describe(const gl_pbuffer_t* pbuffer, gl_pixel_format_t* format);
// Destroys the pbuffer and its context (no context is current afterwards when it was).
void gl_pbuffer_destroy(gl_pbuffer_t* pbuffer);

}  // namespace plat
