// game console record: the console window and the version texts that the console handler shows
#pragma once
#include <cstdint>

#include "mvcore/units/unit_ptr.h"
#include "mvshared/ui/window.h"

namespace morva {

// One record at a time, held by the game process; the console handler reads it through
// game_console_t::get.
class game_console_t {
public:
    game_console_t();
    ~game_console_t();
    game_console_t(const game_console_t&) = delete;
    game_console_t& operator=(const game_console_t&) = delete;

    // The record, or null while there is none.
    static game_console_t* get();

    // Inserts the console window ("/system/console/console.vkt", window "console" of
    // class "system_02") while the whole-number value of "g_console" is not 0.
    void create_window();
    // Hides the window, when there is one.
    void hide();
    // Lets the window go.
    void release();

    owner_ptr_t<ui::window_u> window;
    const char* version;
    const char* revision;
    uint32_t flag = 1;
};

}  // namespace morva
