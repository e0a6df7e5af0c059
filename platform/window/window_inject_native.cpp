// platform windows: events queued for a native window, usable from any module of the process
#include "platform/window/window_inject_native.h"

#include <SDL.h>

#include <cstring>

namespace plat {

namespace {

// Queues SDL events for a window known only by its SDL handle, without asking the window table or
// its ready flag. The inject functions turn the handle into an SDL id through window_id, where 0
// stands for a null handle, an event system that is not running or a window SDL does not know, and
// queue nothing for 0. Close and focus changes share push_window_event; the others fill an event
// of their own. true means queued, not yet handled.
uint32_t window_id(void* native)
{
    if (!native || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    return SDL_GetWindowID(static_cast<SDL_Window*>(native));
}

bool push_window_event(void* native, Uint8 kind)
{
    uint32_t id = window_id(native);
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = kind;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

bool window_inject_close_native(void* native)
{
    return push_window_event(native, SDL_WINDOWEVENT_CLOSE);
}

bool window_inject_focus_native(void* native)
{
    return push_window_event(native, SDL_WINDOWEVENT_FOCUS_GAINED);
}

bool window_inject_focus_lost_native(void* native)
{
    // data1 stays 0, so the pump reports the loss as one to another application, unless
    // window_focus_release marks it while it is still queued.
    return push_window_event(native, SDL_WINDOWEVENT_FOCUS_LOST);
}

bool window_inject_key_native(void* native, int native_scancode, bool down)
{
    uint32_t id = window_id(native);
    if (id == 0 || native_scancode <= 0 || native_scancode >= SDL_NUM_SCANCODES)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // keysym.mod is left at 0, so the pump reports this key without modifiers whatever is held
    // down.
    event.key.keysym.scancode = SDL_Scancode(native_scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(native_scancode));
    return SDL_PushEvent(&event) == 1;
}

bool window_inject_text_native(void* native, const char* text)
{
    uint32_t id = window_id(native);
    if (id == 0 || !text || !*text)
        return false;
    // One event a character, as typing sends them.
    while (*text) {
        // Counts the lead byte and the continuation bytes (binary 10xxxxxx) behind it, up to the
        // four bytes of the longest UTF-8 character: C3 A9 gives 2. The ending zero is no
        // continuation byte, so the scan never runs past the text.
        size_t length = 1;
        while (length < 4 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            ++length;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id;
        std::memcpy(event.text.text, text, length);
        event.text.text[length] = 0;
        // Characters queued before a failure stay in the queue; false does not mean that none was
        // sent.
        if (SDL_PushEvent(&event) != 1)
            return false;
        text += length;
    }
    return true;
}

bool window_inject_mouse_motion_native(void* native, int x, int y, int dx, int dy)
{
    uint32_t id = window_id(native);
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return SDL_PushEvent(&event) == 1;
}

bool window_inject_mouse_button_native(void* native, int button, bool down, int x, int y)
{
    static const Uint8 native_buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1,
                                           SDL_BUTTON_X2};
    uint32_t id = window_id(native);
    // The entries are one byte each, so sizeof is their count: 0 to 4 pass, and 5 is refused.
    if (id == 0 || button < 0 || button >= int(sizeof native_buttons))
        return false;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = id;
    event.button.button = native_buttons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace plat
