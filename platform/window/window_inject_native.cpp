// platform windows: events queued for a native window, usable from any module of the process
#include "platform/window/window_inject_native.h"

#include <SDL.h>

namespace plat {

namespace {

uint32_t window_id(void* native)
{
    if (!native || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    return SDL_GetWindowID(static_cast<SDL_Window*>(native));
}

bool push_window_event(void* native, Uint8 kind)
{
    uint32_t id = window_id(native);
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = kind;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

bool window_inject_close_native(void* native)
{
    return push_window_event(native, SDL_WINDOWEVENT_CLOSE);
}

bool window_inject_focus_native(void* native)
{
    return push_window_event(native, SDL_WINDOWEVENT_FOCUS_GAINED);
}

bool window_inject_focus_lost_native(void* native)
{
    return push_window_event(native, SDL_WINDOWEVENT_FOCUS_LOST);
}

bool window_inject_key_native(void* native, int native_scancode, bool down)
{
    uint32_t id = window_id(native);
    if (id == 0 || native_scancode <= 0 || native_scancode >= SDL_NUM_SCANCODES)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_Scancode(native_scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(native_scancode));
    return SDL_PushEvent(&event) == 1;
}

}  // namespace plat
