// platform windows: mouse capture, cursor visibility and position, relative mouse mode
#include "platform/window/window_mouse.h"
#include "platform/window/window_internal.h"

namespace plat {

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

namespace {
// The window whose capture is lifted, by id: it may be gone when the capture comes back.
uint32_t suspended_grab = 0;

// Without the video system there are no windows to ask about.
SDL_Window* grabbed_window() {
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetGrabbedWindow() : nullptr;
}
}  // namespace

bool mouse_grabbed() {
    return grabbed_window() != nullptr;
}

bool mouse_grab_suspend() {
    SDL_Window* grabbed = grabbed_window();
    if (!grabbed) return false;
    suspended_grab = SDL_GetWindowID(grabbed);
    SDL_SetWindowGrab(grabbed, SDL_FALSE);
    SDL_CaptureMouse(SDL_FALSE);
    return true;
}

void mouse_grab_resume() {
    SDL_Window* window =
        suspended_grab && SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(suspended_grab) : nullptr;
    suspended_grab = 0;
    if (!window) return;
    SDL_SetWindowGrab(window, SDL_TRUE);
    SDL_CaptureMouse(SDL_TRUE);
}

}  // namespace plat
