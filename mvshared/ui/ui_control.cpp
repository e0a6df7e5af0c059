// interface controls: the reference mode, the classifier of events into control bits and the click clock
#include "host_api/host_api_binder.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Classifies key and mouse events into control codes and supplies the interface clock, both
// through function pointers that can be replaced. The classifier starts out as the default one,
// while the clock falls back to the host's time.
ctrl_callback_t g_ctrl = default_ctrlcallback;
clock_fn_t g_clock = nullptr;

}  // namespace

void get_reference_mode(int* width, int* height)
{
    if (width)
        *width = 1024;
    if (height)
        *height = 768;
}

void set_ctrlcallback(ctrl_callback_t fn) { g_ctrl = fn; }
ctrl_callback_t get_ctrlcallback() { return g_ctrl; }

int default_ctrlcallback(const event_t* e)
{
    if (!e)
        return 0;
    if (e->type == EV_KEY) {
        bool plain = e->key.modifiers == 0;
        unsigned code = e->key.code;
        bool down = e->key.pressed;
        // This comes before the modifier test, which would otherwise reject the combination.
        if (code == 15 && down && (e->key.modifiers & 6))
            return CTRL_SHIFT_TAB;
        if (!plain)
            return 0;
        // Enter reports both press and release; the arrows and escape below answer on release
        // only.
        if (code == 28 || code == 156)
            return down ? CTRL_ENTER_DOWN : CTRL_ENTER_UP;
        if (code == 15)
            return down ? CTRL_TAB : 0;
        if (down)
            return 0;
        switch (code) {
        case 203: return CTRL_LEFT;
        case 205: return CTRL_RIGHT;
        case 200: return CTRL_UP;
        case 208: return CTRL_DOWN;
        case 1: return CTRL_ESCAPE;
        default: return 0;
        }
    }
    if (e->type == EV_MOUSE) {
        // For the wheel, pressed selects the direction and is not a button state.
        if (e->mouse.wheel)
            return e->mouse.pressed ? CTRL_DOWN : CTRL_UP;
        if (e->mouse.buttons & 1)
            return e->mouse.pressed ? CTRL_ENTER_DOWN : CTRL_ENTER_UP;
    }
    return 0;
}

void set_clock(clock_fn_t fn) { g_clock = fn; }

double now()
{
    if (g_clock)
        return g_clock();
    // Without a host time function the clock stands still at 0.
    return sys_get_time ? sys_get_time() : 0.0;
}

}  // namespace ui
}  // namespace morva
