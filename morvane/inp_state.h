// the input front end's state shared by its files: tables, queues, the device and the mouse
#pragma once
#include <cstdint>

#include "drivers/inpcommon/inp_device.h"
#include "host_api/inp_records.h"
#include "mvcore/collections/hash/chunk_space.h"

namespace morva {

class vprocess_t;

// At most this many events are kept per frame; the key-code queue never holds more.
constexpr unsigned INP_EVENTS_MAX = 255;

struct inp_state_t {
    inp_trigger_t triggers[INP_TRIGGER_COUNT];
    inp_impulse_t impulses[INP_IMPULSE_COUNT];

    inp_event_t events[INP_EVENTS_MAX];
    unsigned event_count = 0;
    inp_keycode_t keycodes[INP_EVENTS_MAX];
    unsigned keycode_count = 0;
    unsigned keycode_read = 0;

    inp_device_t* device = nullptr;  // none: legacy input from the window messages
    bool active = false;
    bool mouse_delta = false;        // the mouse reports movements
    bool mouse_mode_pending = false; // a mode change waits for the next activation
    bool captured = false;           // the main window's capture is held by input
    int32_t impulse_counter = 1;
    float cursor_x = 0;              // the virtual cursor in window pixels
    float cursor_y = 0;
    float cursor_width = 0;          // the window size those pixels were counted in
    float cursor_height = 0;
    uint32_t frame = 0;
    int32_t joy_first = -1;
    int32_t joy_second = -1;
    int32_t joy_count = 0;
    bool saved_active = false;
    bool saved_delta = false;

    float sensitivity = 0.3f;        // until m_sensitivity is first set
    bool invert = false;
    bool filter = false;
    float previous_dx = 0;
    float previous_dy = 0;

    vprocess_t* process = nullptr;
    bool process_held = false;
    bool set_up = false;

    chunk_space_t strings;           // bound command texts
};

inp_state_t& inp_state();

// The trigger of a code 0 to 332, or null.
inp_trigger_t* inp_trigger(int32_t code);
// Names every trigger and clears its state and binding (command texts must be released first).
void inp_reset_triggers();
// Releases a trigger's command text.
void inp_release_command(inp_trigger_t* trigger);
// Frees every bound command text.
void inp_release_all_commands();

// The input frame: the work of "__inp_proc" once a frame.
void inp_frame();

// Registers and unregisters the binding and impulse commands.
void inp_register_binding_commands();
void inp_unregister_binding_commands();

}  // namespace morva
