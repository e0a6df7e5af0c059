// platform windows: a close request queued for a native window, usable from any module of the process
#include "platform/window/window_inject_native.h"

#include <SDL.h>

namespace plat {

bool window_inject_close_native(void* native)
{
    if (!native || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    uint32_t id = SDL_GetWindowID(static_cast<SDL_Window*>(native));
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace plat
