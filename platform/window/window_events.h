// platform windows: what happens to the windows, reported to one registered callback by the message pump
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace plat {

enum class window_event_kind_t {
    activated,          // the window got the input focus
    deactivated,        // the window lost the input focus; within_application when a dialog of
                        // this process took it (platform/window/window_focus.h)
    close_request,      // the user asked to close the window (the window stays)
    resized,            // width and height: the new client size
    moved,              // x and y: the new position
    minimised,
    maximised,
    restored,
    shown,
    hidden,
    key_down,           // key, repeat, modifiers, text: what the key typed (up to 15 bytes of UTF-8)
    key_up,             // key, modifiers
    text,               // text typed that followed no key press
    mouse_motion,       // x, y: client position; dx, dy: relative motion
    mouse_button_down,  // button: 0 left, 1 middle, 2 right, 3 and 4 the side buttons
    mouse_button_up,
    mouse_wheel,        // dy: steps forward (positive) or backward (negative); dx sideways
    quit_request,       // the session asks the program to end
};

// Modifier bits of window_event_t::modifiers and window_modifiers().
constexpr uint32_t window_mod_lshift = 0x01;
constexpr uint32_t window_mod_rshift = 0x02;
constexpr uint32_t window_mod_lctrl = 0x04;
constexpr uint32_t window_mod_rctrl = 0x08;
constexpr uint32_t window_mod_lalt = 0x10;
constexpr uint32_t window_mod_ralt = 0x20;

struct window_event_t {
    window_event_kind_t kind = window_event_kind_t::activated;
    window_t* window = nullptr;  // null for events of no window of ours
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    float dx = 0, dy = 0;
    uint8_t key = 0;             // set-1 key code (platform/keys/keys.h)
    bool repeat = false;
    uint32_t modifiers = 0;
    int button = 0;
    char text[16] = {};
    bool within_application = false;  // deactivated: the focus stayed inside the process
};

using window_event_fn = void (*)(const window_event_t& event, void* user);

// Registers the one receiver of window events (null stops reporting; events are then dropped).
void window_set_event_callback(window_event_fn callback, void* user);

// Takes every pending event of the windowing system and reports it. The characters that a key
// press types are gathered into its key_down event instead of being reported on their own.
// Returns the number of events reported.
int window_pump();

// The modifier keys held now.
uint32_t window_modifiers();

}  // namespace plat
