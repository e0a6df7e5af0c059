// platform windows: the message pump turning the windowing system's events into window events
#include "platform/keys/keys.h"
#include "platform/window/window_events.h"
#include "platform/window/window_internal.h"

#include <cstring>

namespace plat {
namespace {

// Drains SDL's event queue and hands each event it can translate to the one registered callback.
// window_pump polls, translate picks the kind and fills the fields, and translate_window_event
// does the same for window-state changes. A key press also draws in the text events queued behind
// it. Events without a translation are dropped and not counted. Windows are looked up by their SDL
// id, so an event for a window outside the table arrives with a null window.
window_event_fn event_callback = nullptr;
void* event_user = nullptr;

// Keeps left and right keys apart and drops the other bits, such as Caps Lock: left Shift with
// Caps Lock on gives window_mod_lshift alone.
uint32_t modifiers_of(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_LSHIFT) bits |= window_mod_lshift;
    if (mod & KMOD_RSHIFT) bits |= window_mod_rshift;
    if (mod & KMOD_LCTRL) bits |= window_mod_lctrl;
    if (mod & KMOD_RCTRL) bits |= window_mod_rctrl;
    if (mod & KMOD_LALT) bits |= window_mod_lalt;
    if (mod & KMOD_RALT) bits |= window_mod_ralt;
    return bits;
}

// Appends text to a zero-ended buffer, keeping whole UTF-8 characters only.
void append_text(char* buffer, size_t size, const char* text) {
    size_t used = std::strlen(buffer);
    for (size_t i = 0; text[i];) {
        size_t length = 1;
        while (text[i + length] && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
        // Leaves a byte for the ending zero. With 6 of 8 bytes used, a one-byte character still
        // fits, but a two-byte one does not, and the rest of the text is dropped with it.
        if (used + length >= size) break;
        std::memcpy(buffer + used, text + i, length);
        used += length;
        i += length;
    }
    buffer[used] = 0;
}

// The text events queued right behind a key press are the characters it typed.
void gather_typed_text(window_event_t& event) {
    SDL_Event next;
    // Looks at the head of the queue across all types without removing it, so the loop ends at the
    // first event that is not text. Text further back belongs to something later. Peeking does not
    // pump, so only events already queued are seen.
    while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_TEXTINPUT) {
        // The head is known to be text, so the first text event taken here is the one just seen.
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        append_text(event.text, sizeof event.text, next.text.text);
    }
}

// Turns SDL's button numbers, which start at 1, into indexes from 0: the right button, 3, becomes
// 2, and an extra button 6 becomes 5.
int mouse_button_index(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_MIDDLE: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return button - 1;
    }
}

// Fills the event from a window-state change; false for changes that are not reported.
bool translate_window_event(const SDL_WindowEvent& in, window_event_t& event) {
    event.window = window_internal::by_native_id(in.windowID);
    switch (in.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = window_event_kind_t::activated; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        event.kind = window_event_kind_t::deactivated;
        // window_focus_release writes this mark into losses still in the queue; SDL's own focus
        // events carry 0 and so come out false.
        event.within_application = in.data1 == window_internal::focus_within_application;
        return true;
    case SDL_WINDOWEVENT_CLOSE: event.kind = window_event_kind_t::close_request; return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The size drawn into, which SDL's may not be (window_size.cpp).
        event.kind = window_event_kind_t::resized;
        // SDL's numbers stay in place when the window is not in the table, as real_size needs its
        // native window.
        event.width = in.data1;
        event.height = in.data2;
        if (event.window) window_internal::real_size(event.window->native, &event.width, &event.height);
        return true;
    case SDL_WINDOWEVENT_MOVED:
        event.kind = window_event_kind_t::moved;
        event.x = in.data1;
        event.y = in.data2;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED: event.kind = window_event_kind_t::minimised; return true;
    case SDL_WINDOWEVENT_MAXIMIZED: event.kind = window_event_kind_t::maximised; return true;
    case SDL_WINDOWEVENT_RESTORED: event.kind = window_event_kind_t::restored; return true;
    case SDL_WINDOWEVENT_SHOWN: event.kind = window_event_kind_t::shown; return true;
    case SDL_WINDOWEVENT_HIDDEN: event.kind = window_event_kind_t::hidden; return true;
    default: return false;
    }
}

bool translate(const SDL_Event& in, window_event_t& event) {
    switch (in.type) {
    case SDL_WINDOWEVENT: return translate_window_event(in.window, event);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.kind = in.type == SDL_KEYDOWN ? window_event_kind_t::key_down : window_event_kind_t::key_up;
        event.window = window_internal::by_native_id(in.key.windowID);
        event.key = keys_from_native(in.key.keysym.scancode);
        event.repeat = in.key.repeat != 0;
        event.modifiers = modifiers_of(in.key.keysym.mod);
        // Takes the text out of the queue: a press followed by the texts "a" and "b" is reported
        // as one key_down with "ab", and no text event follows. A release leaves text alone.
        if (in.type == SDL_KEYDOWN) gather_typed_text(event);
        return true;
    // Reached by text that did not stand right behind a key press, since a press takes that text
    // itself.
    case SDL_TEXTINPUT:
        event.kind = window_event_kind_t::text;
        event.window = window_internal::by_native_id(in.text.windowID);
        append_text(event.text, sizeof event.text, in.text.text);
        return true;
    case SDL_MOUSEMOTION:
        event.kind = window_event_kind_t::mouse_motion;
        event.window = window_internal::by_native_id(in.motion.windowID);
        event.x = in.motion.x;
        event.y = in.motion.y;
        event.dx = float(in.motion.xrel);
        event.dy = float(in.motion.yrel);
        // SDL's mouse events carry no modifiers, so these are the keys held as SDL knows them when
        // the event is pumped, not when it was made.
        event.modifiers = window_modifiers();
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.kind = in.type == SDL_MOUSEBUTTONDOWN ? window_event_kind_t::mouse_button_down
                                                    : window_event_kind_t::mouse_button_up;
        event.window = window_internal::by_native_id(in.button.windowID);
        event.button = mouse_button_index(in.button.button);
        event.x = in.button.x;
        event.y = in.button.y;
        event.modifiers = window_modifiers();
        return true;
    case SDL_MOUSEWHEEL: {
        event.kind = window_event_kind_t::mouse_wheel;
        event.window = window_internal::by_native_id(in.wheel.windowID);
        // A flipped wheel reports its motion with the sign turned round; this undoes it, so that
        // -1 flipped gives a dy of 1.
        float flip = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        event.dx = float(in.wheel.x) * flip;
        event.dy = float(in.wheel.y) * flip;
        event.modifiers = window_modifiers();
        return true;
    }
    case SDL_QUIT: event.kind = window_event_kind_t::quit_request; return true;
    default: return false;
    }
}

}  // namespace

// There is one callback, and a new one replaces the old together with its user pointer. With null,
// window_pump still empties the queue and counts the events.
void window_set_event_callback(window_event_fn callback, void* user) {
    event_callback = callback;
    event_user = user;
}

int window_pump() {
    // Without a ready window system nothing is polled, so queued events are left where they are.
    if (!window_system_ready()) return 0;
    int reported = 0;
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
        window_event_t event;
        if (!translate(in, event)) continue;
        if (event_callback) event_callback(event, event_user);
        ++reported;
    }
    return reported;
}

uint32_t window_modifiers() {
    return modifiers_of(uint16_t(SDL_GetModState()));
}

}  // namespace plat
