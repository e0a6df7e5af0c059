// platform OpenGL: display modes of the screen and the gamma ramp of a window's display
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace plat {

struct display_mode_t {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;     // bits per pixel
    uint32_t refresh = 0;  // Hz, 0 when unknown
};

// The modes of the first display, largest first (the video system must be started).
int display_mode_count();
bool display_mode_get(int index, display_mode_t* mode);
// The mode the display runs now, and the one it runs on the desktop.
bool display_mode_current(display_mode_t* mode);
bool display_mode_desktop(display_mode_t* mode);
// The mode a full-screen window switches the display to (the closest one the display offers).
bool display_mode_set(window_t* window, const display_mode_t& mode);

// Gamma ramps: 256 entries per colour, 0 to 65535. false when the display offers no ramp.
bool display_gamma_get(window_t* window, uint16_t red[256], uint16_t green[256], uint16_t blue[256]);
bool display_gamma_set(window_t* window, const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]);

}  // namespace plat
