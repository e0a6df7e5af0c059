// the window manager's state shared by the window files
#pragma once
#include <cstdint>

#include "host_api/oswindow.h"

namespace plat {
struct window_event_t;
}

namespace morva {

struct oswindow_state_t {
    oswindow_t records[OSWINDOW_SLOTS] = {};  // one per slot of the platform's table
    uint32_t mask = 0;                        // occupied slots
    oswindow_t* main = nullptr;
    oswindow_t* default_window = nullptr;
    bool application_active = false;
    bool monitor_active = true;
    bool hold_reactions = false;
    int32_t cursor_x = 0;                     // last cursor position of the legacy mouse path
    int32_t cursor_y = 0;
};

oswindow_state_t& oswindow_state();

// The window procedure: every window event of the pump comes here.
void oswindow_on_event(const plat::window_event_t& event, void* user);

}  // namespace morva
