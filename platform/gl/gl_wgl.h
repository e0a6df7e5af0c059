// platform OpenGL: the window-system functions of the driver's OpenGL library (wgl...), their types and constants
#pragma once
#include <cstdint>

#include "platform/gl/gl_system.h"

namespace plat {

using wgl_bool_t = int32_t;
using wgl_context_t = void*;   // a rendering context
using wgl_pbuffer_t = void*;   // an off-screen pbuffer
using wgl_proc_t = void (*)();

// Function types of the library's window-system functions, one per name.
using wglCopyContext_t = wgl_bool_t (*)(wgl_context_t, wgl_context_t, uint32_t);
using wglCreateContext_t = wgl_context_t (*)(gl_dc_t*);
using wglCreateLayerContext_t = wgl_context_t (*)(gl_dc_t*, int);
using wglDeleteContext_t = wgl_bool_t (*)(wgl_context_t);
using wglGetCurrentContext_t = wgl_context_t (*)();
using wglGetCurrentDC_t = gl_dc_t* (*)();
using wglGetProcAddress_t = wgl_proc_t (*)(const char*);
using wglMakeCurrent_t = wgl_bool_t (*)(gl_dc_t*, wgl_context_t);
using wglShareLists_t = wgl_bool_t (*)(wgl_context_t, wgl_context_t);
using wglUseFontBitmapsA_t = wgl_bool_t (*)(gl_dc_t*, uint32_t, uint32_t, uint32_t);
using wglUseFontBitmapsW_t = wgl_bool_t (*)(gl_dc_t*, uint32_t, uint32_t, uint32_t);
using wglDescribeLayerPlane_t = wgl_bool_t (*)(gl_dc_t*, int, int, uint32_t, void*);
using wglSetLayerPaletteEntries_t = int (*)(gl_dc_t*, int, int, int, const uint32_t*);
using wglGetLayerPaletteEntries_t = int (*)(gl_dc_t*, int, int, int, uint32_t*);
using wglRealizeLayerPalette_t = wgl_bool_t (*)(gl_dc_t*, int, wgl_bool_t);
using wglSwapLayerBuffers_t = wgl_bool_t (*)(gl_dc_t*, uint32_t);
using wglChoosePixelFormat_t = int (*)(gl_dc_t*, const gl_pfd_t*);
using wglSetPixelFormat_t = wgl_bool_t (*)(gl_dc_t*, int, const gl_pfd_t*);
using wglGetPixelFormat_t = int (*)(gl_dc_t*);
using wglDescribePixelFormat_t = int (*)(gl_dc_t*, int, uint32_t, gl_pfd_t*);
using wglSwapBuffers_t = wgl_bool_t (*)(gl_dc_t*);
using wglSwapIntervalEXT_t = wgl_bool_t (*)(int);
using wglGetExtensionsStringARB_t = const char* (*)(gl_dc_t*);
using wglGetExtensionsStringEXT_t = const char* (*)();
using wglGetPixelFormatAttribivARB_t = wgl_bool_t (*)(gl_dc_t*, int, int, uint32_t, const int*, int*);
using wglGetPixelFormatAttribfvARB_t = wgl_bool_t (*)(gl_dc_t*, int, int, uint32_t, const int*, float*);
using wglChoosePixelFormatARB_t = wgl_bool_t (*)(gl_dc_t*, const int*, const float*, uint32_t, int*, uint32_t*);
using wglCreatePbufferARB_t = wgl_pbuffer_t (*)(gl_dc_t*, int, int, int, const int*);
using wglGetPbufferDCARB_t = gl_dc_t* (*)(wgl_pbuffer_t);
using wglReleasePbufferDCARB_t = int (*)(wgl_pbuffer_t, gl_dc_t*);
using wglDestroyPbufferARB_t = wgl_bool_t (*)(wgl_pbuffer_t);
using wglQueryPbufferARB_t = wgl_bool_t (*)(wgl_pbuffer_t, int, int*);
using wglBindTexImageARB_t = wgl_bool_t (*)(wgl_pbuffer_t, int);
using wglReleaseTexImageARB_t = wgl_bool_t (*)(wgl_pbuffer_t, int);
using wglSetPbufferAttribARB_t = wgl_bool_t (*)(wgl_pbuffer_t, const int*);

// Attribute names and values of the pixel-format and pbuffer extensions.
enum : int {
    // get_attribiv answers this one with the length of the configuration list, even when the
    // format passed is 0.
    WGL_NUMBER_PIXEL_FORMATS_ARB = 0x2000,
    WGL_DRAW_TO_WINDOW_ARB = 0x2001,
    // A nonzero value makes glx_attributes refuse the whole list, while zero adds no condition.
    // Queries report 0.
    WGL_DRAW_TO_BITMAP_ARB = 0x2002,
    // When choosing, only WGL_FULL_ACCELERATION_ARB is accepted as the value; queries report that
    // same value for each valid format.
    WGL_ACCELERATION_ARB = 0x2003,
    // Ignored when choosing, so asking for a particular swap method never rules a format out.
    // Queries give 0.
    WGL_SWAP_METHOD_ARB = 0x2007,
    // Zero is refused when choosing, because every format here supports OpenGL.
    WGL_SUPPORT_OPENGL_ARB = 0x2010,
    // Zero is a real condition when choosing: it demands a single-buffered format. Leave the
    // attribute out to accept either kind.
    WGL_DOUBLE_BUFFER_ARB = 0x2011,
    WGL_PIXEL_TYPE_ARB = 0x2013,
    WGL_COLOR_BITS_ARB = 0x2014,
    WGL_RED_BITS_ARB = 0x2015,
    WGL_GREEN_BITS_ARB = 0x2017,
    WGL_BLUE_BITS_ARB = 0x2019,
    WGL_ALPHA_BITS_ARB = 0x201B,
    // Only zero or nonzero matters when choosing: 64 becomes a minimum of one red accumulation
    // bit.
    WGL_ACCUM_BITS_ARB = 0x201D,
    WGL_DEPTH_BITS_ARB = 0x2022,
    WGL_STENCIL_BITS_ARB = 0x2023,
    // This value and the generic one below make a choice fail to match, since neither equals full
    // acceleration.
    WGL_NO_ACCELERATION_ARB = 0x2025,
    WGL_GENERIC_ACCELERATION_ARB = 0x2026,
    WGL_FULL_ACCELERATION_ARB = 0x2027,
    WGL_SWAP_EXCHANGE_ARB = 0x2028,
    WGL_SWAP_COPY_ARB = 0x2029,
    WGL_SWAP_UNDEFINED_ARB = 0x202A,
    // The only pixel type accepted when choosing and the only one reported.
    WGL_TYPE_RGBA_ARB = 0x202B,
    // Combines with WGL_DRAW_TO_WINDOW_ARB in one mask. create_pbuffer refuses formats without
    // this ability.
    WGL_DRAW_TO_PBUFFER_ARB = 0x202D,
    // Width and height are the only two attributes query_pbuffer answers.
    WGL_PBUFFER_WIDTH_ARB = 0x2034,
    WGL_PBUFFER_HEIGHT_ARB = 0x2035,
    // Zero passes for either texture attribute; a nonzero value refuses the list, in keeping with
    // get_proc_address returning null for wglBindTexImageARB.
    WGL_BIND_TO_TEXTURE_RGB_ARB = 0x2070,
    WGL_BIND_TO_TEXTURE_RGBA_ARB = 0x2071,
    // Asking for this pixel type makes glx_attributes return false, so the choice ends with no
    // formats.
    WGL_TYPE_RGBA_FLOAT_ARB = 0x21A0,
};

// The window-system function of the native library with this name (core and extension
// functions alike), or null.
void* gl_wgl_symbol(const char* name);

}  // namespace plat
