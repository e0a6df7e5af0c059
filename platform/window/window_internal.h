// platform windows: the window record and slot table shared by the window sources (windowing library inside)
#pragma once
#include <SDL.h>

#include "platform/window/window.h"

namespace plat {

struct window_t {
    SDL_Window* native = nullptr;
    int slot = -1;
    bool attached = false;
    bool opengl = false;
    bool fullscreen = false;
    bool captured = false;
    void* user = nullptr;
    char title[256] = {};
};

namespace window_internal {

window_t* by_native_id(uint32_t window_id);
void set_failure(const char* text);
// The window's size as the display has it (in pixels), which SDL's own record may not
// match for a full-screen window.
void real_size(SDL_Window* native, int* width, int* height);

// data1 of a queued focus loss whose focus went to a dialog of this process (SDL leaves
// data1 of focus events at 0).
constexpr Sint32 focus_within_application = 0x6d6f6476;

}  // namespace window_internal
}  // namespace plat
