// console window: the version line, the mini console's showing and hiding, submitted commands and the held Page keys' scrolling
#include "game/ui/menus/console_hdl.h"

#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/screens/game_console.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/logview.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Runs the console window: it passes submitted lines to the command queue, scrolls the log while a
// Page key is held, and swaps places with the mini console. The mini console is inserted when the
// window is created, hidden when the console shows and shown again when it hides, if g_minicon
// asks for it. Held scrolling is split in two: handle records the step and the held state, and
// handler, called repeatedly, moves the log's offset at a fixed pace. Host functions are pointers
// that may be unset, so they are tested before each call.
constexpr uint16_t KEY_PAGE_UP = 201;
constexpr uint16_t KEY_PAGE_DOWN = 209;
// Modifier bits of a key action's value (bits 16-23).
constexpr uint32_t MOD_SHIFT = 0x03;
constexpr uint32_t MOD_CTRL = 0x30;
constexpr int32_t SCROLL_STEP = 2;
constexpr int32_t SCROLL_STEP_SHIFT = 5;
// Seconds between two scroll steps of a held key.
constexpr float SCROLL_PERIOD = 0.05f;
constexpr unsigned MINICON_FLAGS = 44;

bool minicon_asked()
{
    return game_vars::g_minicon.get_int() != 0;
}

}  // namespace

const char* const CONSOLE_WINDOW_FILE = "/system/console/console.vkt";
const char* const MINICON_WINDOW_FILE = "/system/console/minicon.vkt";

MV_UNIT_DEFINE_NAMED(consolehdl_u, "ui::consolehdl_u")

consolehdl_u::~consolehdl_u()
{
    minicon_window.clear();
}

void consolehdl_u::destroy()
{
    minicon_window.clear();
    handler_u::destroy();
}

void consolehdl_u::on_wcreate()
{
    handler_u::on_wcreate();
    if (auto* version = static_cast<text_u*>(m_views.find(this, CONSOLE_VERSION, CONSOLE_WINDOW_FILE))) {
        const game_console_t* record = game_console_t::get();
        string_dyn_t<> line;
        line.printf("<align hstyle=right>ver. %s (%s)</align>", record ? record->version : "",
                    record ? record->revision : "");
        version->set_zml(line, true);
    }
    minicon_window.set(winsert(string("system_03"), string("minicon"), MINICON_FLAGS, string(MINICON_WINDOW_FILE)));
    show_minicon_if_asked();
}

// Does nothing without a mini console, with g_minicon at 0, or when it is visible already. The
// variable is read at creation and when the console hides, so a change made in the console counts
// as it closes.
void consolehdl_u::show_minicon_if_asked()
{
    window_u* minicon = minicon_window.get();
    if (minicon && minicon_asked() && !minicon->is_visible())
        wshow(minicon, 0);
}

void consolehdl_u::on_wshow()
{
    handler_u::on_wshow();
    // Keys of this frame that came before the console's own key were meant for the game:
    // none of them is typed into the command line.
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
    if (window_u* minicon = minicon_window.get(); minicon && minicon->is_visible())
        whide(minicon);
    if (auto* log = static_cast<logview_u*>(m_views.find(this, CONSOLE_LOG, CONSOLE_WINDOW_FILE)))
        log->offset = 0;
    if (view_u* line = m_views.find(this, CONSOLE_COMMAND_LINE, CONSOLE_WINDOW_FILE))
        if (window_u* window = window_link.get())
            window->focus(line);
}

void consolehdl_u::on_whide()
{
    handler_u::on_whide();
    show_minicon_if_asked();
}

bool consolehdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_activated && view && view->id == CONSOLE_COMMAND_LINE && view != window_link.get()) {
        const game_console_t* record = game_console_t::get();
        // The command runs from its own string, not from the text held by the input line. An empty
        // line is not executed, but the base class still gets the activation.
        const string_dyn_t<> line(static_cast<inputline_u*>(view)->text);
        if (_cmd_execute && !line.is_empty())
            _cmd_execute(line, record ? record->flag : GAME_CMD_QUEUE);
        return handler_u::handle(view, code, param);
    }
    const bool from_window = view && view == window_link.get();
    const uint16_t key = param ? uint16_t(param->value & 0xFFFF) : 0;
    if (from_window && (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN)) {
        if (code == act_key_down) {
            // The key is in the low 16 bits and the modifiers in the next 8: 0x000100C9 is key
            // 201, Page Up, with a Shift bit, so the step is 5. Ctrl is tested first and wins over
            // Shift.
            const uint32_t modifiers = (uint32_t(param->value) >> 16) & 0xFF;
            int32_t step = SCROLL_STEP;
            if (modifiers & MOD_CTRL)
                step = message_history_count ? message_history_count() : 0;
            else if (modifiers & MOD_SHIFT)
                step = SCROLL_STEP_SHIFT;
            // Offset 0 is the newest message, so Page Up adds to the offset and Page Down takes
            // away from it.
            scroll_step = key == KEY_PAGE_DOWN ? -step : step;
            // A zero timer makes the next handler call scroll at once instead of after a full
            // period.
            scroll_timer = 0.0f;
            scrolling = true;
            return true;
        }
        if (code == act_key_up) {
            scrolling = false;
            return true;
        }
    }
    return handler_u::handle(view, code, param);
}

void consolehdl_u::handler()
{
    handler_u::handler();
    scroll_timer -= sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
    if (!scrolling || scroll_timer > 0.0f)
        return;
    if (auto* log = static_cast<logview_u*>(m_views.find(this, CONSOLE_LOG, CONSOLE_WINDOW_FILE)))
        log->offset += scroll_step;
    // The timer restarts from the full period, so at 0.016 s a frame the log moves on every fourth
    // call. A frame longer than the period still gives one step.
    scroll_timer = SCROLL_PERIOD;
}

}  // namespace ui
}  // namespace morva
