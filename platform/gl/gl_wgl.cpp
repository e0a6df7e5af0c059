// platform OpenGL: the driver library's window-system functions over SDL contexts and GLX configs and pbuffers
#include "platform/gl/gl_wgl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <GL/glx.h>

#include <cstring>
#include <new>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_pbuffer.h"

namespace plat {

// A device context is a window slot or a pbuffer; the format is the one set on it.
struct gl_dc_t {
    // Set by window_dc for window contexts. create_pbuffer leaves it null and fills pbuffer
    // instead, so the functions below tell the two kinds apart by which pointer is set.
    window_t* window = nullptr;
    gl_pbuffer_t* pbuffer = nullptr;
    // Numbered from 1 as in config_list_t; 0 means no format has been set yet.
    int format = 0;
};

namespace gl_internal {
void set_failure(const char* text);
gl_dc_t* window_dc(window_t* window);
window_t* dc_window(gl_dc_t* dc);
}

namespace {

// A rendering context: a window context, or the own context of a pbuffer.
struct wgl_context_rec_t {
    // Stays null in a record made for a pbuffer, which borrows the pbuffer's own context.
    // delete_context relies on this to leave that context alone.
    gl_context_t* context = nullptr;
    gl_pbuffer_t* pbuffer = nullptr;
};

struct wgl_pbuffer_rec_t {
    gl_pbuffer_t* pbuffer = nullptr;
    // Held inside the record, so the address get_pbuffer_dc hands out stays valid until
    // destroy_pbuffer deletes the record.
    gl_dc_t dc;
    int width = 0, height = 0;
};

// One entry per window slot, so asking for the same window again gives the same pointer.
gl_dc_t window_dcs[window_slots];
// These two record what make_current last bound, as handles rather than as GL contexts. They
// change together and are cleared together, so a caller never sees one without the other.
wgl_context_rec_t* current_context = nullptr;
gl_dc_t* current_dc = nullptr;

// The connection belongs to SDL and must not be closed here. The result is null without a native
// window or when SDL runs on something other than X11; config_list_t then stays empty and the
// format functions fail.
Display* x_display() {
    SDL_Window* native = static_cast<SDL_Window*>(window_native(window_default()));
    if (!native) return nullptr;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version to learn which layout of the structure the caller
    // was built with, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// The display's frame-buffer configurations are the pixel formats, numbered from 1.
struct config_list_t {
    Display* display = nullptr;
    GLXFBConfig* configs = nullptr;
    int count = 0;
    config_list_t() {
        display = x_display();
        if (display) configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
        if (!configs) count = 0;
    }
    ~config_list_t() {
        if (configs) XFree(configs);
    }
    // An out-of-range format reads as 0 instead of indexing outside the array, and so does an
    // attribute the query leaves unset.
    int value(int format, int attribute) const {
        int v = 0;
        if (format >= 1 && format <= count) glXGetFBConfigAttrib(display, configs[format - 1], attribute, &v);
        return v;
    }
    // Turns a configuration handle back into a format number: the handle at position 0 is format
    // 1, and 0 means it is not in the list.
    int index_of(GLXFBConfig config) const {
        for (int i = 0; i < count; ++i)
            if (configs[i] == config) return i + 1;
        return 0;
    }
};

// The first format (display order: best first) that the GLX attribute list accepts.
int choose_config(const int* attributes) {
    config_list_t list;
    if (!list.display) return 0;
    int count = 0;
    // GLX returns its own array of matches, sorted by its selection rules, with handles that can
    // be compared with those in the full list.
    GLXFBConfig* chosen = glXChooseFBConfig(list.display, DefaultScreen(list.display), attributes, &count);
    int format = 0;
    // The first match that has a number ends the loop, because format is then nonzero. A null
    // result skips the loop altogether.
    for (int i = 0; chosen && i < count && !format; ++i) format = list.index_of(chosen[i]);
    if (chosen) XFree(chosen);
    return format;
}

// Sizes are narrowed to bytes as the descriptor stores them. The structure is built locally and
// copied out whole at the end.
void describe(const config_list_t& list, int format, gl_pfd_t* out) {
    gl_pfd_t pfd;
    pfd.flags = GL_PFD_SUPPORT_OPENGL;
    if (list.value(format, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) pfd.flags |= GL_PFD_DRAW_TO_WINDOW;
    if (list.value(format, GLX_DOUBLEBUFFER)) pfd.flags |= GL_PFD_DOUBLEBUFFER;
    pfd.red_bits = uint8_t(list.value(format, GLX_RED_SIZE));
    pfd.green_bits = uint8_t(list.value(format, GLX_GREEN_SIZE));
    pfd.blue_bits = uint8_t(list.value(format, GLX_BLUE_SIZE));
    pfd.alpha_bits = uint8_t(list.value(format, GLX_ALPHA_SIZE));
    // Alpha is left out of the colour total. With 8 bits in each channel the total is 24, not 32.
    pfd.color_bits = uint8_t(pfd.red_bits + pfd.green_bits + pfd.blue_bits);
    // The shifts describe a pixel with blue lowest, then green, red and alpha. For 8 bits each,
    // green starts at bit 8, red at 16 and alpha at 24.
    pfd.green_shift = pfd.blue_bits;
    pfd.red_shift = uint8_t(pfd.blue_bits + pfd.green_bits);
    pfd.alpha_shift = pfd.color_bits;
    pfd.accum_red_bits = uint8_t(list.value(format, GLX_ACCUM_RED_SIZE));
    pfd.accum_green_bits = uint8_t(list.value(format, GLX_ACCUM_GREEN_SIZE));
    pfd.accum_blue_bits = uint8_t(list.value(format, GLX_ACCUM_BLUE_SIZE));
    pfd.accum_alpha_bits = uint8_t(list.value(format, GLX_ACCUM_ALPHA_SIZE));
    pfd.accum_bits = uint8_t(pfd.accum_red_bits + pfd.accum_green_bits + pfd.accum_blue_bits + pfd.accum_alpha_bits);
    pfd.depth_bits = uint8_t(list.value(format, GLX_DEPTH_SIZE));
    pfd.stencil_bits = uint8_t(list.value(format, GLX_STENCIL_SIZE));
    // Hardware and driver-provided software renderers alike are driver formats.
    *out = pfd;
}

int choose_pixel_format(gl_dc_t* dc, const gl_pfd_t* wanted) {
    if (!dc || !wanted) return 0;
    // At most eight name and value pairs are added below, 16 entries, plus the terminator, so 17
    // of the 32 are used. Check this sum when adding a pair.
    int attributes[32];
    int n = 0;
    auto add = [&](int name, int value) {
        attributes[n++] = name;
        attributes[n++] = value;
    };
    add(GLX_RENDER_TYPE, GLX_RGBA_BIT);
    if (wanted->flags & GL_PFD_DRAW_TO_WINDOW) add(GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    // Double buffering is requested only when wanted; without the flag GLX may return either kind.
    if (wanted->flags & GL_PFD_DOUBLEBUFFER) add(GLX_DOUBLEBUFFER, True);
    add(GLX_BUFFER_SIZE, wanted->color_bits);
    add(GLX_ALPHA_SIZE, wanted->alpha_bits);
    add(GLX_DEPTH_SIZE, wanted->depth_bits);
    add(GLX_STENCIL_SIZE, wanted->stencil_bits);
    // Asking for one red bit is enough to demand an accumulation buffer, whatever its size: a wish
    // for 64 bits and one for 32 both become a minimum of 1.
    add(GLX_ACCUM_RED_SIZE, wanted->accum_bits ? 1 : 0);
    // GLX reads pairs until it meets None, so the list must end with it.
    attributes[n] = None;
    return choose_config(attributes);
}

wgl_bool_t set_pixel_format(gl_dc_t* dc, int format, const gl_pfd_t*) {
    config_list_t list;
    // The upper bound comes from the live list, so with no display the count is 0 and every format
    // is refused.
    if (!dc || format < 1 || format > list.count) return 0;
    // A window's own format is fixed when it is made (RGBA8, depth 24, stencil 8, double
    // buffer); the format set is what describe and get report for it.
    dc->format = format;
    return 1;
}

int get_pixel_format(gl_dc_t* dc) {
    return dc ? dc->format : 0;
}

int describe_pixel_format(gl_dc_t*, int format, uint32_t size, gl_pfd_t* out) {
    config_list_t list;
    if (format < 1 || format > list.count) return 0;
    // A null or undersized output is not an error: the caller still gets the number of formats,
    // provided the format it passed is valid.
    if (out && size >= sizeof(gl_pfd_t)) describe(list, format, out);
    return list.count;
}

wgl_context_t create_context(gl_dc_t* dc) {
    if (!dc) return nullptr;
    wgl_context_rec_t* rec = new (std::nothrow) wgl_context_rec_t;
    if (!rec) return nullptr;
    // No GL context is made for a pbuffer, since it brings its own. The record only remembers
    // which pbuffer it stands for.
    if (dc->pbuffer) {
        rec->pbuffer = dc->pbuffer;
        return rec;
    }
    // The current context and its window are saved before creation because creating a context may
    // change what is bound. Both are needed to bind it again.
    gl_context_t* previous = gl_current_context();
    window_t* previous_window = gl_current_window();
    rec->context = gl_context_create(dc->window);
    if (!rec->context) {
        delete rec;
        return nullptr;
    }
    // Making a context leaves what was current as it was.
    if (previous) gl_make_current(previous_window, previous);
    else gl_make_current(nullptr, nullptr);
    return rec;
}

wgl_bool_t delete_context(wgl_context_t handle) {
    wgl_context_rec_t* rec = static_cast<wgl_context_rec_t*>(handle);
    if (!rec) return 0;
    // A context that is current is unbound before it is destroyed, and the two globals are cleared
    // so that they do not point at the deleted record.
    if (rec == current_context) {
        gl_make_current(nullptr, nullptr);
        current_context = nullptr;
        current_dc = nullptr;
    }
    if (rec->context) gl_context_destroy(rec->context);
    delete rec;
    return 1;
}

wgl_bool_t make_current(gl_dc_t* dc, wgl_context_t handle) {
    wgl_context_rec_t* rec = static_cast<wgl_context_rec_t*>(handle);
    // A null context means release whatever is current. It succeeds whether or not a device
    // context is given.
    if (!rec) {
        gl_make_current(nullptr, nullptr);
        current_context = nullptr;
        current_dc = nullptr;
        return 1;
    }
    if (!dc) return 0;
    bool made = false;
    // A pbuffer's context can be bound only through that same pbuffer's device context, and a
    // window context only through one that has a window. On a mismatch the binding and the two
    // globals stay as they were.
    if (rec->pbuffer) made = dc->pbuffer == rec->pbuffer && gl_pbuffer_make_current(rec->pbuffer);
    else made = dc->window && gl_make_current(dc->window, rec->context);
    if (!made) return 0;
    current_context = rec;
    current_dc = dc;
    return 1;
}

wgl_context_t get_current_context() {
    return current_context;
}

gl_dc_t* get_current_dc() {
    return current_dc;
}

wgl_bool_t share_lists(wgl_context_t first, wgl_context_t second) {
    // Sharing is settled when a context is made: a pbuffer's context already shares with
    // the context that was current when the pbuffer was made; window contexts cannot
    // start sharing later.
    wgl_context_rec_t* rec = static_cast<wgl_context_rec_t*>(second);
    return first && rec && rec->pbuffer ? 1 : 0;
}

wgl_bool_t swap_buffers(gl_dc_t* dc) {
    // Only windows can be swapped; a device context of a pbuffer fails here.
    if (!dc || !dc->window) return 0;
    gl_swap(dc->window);
    return 1;
}

wgl_bool_t swap_interval(int interval) {
    return gl_set_swap_interval(interval) ? 1 : 0;
}

// From here to realize_layer_palette the functions do nothing and return their failure value, 0 or
// null. They are still in the symbol table, so looking them up by name succeeds and only the call
// fails.
wgl_bool_t copy_context(wgl_context_t, wgl_context_t, uint32_t) { return 0; }
wgl_context_t create_layer_context(gl_dc_t*, int) { return nullptr; }
wgl_bool_t use_font_bitmaps(gl_dc_t*, uint32_t, uint32_t, uint32_t) { return 0; }
wgl_bool_t describe_layer_plane(gl_dc_t*, int, int, uint32_t, void*) { return 0; }
int set_layer_palette(gl_dc_t*, int, int, int, const uint32_t*) { return 0; }
int get_layer_palette(gl_dc_t*, int, int, int, uint32_t*) { return 0; }
wgl_bool_t realize_layer_palette(gl_dc_t*, int, wgl_bool_t) { return 0; }
// The plane mask is ignored and the whole window is swapped.
wgl_bool_t swap_layer_buffers(gl_dc_t* dc, uint32_t) { return swap_buffers(dc); }

const char* extensions_string() {
    // The buffer is static so that the returned pointer outlives the call; each call rewrites it.
    static char text[160];
    std::strcpy(text, "WGL_ARB_pixel_format ");
    // The prefix takes 21 characters and strncat adds a terminator beyond its limit, so at most
    // 160 - 21 - 1 = 138 characters are appended.
    std::strncat(text, gl_platform_extensions(), sizeof text - std::strlen(text) - 1);
    return text;
}

const char* extensions_string_arb(gl_dc_t*) { return extensions_string(); }

// The GLX attribute list for a list of pixel-format attributes; false when the list asks
// for something no format here has (no acceleration, floating point, binding to textures).
bool glx_attributes(const int* wgl, int* glx, int room) {
    int n = 0;
    int drawable = 0;
    auto add = [&](int name, int value) {
        // A pair is written only if the terminator still fits after it. With room for 64, the last
        // pair goes in at 60 and 61 and None at 62.
        if (n + 3 < room) {
            glx[n++] = name;
            glx[n++] = value;
        }
    };
    add(GLX_RENDER_TYPE, GLX_RGBA_BIT);
    // The input is name and value pairs ended by a zero name. A null list is accepted and asks
    // only for RGBA rendering.
    for (int i = 0; wgl && wgl[i]; i += 2) {
        int value = wgl[i + 1];
        switch (wgl[i]) {
        case WGL_COLOR_BITS_ARB: add(GLX_BUFFER_SIZE, value); break;
        case WGL_RED_BITS_ARB: add(GLX_RED_SIZE, value); break;
        case WGL_GREEN_BITS_ARB: add(GLX_GREEN_SIZE, value); break;
        case WGL_BLUE_BITS_ARB: add(GLX_BLUE_SIZE, value); break;
        case WGL_ALPHA_BITS_ARB: add(GLX_ALPHA_SIZE, value); break;
        case WGL_DEPTH_BITS_ARB: add(GLX_DEPTH_SIZE, value); break;
        case WGL_STENCIL_BITS_ARB: add(GLX_STENCIL_SIZE, value); break;
        case WGL_ACCUM_BITS_ARB: add(GLX_ACCUM_RED_SIZE, value ? 1 : 0); break;
        case WGL_DOUBLE_BUFFER_ARB: add(GLX_DOUBLEBUFFER, value ? True : False); break;
        // Window and pbuffer are bits of one GLX mask, so they are gathered here and added as a
        // single pair after the loop. Asking for both then requires one configuration that can do
        // both.
        case WGL_DRAW_TO_WINDOW_ARB: if (value) drawable |= GLX_WINDOW_BIT; break;
        case WGL_DRAW_TO_PBUFFER_ARB: if (value) drawable |= GLX_PBUFFER_BIT; break;
        case WGL_DRAW_TO_BITMAP_ARB: if (value) return false; break;
        case WGL_SUPPORT_OPENGL_ARB: if (!value) return false; break;
        case WGL_ACCELERATION_ARB: if (value != WGL_FULL_ACCELERATION_ARB) return false; break;
        case WGL_PIXEL_TYPE_ARB: if (value != WGL_TYPE_RGBA_ARB) return false; break;
        case WGL_BIND_TO_TEXTURE_RGB_ARB:
        case WGL_BIND_TO_TEXTURE_RGBA_ARB: if (value) return false; break;
        default: break;  // the swap method is the system's
        }
    }
    if (drawable) add(GLX_DRAWABLE_TYPE, drawable);
    glx[n] = None;
    return true;
}

wgl_bool_t choose_pixel_format_arb(gl_dc_t* dc, const int* attributes, const float*, uint32_t max_formats,
                                   int* formats, uint32_t* count) {
    if (count) *count = 0;
    // A null format array is allowed only when no formats are requested. The count is required,
    // being the only way to tell a match from none.
    if (!dc || !count || (max_formats && !formats)) return 0;
    int glx[64];
    // Requests that cannot be met count as a successful search with no results, so the return
    // value is 1 and the count stays 0. The GLX list is unfinished in that case and must not be
    // used.
    if (!glx_attributes(attributes, glx, 64)) return 1;
    int format = choose_config(glx);
    // At most one format is returned, however many the caller has room for.
    if (format && max_formats) {
        formats[0] = format;
        *count = 1;
    }
    return 1;
}

wgl_bool_t get_attribiv(gl_dc_t*, int format, int, uint32_t n, const int* names, int* values) {
    config_list_t list;
    if (!names || !values) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Answered before the format is checked, because callers ask for the number of formats
        // before they have a valid one.
        if (names[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
            values[i] = list.count;
            continue;
        }
        // A bad format stops the query, leaving the values already written in place.
        if (format < 1 || format > list.count) return 0;
        int drawable = list.value(format, GLX_DRAWABLE_TYPE);
        switch (names[i]) {
        case WGL_DRAW_TO_WINDOW_ARB: values[i] = (drawable & GLX_WINDOW_BIT) != 0; break;
        case WGL_DRAW_TO_PBUFFER_ARB: values[i] = (drawable & GLX_PBUFFER_BIT) != 0; break;
        case WGL_ACCELERATION_ARB: values[i] = WGL_FULL_ACCELERATION_ARB; break;
        case WGL_SUPPORT_OPENGL_ARB: values[i] = 1; break;
        case WGL_DOUBLE_BUFFER_ARB: values[i] = list.value(format, GLX_DOUBLEBUFFER) != 0; break;
        case WGL_PIXEL_TYPE_ARB: values[i] = WGL_TYPE_RGBA_ARB; break;
        case WGL_COLOR_BITS_ARB:
            // Summed from the three channels because GLX_BUFFER_SIZE also counts alpha: 8 bits per
            // channel give 24 here where GLX reports 32. This agrees with color_bits in describe.
            values[i] = list.value(format, GLX_RED_SIZE) + list.value(format, GLX_GREEN_SIZE) +
                        list.value(format, GLX_BLUE_SIZE);
            break;
        case WGL_RED_BITS_ARB: values[i] = list.value(format, GLX_RED_SIZE); break;
        case WGL_GREEN_BITS_ARB: values[i] = list.value(format, GLX_GREEN_SIZE); break;
        case WGL_BLUE_BITS_ARB: values[i] = list.value(format, GLX_BLUE_SIZE); break;
        case WGL_ALPHA_BITS_ARB: values[i] = list.value(format, GLX_ALPHA_SIZE); break;
        case WGL_DEPTH_BITS_ARB: values[i] = list.value(format, GLX_DEPTH_SIZE); break;
        case WGL_STENCIL_BITS_ARB: values[i] = list.value(format, GLX_STENCIL_SIZE); break;
        // An attribute not handled here reads as 0 and does not fail the query.
        default: values[i] = 0; break;
        }
    }
    return 1;
}

wgl_bool_t get_attribfv(gl_dc_t* dc, int format, int layer, uint32_t n, const int* names, float* values) {
    if (!names || !values) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        int value = 0;
        // Names are converted one at a time through the integer query, so both forms agree. Each
        // call builds a new configuration list, which makes long queries costly.
        if (!get_attribiv(dc, format, layer, 1, names + i, &value)) return 0;
        values[i] = float(value);
    }
    return 1;
}

wgl_pbuffer_t create_pbuffer(gl_dc_t* dc, int format, int width, int height, const int*) {
    config_list_t list;
    // The device context must belong to a window, since that window is passed on to
    // gl_pbuffer_create; one pbuffer cannot be made from another's.
    if (!dc || !dc->window || format < 1 || format > list.count) return nullptr;
    if (!(list.value(format, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT)) {
        gl_internal::set_failure("the format cannot draw to a pbuffer");
        return nullptr;
    }
    gl_pbuffer_desc_t desc;
    desc.width = width;
    desc.height = height;
    // The pbuffer is described by its channel sizes, read from the chosen format, and not by the
    // format number itself.
    desc.red_bits = list.value(format, GLX_RED_SIZE);
    desc.green_bits = list.value(format, GLX_GREEN_SIZE);
    desc.blue_bits = list.value(format, GLX_BLUE_SIZE);
    desc.alpha_bits = list.value(format, GLX_ALPHA_SIZE);
    desc.depth_bits = list.value(format, GLX_DEPTH_SIZE);
    desc.stencil_bits = list.value(format, GLX_STENCIL_SIZE);
    wgl_pbuffer_rec_t* rec = new (std::nothrow) wgl_pbuffer_rec_t;
    if (!rec) return nullptr;
    // The pbuffer's context shares with the context current while it is made.
    rec->pbuffer = gl_pbuffer_create(dc->window, desc, gl_current_context());
    if (!rec->pbuffer) {
        delete rec;
        return nullptr;
    }
    // The window of this device context stays null, which makes swap_buffers refuse it and
    // create_context take its pbuffer branch.
    rec->dc.pbuffer = rec->pbuffer;
    rec->dc.format = format;
    rec->width = width;
    rec->height = height;
    return rec;
}

gl_dc_t* get_pbuffer_dc(wgl_pbuffer_t handle) {
    wgl_pbuffer_rec_t* rec = static_cast<wgl_pbuffer_rec_t*>(handle);
    return rec ? &rec->dc : nullptr;
}

// Nothing is freed, because the device context lives in the pbuffer's record. The result only says
// whether the two belong together.
int release_pbuffer_dc(wgl_pbuffer_t handle, gl_dc_t* dc) {
    wgl_pbuffer_rec_t* rec = static_cast<wgl_pbuffer_rec_t*>(handle);
    return rec && dc == &rec->dc ? 1 : 0;
}

wgl_bool_t destroy_pbuffer(wgl_pbuffer_t handle) {
    wgl_pbuffer_rec_t* rec = static_cast<wgl_pbuffer_rec_t*>(handle);
    if (!rec) return 0;
    // The device context is part of the record about to be deleted, so the globals are cleared
    // first; otherwise get_current_dc would return a freed address.
    if (current_dc == &rec->dc) {
        current_dc = nullptr;
        current_context = nullptr;
    }
    gl_pbuffer_destroy(rec->pbuffer);
    delete rec;
    return 1;
}

wgl_bool_t query_pbuffer(wgl_pbuffer_t handle, int attribute, int* value) {
    wgl_pbuffer_rec_t* rec = static_cast<wgl_pbuffer_rec_t*>(handle);
    if (!rec || !value) return 0;
    // Reports the size requested at creation. For other attributes the output is left untouched
    // and the call fails.
    if (attribute == WGL_PBUFFER_WIDTH_ARB) *value = rec->width;
    else if (attribute == WGL_PBUFFER_HEIGHT_ARB) *value = rec->height;
    else return 0;
    return 1;
}

struct symbol_t {
    const char* name;
    void* address;
};

// The cast to the name's function type makes the compiler check each signature: an entry whose
// function does not match its type in the header will not build.
#define MORVA_WGL(name, fn) {#name, reinterpret_cast<void*>(static_cast<name##_t>(fn))}
const symbol_t symbols[] = {
    MORVA_WGL(wglCopyContext, copy_context),
    MORVA_WGL(wglCreateContext, create_context),
    MORVA_WGL(wglCreateLayerContext, create_layer_context),
    MORVA_WGL(wglDeleteContext, delete_context),
    MORVA_WGL(wglGetCurrentContext, get_current_context),
    MORVA_WGL(wglGetCurrentDC, get_current_dc),
    MORVA_WGL(wglMakeCurrent, make_current),
    MORVA_WGL(wglShareLists, share_lists),
    MORVA_WGL(wglUseFontBitmapsA, use_font_bitmaps),
    MORVA_WGL(wglUseFontBitmapsW, use_font_bitmaps),
    MORVA_WGL(wglDescribeLayerPlane, describe_layer_plane),
    MORVA_WGL(wglSetLayerPaletteEntries, set_layer_palette),
    MORVA_WGL(wglGetLayerPaletteEntries, get_layer_palette),
    MORVA_WGL(wglRealizeLayerPalette, realize_layer_palette),
    MORVA_WGL(wglSwapLayerBuffers, swap_layer_buffers),
    MORVA_WGL(wglChoosePixelFormat, choose_pixel_format),
    MORVA_WGL(wglSetPixelFormat, set_pixel_format),
    MORVA_WGL(wglGetPixelFormat, get_pixel_format),
    MORVA_WGL(wglDescribePixelFormat, describe_pixel_format),
    MORVA_WGL(wglSwapBuffers, swap_buffers),
    MORVA_WGL(wglSwapIntervalEXT, swap_interval),
    MORVA_WGL(wglGetExtensionsStringARB, extensions_string_arb),
    MORVA_WGL(wglGetExtensionsStringEXT, extensions_string),
    MORVA_WGL(wglGetPixelFormatAttribivARB, get_attribiv),
    MORVA_WGL(wglGetPixelFormatAttribfvARB, get_attribfv),
    MORVA_WGL(wglChoosePixelFormatARB, choose_pixel_format_arb),
    MORVA_WGL(wglCreatePbufferARB, create_pbuffer),
    MORVA_WGL(wglGetPbufferDCARB, get_pbuffer_dc),
    MORVA_WGL(wglReleasePbufferDCARB, release_pbuffer_dc),
    MORVA_WGL(wglDestroyPbufferARB, destroy_pbuffer),
    MORVA_WGL(wglQueryPbufferARB, query_pbuffer),
};
#undef MORVA_WGL

wgl_proc_t get_proc_address(const char* name) {
    if (!name) return nullptr;
    // Binding pbuffers as textures is not offered, so its functions stay unknown.
    if (std::strncmp(name, "wgl", 3) == 0) return reinterpret_cast<wgl_proc_t>(gl_wgl_symbol(name));
    return reinterpret_cast<wgl_proc_t>(gl_proc_address(name));
}

}  // namespace

namespace gl_internal {

gl_dc_t* window_dc(window_t* window) {
    int slot = window_slot(window);
    if (slot < 0 || slot >= window_slots) return nullptr;
    gl_dc_t* dc = &window_dcs[slot];
    // A slot can pass to a new window. The format set for the old one is dropped then, so the new
    // window starts with none.
    if (dc->window != window) {
        dc->window = window;
        dc->format = 0;
    }
    return dc;
}

window_t* dc_window(gl_dc_t* dc) {
    return dc ? dc->window : nullptr;
}

}  // namespace gl_internal

void* gl_wgl_symbol(const char* name) {
    if (!name) return nullptr;
    // Handled apart from the table because get_proc_address is defined after it and itself calls
    // this function.
    if (std::strcmp(name, "wglGetProcAddress") == 0)
        return reinterpret_cast<void*>(static_cast<wglGetProcAddress_t>(get_proc_address));
    for (const symbol_t& symbol : symbols)
        if (std::strcmp(symbol.name, name) == 0) return symbol.address;
    return nullptr;
}

}  // namespace plat
