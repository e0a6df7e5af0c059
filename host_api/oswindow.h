// window record: one window slot of the host, as the host and the render drivers see it
#pragma once
#include <cstdint>

namespace morva {

// Window types. Creating or attaching a main-window type makes the window the main window.
enum oswindow_type_t : int32_t {
    OSWINDOW_MAIN = 2,           // main window brought fully to the foreground when activated
    OSWINDOW_MAIN_FOCUS = 3,     // main window that is only activated and focused
    OSWINDOW_DEFAULT = 4,        // the hidden default window
    OSWINDOW_MINIMISED = 5,      // shown minimised without activation
};

// At most this many windows exist at once, the hidden default window included.
constexpr int OSWINDOW_SLOTS = 8;
constexpr unsigned OSWINDOW_TITLE_SIZE = 256;

inline bool oswindow_is_main_type(int32_t type)
{
    return type == OSWINDOW_MAIN || type == OSWINDOW_MAIN_FOCUS;
}

struct oswindow_t {
    char title[OSWINDOW_TITLE_SIZE];
    void* native;             // the windowing system's window (the SDL window)
    int32_t saved_cursor_x;   // cursor position saved when the capture began
    int32_t saved_cursor_y;
    uint8_t attached;         // wraps a window the host did not create
    int32_t capture_count;    // nested captures
    int32_t width;            // client size in pixels
    int32_t height;
    uint8_t fullscreen;
    int32_t type;
    void* platform;           // the platform layer's window of this slot
};

}  // namespace morva
