// platform windows: events put into the windowing system's queue as if the system had sent them
#include "platform/window/window_inject.h"
#include "platform/window/window_internal.h"

#include <cstdio>

namespace plat {
namespace {

// Builds SDL events by hand and puts them into SDL's queue, where window_pump later finds and
// translates them like the system's own. Each inject function starts from a zero-filled SDL_Event,
// stamps it with the SDL id from window_id and hands it to push, which refuses while the window
// system is not ready. A window that is null or not valid gives id 0; the event is still queued
// and comes out of the pump without a window.
uint32_t window_id(const window_t* window) {
    void* native = window_native(window);
    return native ? SDL_GetWindowID(static_cast<SDL_Window*>(native)) : 0;
}

bool push(SDL_Event& event) {
    if (!window_system_ready()) return false;
    // SDL_PushEvent gives 1 for a queued event, 0 for one dropped by an event filter and a
    // negative value on failure, so only 1 counts.
    if (SDL_PushEvent(&event) != 1) {
        window_internal::set_failure(SDL_GetError());
        return false;
    }
    return true;
}

uint8_t native_button(int button) {
    switch (button) {
    case 0: return SDL_BUTTON_LEFT;
    case 1: return SDL_BUTTON_MIDDLE;
    case 2: return SDL_BUTTON_RIGHT;
    case 3: return SDL_BUTTON_X1;
    case 4: return SDL_BUTTON_X2;
    // SDL counts buttons from 1: index 5 becomes SDL button 6, which the pump's mouse_button_index
    // turns back into 5.
    default: return uint8_t(button + 1);
    }
}

}  // namespace

bool window_inject_key(window_t* window, int native_scancode, bool down, const char* text) {
    if (native_scancode <= 0 || native_scancode >= SDL_NUM_SCANCODES) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_id(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_Scancode(native_scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(native_scancode));
    // A queued event does not change SDL's keyboard state, so an injected Shift press does not
    // show up in the modifiers of the key injected after it.
    event.key.keysym.mod = uint16_t(SDL_GetModState());
    if (!push(event)) return false;
    if (!down || !text || !*text) return true;
    // The text must be queued directly behind the press, because the pump folds only the text
    // events right after a key press into that press.
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = event.key.windowID;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
    // false here can mean that only the text failed: the key press is already in the queue.
    return push(typed);
}

bool window_inject_mouse_motion(window_t* window, int x, int y, int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window_id(window);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return push(event);
}

bool window_inject_mouse_button(window_t* window, int button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_id(window);
    event.button.button = native_button(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    return push(event);
}

bool window_inject_mouse_wheel(window_t* window, int steps) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = window_id(window);
    event.wheel.y = steps;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return push(event);
}

bool window_inject_state(window_t* window, window_event_kind_t kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window_id(window);
    switch (kind) {
    case window_event_kind_t::activated: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case window_event_kind_t::deactivated: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case window_event_kind_t::close_request: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case window_event_kind_t::minimised: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case window_event_kind_t::maximised: event.window.event = SDL_WINDOWEVENT_MAXIMIZED; break;
    case window_event_kind_t::restored: event.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case window_event_kind_t::shown: event.window.event = SDL_WINDOWEVENT_SHOWN; break;
    case window_event_kind_t::hidden: event.window.event = SDL_WINDOWEVENT_HIDDEN; break;
    // Kinds such as moved or resized, which carry numbers of their own, are refused before
    // anything is queued.
    default: return false;
    }
    return push(event);
}

}  // namespace plat
