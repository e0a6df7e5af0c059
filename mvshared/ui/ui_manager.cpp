// interface manager: the focused and capturing windows, the shown pointer, the control classifier and the clock
#include "mvshared/ui/ui_manager.h"

#include "host_api/host_api_binder.h"

namespace morva {
namespace ui {

namespace {

struct manager_state_t {
    ref_ptr_t<window_u> focused_window;
    ref_ptr_t<window_u> captured_window;
    int pointer_current = -1;
    ctrl_callback_t ctrl = default_ctrlcallback;
    clock_fn_t clock = nullptr;
};

manager_state_t& state()
{
    static manager_state_t s;
    return s;
}

}  // namespace

void get_reference_mode(int* width, int* height)
{
    if (width)
        *width = 1024;
    if (height)
        *height = 768;
}

void set_ctrlcallback(ctrl_callback_t fn) { state().ctrl = fn; }
ctrl_callback_t get_ctrlcallback() { return state().ctrl; }

int default_ctrlcallback(const event_t* e)
{
    if (!e)
        return 0;
    if (e->type == EV_KEY) {
        bool plain = e->key.modifiers == 0;
        unsigned code = e->key.code;
        bool down = e->key.pressed;
        if (code == 15 && down && (e->key.modifiers & 6))
            return CTRL_SHIFT_TAB;
        if (!plain)
            return 0;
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
        if (e->mouse.wheel)
            return e->mouse.pressed ? CTRL_DOWN : CTRL_UP;
        if (e->mouse.buttons & 1)
            return e->mouse.pressed ? CTRL_ENTER_DOWN : CTRL_ENTER_UP;
    }
    return 0;
}

void set_clock(clock_fn_t fn) { state().clock = fn; }

double now()
{
    if (state().clock)
        return state().clock();
    return sys_get_time ? sys_get_time() : 0.0;
}

void wfocus(window_u* window)
{
    manager_state_t& s = state();
    window_u* old = s.focused_window.get();
    if (old == window)
        return;
    if (old)
        old->action(window, act_window_unfocused, nullptr);
    s.focused_window = window;
    if (window)
        window->action(window, act_window_focused, nullptr);
}

window_u* wfocused() { return state().focused_window.get(); }

bool wcapture(window_u* window)
{
    manager_state_t& s = state();
    if (window) {
        if (s.captured_window.get())
            return false;
        s.captured_window = window;
        return true;
    }
    if (!s.captured_window.get())
        return false;
    s.captured_window.clear();
    return true;
}

window_u* wcaptured() { return state().captured_window.get(); }

void wremove(window_u* window)
{
    if (!window)
        return;
    manager_state_t& s = state();
    if (s.focused_window.raw() == window)
        s.focused_window.clear();
    if (s.captured_window.raw() == window)
        s.captured_window.clear();
}

void pshow(int index) { state().pointer_current = index; }
int pindex() { return state().pointer_current; }

}  // namespace ui
}  // namespace morva
