// platform windows: mouse capture, cursor visibility and position, relative mouse mode
#include "platform/window/window_mouse.h"
#include "platform/window/window_internal.h"

namespace plat {

// Sets and reads the mouse state that SDL keeps. The functions that take a window_t check it
// through window_native, which gives null for a record that is not valid. The pointer_grab
// functions work on SDL's own windows instead: pointer_grab_suspend notes what it lets go, and
// pointer_grab_resume needs that note to take it back. Cursor visibility, capture and relative
// mode are single settings, not one for each window.
bool window_capture_mouse(window_t* window, bool capture) {
    if (!window || !window_native(window)) return false;
    SDL_SetWindowGrab(window->native, capture ? SDL_TRUE : SDL_FALSE);
    // Capturing needs the input focus; a session without one keeps the grab alone.
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    window->captured = capture;
    return true;
}

bool window_has_capture(const window_t* window) {
    return window && window_native(window) && window->captured;
}

void cursor_show(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool cursor_visible() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void cursor_warp(window_t* window, int x, int y) {
    if (window && window_native(window)) SDL_WarpMouseInWindow(window->native, x, y);
}

bool cursor_position(const window_t* window, int* x, int* y) {
    if (!window || !window_native(window)) return false;
    int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(window->native, &window_x, &window_y);
    // Global 500 with the window at 420 gives 80. A pointer left of or above the window gives
    // negative values; nothing is clamped.
    if (x) *x = global_x - window_x;
    if (y) *y = global_y - window_y;
    return true;
}

bool mouse_set_relative(bool relative) {
    if (SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) != 0) {
        window_internal::set_failure(SDL_GetError());
        return false;
    }
    return true;
}

bool mouse_is_relative() {
    return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

pointer_grab_t pointer_grab_suspend() {
    pointer_grab_t held;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return held;
    if (SDL_Window* grabbing = SDL_GetGrabbedWindow()) {
        held.window_id = SDL_GetWindowID(grabbing);
        held.grabbed = true;
        SDL_SetWindowGrab(grabbing, SDL_FALSE);
    }
    SDL_Window* focused = SDL_GetKeyboardFocus();
    if (focused && (SDL_GetWindowFlags(focused) & SDL_WINDOW_MOUSE_CAPTURE)) {
        // A grabbing window keeps its place as the holder. SDL_CaptureMouse takes no window, so
        // for the capture the id only serves to check later that the holder still exists.
        if (!held.window_id) held.window_id = SDL_GetWindowID(focused);
        held.captured = true;
        SDL_CaptureMouse(SDL_FALSE);
    }
    return held;
}

void pointer_grab_resume(const pointer_grab_t& held) {
    if (!held.window_id || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Window* window = SDL_GetWindowFromID(held.window_id);
    // When the holder was destroyed during the wait, neither the grab nor the capture is taken
    // again.
    if (!window) return;
    if (held.grabbed) SDL_SetWindowGrab(window, SDL_TRUE);
    // Wanted from now on; the windowing library applies it when the window has the focus.
    if (held.captured) SDL_CaptureMouse(SDL_TRUE);
}

bool pointer_grab_set(void* native) {
    return native && SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
           SDL_GetWindowGrab(static_cast<SDL_Window*>(native)) == SDL_TRUE;
}

}  // namespace plat
