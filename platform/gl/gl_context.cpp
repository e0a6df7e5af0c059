// platform OpenGL: contexts on OpenGL-capable windows, sharing, make current, swap and entry points
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_pbuffer.h"

#include <SDL.h>

#include <cstdio>

namespace plat {
namespace {

// Runs OpenGL contexts on windows through SDL: creates, shares and deletes them, makes them
// current, swaps buffers and reads back the format in use. A gl_context_t pointer is SDL's own
// context handle under another type, so handle and wrap only cast and nothing is allocated per
// context. Failing steps copy a text into one static buffer, which the pbuffer code also writes
// through gl_internal::set_failure. Success does not clear that buffer, so its text means
// something only right after a failure.
char failure[256] = {};

// The text is copied because SDL reuses its own error buffer. Anything past 255 characters is cut,
// and null is stored as an empty string.
void set_failure(const char* text) {
    std::snprintf(failure, sizeof failure, "%s", text ? text : "");
}

SDL_Window* native_of(const window_t* window) {
    return static_cast<SDL_Window*>(window_native(window));
}

SDL_GLContext handle(gl_context_t* context) {
    return reinterpret_cast<SDL_GLContext>(context);
}

gl_context_t* wrap(SDL_GLContext context) {
    return reinterpret_cast<gl_context_t*>(context);
}

}  // namespace

namespace gl_internal {

// The plat:: qualifier matters: the bare name would find this very function and recurse without
// end. The pbuffer source repeats this declaration itself, so both signatures must change
// together.
void set_failure(const char* text) {
    plat::set_failure(text);
}

}  // namespace gl_internal

gl_context_t* gl_context_create(window_t* window, gl_context_t* share) {
    SDL_Window* native = native_of(window);
    if (!native || !window_is_opengl(window)) {
        set_failure("the window is not an OpenGL window");
        return nullptr;
    }
    // Noted before share becomes current, since that step replaces the current pair; a failed
    // creation puts this pair back.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (share) {
        // The context to share with must be current while the new one is made.
        if (SDL_GL_MakeCurrent(native, handle(share)) != 0) {
            set_failure(SDL_GetError());
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    } else {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    }
    SDL_GLContext context = SDL_GL_CreateContext(native);
    // SDL attributes stay set until changed, so sharing is switched off on success and failure
    // alike; otherwise the next context made elsewhere would share with whatever is current then.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context) {
        // Taken before the restore below, which is another SDL call and could replace the error
        // text.
        set_failure(SDL_GetError());
        if (previous) SDL_GL_MakeCurrent(previous_window, previous);
        return nullptr;
    }
    return wrap(context);
}

void gl_context_destroy(gl_context_t* context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == handle(context)) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(handle(context));
}

bool gl_make_current(window_t* window, gl_context_t* context) {
    // Without a context the window is not looked at, so a non-null window with a null context
    // detaches too.
    if (!context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        return true;
    }
    SDL_Window* native = native_of(window);
    if (!native) {
        set_failure("no window for the context");
        return false;
    }
    if (SDL_GL_MakeCurrent(native, handle(context)) != 0) {
        set_failure(SDL_GetError());
        return false;
    }
    return true;
}

gl_context_t* gl_current_context() {
    return wrap(SDL_GL_GetCurrentContext());
}

window_t* gl_current_window() {
    return window_from_native(SDL_GL_GetCurrentWindow());
}

void gl_swap(window_t* window) {
    if (SDL_Window* native = native_of(window)) SDL_GL_SwapWindow(native);
}

// The interval belongs to the current context, so one must be made current first.
bool gl_set_swap_interval(int interval) {
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        set_failure(SDL_GetError());
        return false;
    }
    return true;
}

int gl_swap_interval() {
    return SDL_GL_GetSwapInterval();
}

void* gl_proc_address(const char* name) {
    if (!name || !*name) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// Points into the shared buffer: the next failure overwrites the text, so a caller that wants to
// keep it must copy it.
const char* gl_failure_detail() {
    return failure;
}

bool gl_describe_current(gl_pixel_format_t* format) {
    if (!format || !SDL_GL_GetCurrentContext()) return false;
    gl_pixel_format_t described;
    int value = 0;
    // Clears value before each query and yields 0 for an attribute SDL cannot answer, so a failed
    // query never repeats the previous attribute's number.
    auto read = [&value](SDL_GLattr attribute) {
        value = 0;
        return SDL_GL_GetAttribute(attribute, &value) == 0 ? value : 0;
    };
    described.red_bits = read(SDL_GL_RED_SIZE);
    described.green_bits = read(SDL_GL_GREEN_SIZE);
    described.blue_bits = read(SDL_GL_BLUE_SIZE);
    described.alpha_bits = read(SDL_GL_ALPHA_SIZE);
    // Alpha stays out of this sum but counts in accum_bits below: 8 + 8 + 8 with 8 alpha bits
    // gives 24, while four accumulation channels of 16 give 64.
    described.color_bits = described.red_bits + described.green_bits + described.blue_bits;
    described.depth_bits = read(SDL_GL_DEPTH_SIZE);
    described.stencil_bits = read(SDL_GL_STENCIL_SIZE);
    described.accum_red_bits = read(SDL_GL_ACCUM_RED_SIZE);
    described.accum_green_bits = read(SDL_GL_ACCUM_GREEN_SIZE);
    described.accum_blue_bits = read(SDL_GL_ACCUM_BLUE_SIZE);
    described.accum_alpha_bits = read(SDL_GL_ACCUM_ALPHA_SIZE);
    described.accum_bits = described.accum_red_bits + described.accum_green_bits + described.accum_blue_bits +
                           described.accum_alpha_bits;
    described.double_buffer = read(SDL_GL_DOUBLEBUFFER) != 0;
    *format = described;
    return true;
}

const char* gl_platform_extensions() {
    // Pbuffers come from GLX 1.3; binding them as textures is not offered.
    if (gl_pbuffers_available()) return "WGL_ARB_extensions_string WGL_ARB_pbuffer WGL_EXT_swap_control";
    return "WGL_ARB_extensions_string WGL_EXT_swap_control";
}

}  // namespace plat
