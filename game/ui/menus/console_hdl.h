// console window: the handler of the in-game console with its log, command line and version line, and the mini console beside it
#pragma once
#include <cstdint>

#include "game/ui/menus/handler_views.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// The views of the console window.
enum console_view_t : uint32_t {
    CONSOLE_COMMAND_LINE = 1,
    CONSOLE_LOG = 2,
    CONSOLE_VERSION = 99,
};
// The window files of the console and the mini console.
extern const char* const CONSOLE_WINDOW_FILE;
extern const char* const MINICON_WINDOW_FILE;

// The console: a submitted command line runs as a command of the game's queue, Page Up and
// Page Down held scroll the log (by 2, by 5 with Shift, to the end with Ctrl, one step
// every 0.05 s). While the console is hidden and "g_minicon" is set, the mini console
// shows the newest messages in its place.
class consolehdl_u : public handler_u {
    MV_UNIT_CLASS_CORE(consolehdl_u, handler_u)
public:
    ~consolehdl_u() override;
    void destroy() override;

    // The scroll steps while a Page key is held.
    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    // Writes the version line and inserts the mini console.
    void on_wcreate() override;
    // Drops the frame's queued keys, hides the mini console, shows the newest messages and
    // focuses the command line.
    void on_wshow() override;
    // Shows the mini console when "g_minicon" asks for it.
    void on_whide() override;

    float scroll_timer = 0.0f;
    int32_t scroll_step = 0;
    bool scrolling = false;
    owner_ptr_t<window_u> minicon_window;

private:
    void show_minicon_if_asked();

    handler_views_t m_views;
};

}  // namespace ui
}  // namespace morva
