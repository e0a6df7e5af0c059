// platform windows: the size a window really has on the display
#include "platform/window/window_internal.h"

#include <SDL_syswm.h>

namespace plat {
namespace window_internal {

// SDL takes a full-screen window to have the size of the display mode it chose, even where
// nothing made the window that size (an X display without a window manager keeps the size
// the window was made with). What is drawn and seen is the X window: its geometry answers
// where there is one.
void real_size(SDL_Window* native, int* width, int* height) {
    int w = 0, h = 0;
    SDL_GetWindowSize(native, &w, &h);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (native && SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int gw = 0, gh = 0, border = 0, depth = 0;
        if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &gw, &gh, &border, &depth) &&
            gw > 0 && gh > 0) {
            w = int(gw);
            h = int(gh);
        }
    }
    *width = w;
    *height = h;
}

}  // namespace window_internal
}  // namespace plat
