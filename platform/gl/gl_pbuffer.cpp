// platform OpenGL: off-screen pbuffers over GLX 1.3, with contexts shared with a window's context
#include "platform/gl/gl_pbuffer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <GL/glx.h>

#include <new>

namespace plat {

// Makes off-screen drawables by calling GLX directly, next to SDL, which runs the window contexts.
// Creation finds the X display behind a window, picks a framebuffer configuration, then makes the
// drawable and its context, releasing what it already has when a later step fails. The record owns
// the drawable and the context, and keeps the configuration so that the format can be queried
// later. Because SDL remembers which context it made current, taking over from it and tearing down
// a current pbuffer both involve SDL as well.
struct gl_pbuffer_t {
    // Borrowed from the SDL window and not closed here, so the pbuffer must be destroyed while
    // that connection is still open.
    Display* display = nullptr;
    GLXPbuffer drawable = 0;
    GLXContext context = nullptr;
    GLXFBConfig config = nullptr;
    int width = 0;
    int height = 0;
};

namespace gl_internal {
void set_failure(const char* text);
}

namespace {

// Yields a display only for windows SDL runs on X11; under another subsystem the result is null,
// which glx_13 then turns into a refusal.
Display* display_of(window_t* window) {
    SDL_Window* native = static_cast<SDL_Window*>(window_native(window));
    if (!native) return nullptr;
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with, so it
    // must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

bool glx_13(Display* display) {
    int major = 0, minor = 0;
    return display && glXQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 3));
}

// The value starts at 0, so an attribute GLX does not answer reads as zero bits.
int config_value(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

}  // namespace

// Looks at the default window's display, and afresh on each call, so the answer, and with it the
// list from gl_platform_extensions, can change as windows come and go.
bool gl_pbuffers_available() {
    return glx_13(display_of(window_default()));
}

gl_pbuffer_t* gl_pbuffer_create(window_t* window, const gl_pbuffer_desc_t& desc, gl_context_t* share) {
    Display* display = display_of(window);
    if (!glx_13(display)) {
        gl_internal::set_failure("the display offers no GLX 1.3 pbuffers");
        return nullptr;
    }
    if (desc.width <= 0 || desc.height <= 0) {
        gl_internal::set_failure("a pbuffer needs a size");
        return nullptr;
    }
    // A pbuffer deeper than the screen cannot take the software rasteriser's pictures (the
    // server refuses the put-image with BadMatch): it goes without alpha there.
    int alpha_bits = desc.alpha_bits;
    // On a screen of depth 24, a request of 8 bits for each of the four channels adds up to 32 and
    // loses its alpha; 5 + 5 + 5 + 1 makes 16 and keeps it.
    if (alpha_bits > 0 && DefaultDepth(display, DefaultScreen(display)) < desc.red_bits + desc.green_bits +
                                                                           desc.blue_bits + alpha_bits)
        alpha_bits = 0;
    // GLX takes these sizes as minimums, so the list may hold deeper formats than asked for; the
    // loop below narrows it. Attributes come in pairs and the list must end with None.
    const int attributes[] = {
        GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, desc.red_bits, GLX_GREEN_SIZE, desc.green_bits, GLX_BLUE_SIZE, desc.blue_bits,
        GLX_ALPHA_SIZE, alpha_bits, GLX_DEPTH_SIZE, desc.depth_bits, GLX_STENCIL_SIZE, desc.stencil_bits,
        None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count <= 0) {
        if (configs) XFree(configs);
        gl_internal::set_failure("no pbuffer format fits the request");
        return nullptr;
    }
    // The list puts deeper colour first; take the first with exactly the channel sizes asked for.
    GLXFBConfig config = configs[0];
    // With alpha_bits 0 only a format without alpha matches: for 8-8-8, an 8-8-8-8 entry is passed
    // over in favour of a later 8-8-8-0. When alpha is wanted, its exact size is not compared, nor
    // are depth and stencil. Without an exact match the first entry stays chosen, which still
    // meets the minimums.
    for (int i = 0; i < count; ++i) {
        if (config_value(display, configs[i], GLX_RED_SIZE) == desc.red_bits &&
            config_value(display, configs[i], GLX_GREEN_SIZE) == desc.green_bits &&
            config_value(display, configs[i], GLX_BLUE_SIZE) == desc.blue_bits &&
            (alpha_bits > 0 || config_value(display, configs[i], GLX_ALPHA_SIZE) == 0)) {
            config = configs[i];
            break;
        }
    }
    // Frees only the array; the configuration handles it held stay valid, so config can be used
    // below and stored.
    XFree(configs);
    // With GLX_LARGEST_PBUFFER False, GLX fails rather than hand out a smaller pbuffer, so the
    // requested size can be stored as the real one. Preserved contents keep the picture from being
    // dropped when the server runs short of memory.
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, desc.width, GLX_PBUFFER_HEIGHT, desc.height,
                                      GLX_PRESERVED_CONTENTS, True, GLX_LARGEST_PBUFFER, False, None};
    GLXPbuffer drawable = glXCreatePbuffer(display, config, pbuffer_attributes);
    if (!drawable) {
        gl_internal::set_failure("the display refused the pbuffer");
        return nullptr;
    }
    // The cast relies on SDL having made share through GLX, where its context handle is a
    // GLXContext. A null share gives a context that shares with none; the final True asks for
    // direct rendering.
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE,
                                             reinterpret_cast<GLXContext>(share), True);
    if (!context) {
        glXDestroyPbuffer(display, drawable);
        gl_internal::set_failure("the display refused the pbuffer's context");
        return nullptr;
    }
    // The non-throwing form returns null when memory runs out, so the context and the drawable can
    // be released here; an exception would skip that and leak both.
    gl_pbuffer_t* pbuffer = new (std::nothrow) gl_pbuffer_t;
    if (!pbuffer) {
        glXDestroyContext(display, context);
        glXDestroyPbuffer(display, drawable);
        gl_internal::set_failure("out of memory");
        return nullptr;
    }
    pbuffer->display = display;
    pbuffer->drawable = drawable;
    pbuffer->context = context;
    pbuffer->config = config;
    pbuffer->width = desc.width;
    pbuffer->height = desc.height;
    return pbuffer;
}

bool gl_pbuffer_make_current(gl_pbuffer_t* pbuffer) {
    if (!pbuffer) return false;
    // SDL keeps its own note of the current window context and skips making it current
    // again: it must know that the pbuffer's context takes over.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    if (!glXMakeContextCurrent(pbuffer->display, pbuffer->drawable, pbuffer->drawable, pbuffer->context)) {
        // SDL has already let go of the window's context, so after this failure the caller must
        // make one current again before drawing.
        gl_internal::set_failure("the pbuffer's context could not be made current");
        return false;
    }
    return true;
}

bool gl_pbuffer_size(const gl_pbuffer_t* pbuffer, int* width, int* height) {
    if (!pbuffer) return false;
    if (width) *width = pbuffer->width;
    if (height) *height = pbuffer->height;
    return true;
}

// Reads the chosen configuration, not the current context, so the pbuffer need not be current. The
// numbers may exceed the request, such as 32 depth bits where 24 were asked for. Fields not set
// here, such as rgba, keep their defaults.
bool gl_pbuffer_describe(const gl_pbuffer_t* pbuffer, gl_pixel_format_t* format) {
    if (!pbuffer || !format) return false;
    gl_pixel_format_t described;
    Display* display = pbuffer->display;
    described.red_bits = config_value(display, pbuffer->config, GLX_RED_SIZE);
    described.green_bits = config_value(display, pbuffer->config, GLX_GREEN_SIZE);
    described.blue_bits = config_value(display, pbuffer->config, GLX_BLUE_SIZE);
    described.alpha_bits = config_value(display, pbuffer->config, GLX_ALPHA_SIZE);
    described.color_bits = described.red_bits + described.green_bits + described.blue_bits;
    described.depth_bits = config_value(display, pbuffer->config, GLX_DEPTH_SIZE);
    described.stencil_bits = config_value(display, pbuffer->config, GLX_STENCIL_SIZE);
    described.accum_red_bits = config_value(display, pbuffer->config, GLX_ACCUM_RED_SIZE);
    described.accum_green_bits = config_value(display, pbuffer->config, GLX_ACCUM_GREEN_SIZE);
    described.accum_blue_bits = config_value(display, pbuffer->config, GLX_ACCUM_BLUE_SIZE);
    described.accum_alpha_bits = config_value(display, pbuffer->config, GLX_ACCUM_ALPHA_SIZE);
    described.accum_bits = described.accum_red_bits + described.accum_green_bits + described.accum_blue_bits +
                           described.accum_alpha_bits;
    described.double_buffer = config_value(display, pbuffer->config, GLX_DOUBLEBUFFER) != 0;
    described.draw_to_window = (config_value(display, pbuffer->config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
    *format = described;
    return true;
}

void gl_pbuffer_destroy(gl_pbuffer_t* pbuffer) {
    if (!pbuffer) return;
    // Detaching happens only when this context is current on the calling thread, so destroying an
    // idle pbuffer leaves a window's context in place. It comes before the destroy calls because
    // GLX puts off destroying a context that is still current.
    if (glXGetCurrentContext() == pbuffer->context) {
        glXMakeContextCurrent(pbuffer->display, None, None, nullptr);
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    glXDestroyContext(pbuffer->display, pbuffer->context);
    glXDestroyPbuffer(pbuffer->display, pbuffer->drawable);
    delete pbuffer;
}

}  // namespace plat
