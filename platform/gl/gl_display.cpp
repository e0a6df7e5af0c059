// platform OpenGL: display modes of the screen and the gamma ramp of a window's display
#include "platform/gl/gl_display.h"

#include <SDL.h>

namespace plat {
namespace {

// Translates SDL's display modes into display_mode_t and back, and passes gamma ramps to and from
// a window. The mode queries share one path: check that the window system is ready, ask SDL about
// display 0, then convert, leaving the caller's struct untouched on failure. Setters and gamma
// calls start from the SDL window behind window_t and fail when there is none.
display_mode_t convert(const SDL_DisplayMode& in) {
    display_mode_t mode;
    mode.width = uint32_t(in.w);
    mode.height = uint32_t(in.h);
    // SDL counts only the used bits: its 8-8-8 format with a padding byte reports 24 though a
    // pixel takes 32, so 24 becomes 32. A 5-6-5 format stays 16.
    mode.bits = SDL_BITSPERPIXEL(in.format) == 24 ? 32u : uint32_t(SDL_BITSPERPIXEL(in.format));
    mode.refresh = in.refresh_rate > 0 ? uint32_t(in.refresh_rate) : 0u;
    return mode;
}

SDL_Window* native_of(const window_t* window) {
    return static_cast<SDL_Window*>(window_native(window));
}

}  // namespace

int display_mode_count() {
    if (!window_system_ready()) return 0;
    int count = SDL_GetNumDisplayModes(0);
    return count > 0 ? count : 0;
}

// Valid indexes run from 0 to display_mode_count() - 1; negative ones are refused here and those
// past the end by SDL.
bool display_mode_get(int index, display_mode_t* mode) {
    SDL_DisplayMode in{};
    if (!mode || !window_system_ready() || index < 0 || SDL_GetDisplayMode(0, index, &in) != 0) return false;
    *mode = convert(in);
    return true;
}

bool display_mode_current(display_mode_t* mode) {
    SDL_DisplayMode in{};
    if (!mode || !window_system_ready() || SDL_GetCurrentDisplayMode(0, &in) != 0) return false;
    *mode = convert(in);
    return true;
}

bool display_mode_desktop(display_mode_t* mode) {
    SDL_DisplayMode in{};
    if (!mode || !window_system_ready() || SDL_GetDesktopDisplayMode(0, &in) != 0) return false;
    *mode = convert(in);
    return true;
}

// Only size and refresh rate reach SDL; mode.bits is not used. The format left at 0, and a refresh
// of 0, make SDL fall back to the desktop's values. SDL picks no mode smaller than the request, so
// a size beyond the largest mode returns false.
bool display_mode_set(window_t* window, const display_mode_t& mode) {
    SDL_Window* native = native_of(window);
    if (!native || mode.width == 0 || mode.height == 0) return false;
    SDL_DisplayMode wanted{};
    wanted.w = int(mode.width);
    wanted.h = int(mode.height);
    wanted.refresh_rate = int(mode.refresh);
    SDL_DisplayMode closest{};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest)) return false;
    return SDL_SetWindowDisplayMode(native, &closest) == 0;
}

// All three channels are required: a null one stops the chain before SDL is called.
bool display_gamma_get(window_t* window, uint16_t red[256], uint16_t green[256], uint16_t blue[256]) {
    SDL_Window* native = native_of(window);
    return native && red && green && blue && SDL_GetWindowGammaRamp(native, red, green, blue) == 0;
}

bool display_gamma_set(window_t* window, const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]) {
    SDL_Window* native = native_of(window);
    return native && red && green && blue && SDL_SetWindowGammaRamp(native, red, green, blue) == 0;
}

}  // namespace plat
