// the window procedure: activation, close requests, sizes, and the legacy input path from window messages
#include <cstring>

#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/inp_host.h"
#include "morvane/oswindow_host.h"
#include "morvane/oswindow_state.h"
#include "mvshared/cmd/cmd.h"
#include "platform/keys/keys.h"
#include "platform/sys/sys_priority.h"
#include "platform/window/window_events.h"
#include "platform/window/window_mouse.h"

using namespace morva;

namespace {

// Wheel distances are given in this many units a step.
constexpr int32_t WHEEL_STEP = 120;

// Folds the platform's separate left and right modifier flags into one legacy bit each, so left
// shift alone, right shift alone or both held all give INP_MOD_SHIFT. Platform flags outside these
// three pairs are dropped.
uint32_t modifiers_of(uint32_t platform)
{
    uint32_t bits = 0;
    if (platform & (plat::window_mod_lshift | plat::window_mod_rshift))
        bits |= INP_MOD_SHIFT;
    if (platform & (plat::window_mod_lctrl | plat::window_mod_rctrl))
        bits |= INP_MOD_CONTROL;
    if (platform & (plat::window_mod_lalt | plat::window_mod_ralt))
        bits |= INP_MOD_ALT;
    return bits;
}

// Up to three single-byte characters of the UTF-8 text a key typed; characters beyond
// Latin-1 have no byte of their own and are left out.
void collect_characters(const char* text, char out[4])
{
    // At most three of the four bytes are filled below, so the zeros written here also leave the
    // result terminated.
    memset(out, 0, 4);
    unsigned count = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && count < 3) {
        uint32_t code = 0;
        unsigned length = 1;
        if (*p < 0x80) {
            // The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9, which fits one byte and is kept. C4
            // 80 gives 0x100, which the test after the branches rejects. Reading p[1] stays within
            // the text because p[0] is not the terminator.
            code = *p;
        } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            code = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            length = 2;
        } else {
            // 0x100 marks a character as too large for one byte. The loop steps over its
            // continuation bytes and stops at the terminator, which does not match the 0x80
            // pattern. A stray continuation byte also lands here, and since length starts at 1 the
            // scan still moves on.
            code = 0x100;
            while (p[length] && (p[length] & 0xC0) == 0x80)
                ++length;
        }
        if (code < 0x100)
            out[count++] = static_cast<char>(code);
        p += length;
    }
}

void queue(const inp_event_t& event)
{
    inp_event(&event);
}

void legacy_key(const plat::window_event_t& in)
{
    if (in.key == plat::key_none)
        return;
    // The words start at zero, so a key release carries just its kind and key code: modifiers, the
    // repeat flag and the characters are filled in for a press only.
    inp_event_t event = {};
    bool down = in.kind == plat::window_event_kind_t::key_down;
    event.word[0].i = down ? INP_EV_KEY_DOWN : INP_EV_KEY_UP;
    event.word[2].i = plat::keys_message_code(in.key);
    if (down) {
        event.word[1].u = modifiers_of(in.modifiers);
        event.word[3].i = in.repeat ? 1 : 0;
        collect_characters(in.text, event.word[4].c);
    }
    queue(event);
}

void legacy_motion(const plat::window_event_t& in, oswindow_t* window)
{
    oswindow_state_t& state = oswindow_state();
    inp_event_t event = {};
    event.word[1].u = modifiers_of(in.modifiers);
    // One of two event forms is sent, depending on what the input layer asks for: relative motion,
    // or a position given both in pixels and scaled to the window.
    if (inp_mouse_reports_delta()) {
        // The mouse's own motion, as the windowing system reports it with the event. The
        // difference from the last position the host saw would count the cursor's
        // re-centring, and any motion whose position the host did not see, as a hand's motion.
        if (in.dx != 0 || in.dy != 0) {
            event.word[0].i = INP_EV_MOUSE_MOVE;
            event.word[2].f = in.dx;
            event.word[3].f = in.dy;
            queue(event);
        }
    } else if (window->width > 0 && window->height > 0) {
        event.word[0].i = INP_EV_MOUSE_POSITION;
        event.word[2].f = static_cast<float>(in.x);
        event.word[3].f = static_cast<float>(in.y);
        // Maps the client area to -1..1 with y pointing up, the reverse of pixel rows. In a 640 x
        // 480 window the pixel (160, 120) becomes 320 / 640 - 1 = -0.5 and 1 - 240 / 480 = 0.5.
        // The size test on the branch keeps both divisors above zero.
        event.word[4].f = in.x * 2.0f / window->width - 1.0f;
        event.word[5].f = 1.0f - in.y * 2.0f / window->height;
        queue(event);
    }
    // Stored in both modes, even when no event was queued, because oswindow_default_pump measures
    // how far the cursor has strayed from these two values.
    state.cursor_x = in.x;
    state.cursor_y = in.y;
}

void legacy_button(const plat::window_event_t& in)
{
    // The legacy records carry buttons 0 to 2; events of further buttons are dropped.
    if (in.button < 0 || in.button > 2)
        return;
    inp_event_t event = {};
    event.word[0].i = in.kind == plat::window_event_kind_t::mouse_button_down ? INP_EV_MOUSE_DOWN : INP_EV_MOUSE_UP;
    event.word[1].u = modifiers_of(in.modifiers);
    event.word[2].i = in.button;
    queue(event);
}

void legacy_wheel(const plat::window_event_t& in)
{
    // The cast cuts toward zero: 0.75 gives no event at all, and -1.5 gives one backward step with
    // a distance of -120. The remainder is not carried over to the next event.
    int32_t steps = static_cast<int32_t>(in.dy);
    if (steps == 0)
        return;
    inp_event_t event = {};
    event.word[0].i = steps > 0 ? INP_EV_WHEEL_FORWARD : INP_EV_WHEEL_BACKWARD;
    event.word[1].u = modifiers_of(in.modifiers);
    // The distance keeps its sign, so the direction shows both here and in the event kind.
    event.word[3].i = steps * WHEEL_STEP;
    queue(event);
}

// A deactivation within the application (a dialog of the program took the focus while it
// waits) only switches the input off: the program keeps its foreground, so a full-screen
// game is neither frozen nor hidden, and the dialog's end gives the window its focus back.
void on_activation(oswindow_t* window, bool activated, bool within_application)
{
    oswindow_state_t& state = oswindow_state();
    // While reactions are held, an activation change is dropped and not replayed later, so the
    // active flags keep the values they had before the hold.
    if (state.hold_reactions)
        return;
    bool main = oswindow_is_main_type(window->type);
    if (activated) {
        // A window of the minimised type also marks the application active, but input is switched
        // on only for a main type.
        if (main || window->type == OSWINDOW_MINIMISED)
            state.application_active = true;
        if (main) {
            inp_set_active(true);
            if (state.default_window)
                oswindow_hide(state.default_window);
        } else if (window->type == OSWINDOW_MINIMISED && state.main) {
            // The minimised window does not keep the activation: it passes it on to the main
            // window, if there is one.
            plat::window_activate(static_cast<plat::window_t*>(state.main->platform));
        }
    } else if (main) {
        if (!within_application)
            state.application_active = false;
        inp_set_active(false);
        inp_reset_impulses();
    }
}

void on_close(oswindow_t* window)
{
    if (!oswindow_is_main_type(window->type))
        return;
    // A close request destroys nothing here. It becomes the quit command, and the window's record
    // stays in place until oswindow_destroy or oswindow_shutdown is called. Closing a window that
    // is not of a main type has no effect.
    _cmd_execute(string("quit"), CMD_IMMEDIATE);
    plat::sys_raise_priority();
}

}  // namespace

namespace morva {

void oswindow_on_event(const plat::window_event_t& in, void*)
{
    using kind_t = plat::window_event_kind_t;
    // Handled before the window lookup, since this request concerns the whole program and has to
    // work even when the event names no window.
    if (in.kind == kind_t::quit_request) {
        // The session asks the program to end: answered as a close of the main window.
        if (oswindow_state().main)
            on_close(oswindow_state().main);
        else
            _cmd_execute(string("quit"), CMD_IMMEDIATE);
        return;
    }
    // The user pointer is the record that take_record tied to the platform window. Without one
    // there is no state to update, so the event is ignored.
    oswindow_t* window = in.window ? static_cast<oswindow_t*>(plat::window_user(in.window)) : nullptr;
    if (!window)
        return;
    switch (in.kind) {
    case kind_t::activated: on_activation(window, true, false); break;
    case kind_t::deactivated: on_activation(window, false, in.within_application); break;
    case kind_t::close_request: on_close(window); break;
    case kind_t::resized:
        // The record's size is what legacy_motion scales by and what the centring code halves, so
        // it has to follow each resize.
        window->width = in.width;
        window->height = in.height;
        break;
    case kind_t::key_down:
    case kind_t::key_up:
        if (inp_legacy_active())
            legacy_key(in);
        break;
    case kind_t::mouse_motion:
        if (inp_legacy_active())
            legacy_motion(in, window);
        break;
    case kind_t::mouse_button_down:
    case kind_t::mouse_button_up:
        if (inp_legacy_active())
            legacy_button(in);
        break;
    case kind_t::mouse_wheel:
        if (inp_legacy_active())
            legacy_wheel(in);
        break;
    default: break;
    }
}

void oswindow_capture(oswindow_t* window)
{
    window = window ? window : oswindow_main();
    // Only the step from 0 to 1 does the work below; a nested call just raises the count, and so
    // needs its own oswindow_release.
    if (!window || ++window->capture_count != 1)
        return;
    plat::window_t* platform = static_cast<plat::window_t*>(window->platform);
    plat::window_capture_mouse(platform, true);
    // The centre is a starting value, so x and y are defined even if the platform call writes
    // nothing to them.
    int32_t x = window->width / 2, y = window->height / 2;
    plat::cursor_position(platform, &x, &y);
    window->saved_cursor_x = x;
    window->saved_cursor_y = y;
    plat::cursor_show(false);
    oswindow_state().cursor_x = x;
    oswindow_state().cursor_y = y;
}

void oswindow_release(oswindow_t* window)
{
    window = window ? window : oswindow_main();
    // An unmatched release returns before the decrement, so the count does not go below zero and
    // the next capture still sees the step from 0 to 1.
    if (!window || window->capture_count <= 0 || --window->capture_count != 0)
        return;
    plat::window_t* platform = static_cast<plat::window_t*>(window->platform);
    plat::cursor_warp(platform, window->saved_cursor_x, window->saved_cursor_y);
    plat::window_capture_mouse(platform, false);
    plat::cursor_show(true);
}

void oswindow_centre(oswindow_t* window)
{
    window = window ? window : oswindow_main();
    if (!window)
        return;
    oswindow_state_t& state = oswindow_state();
    // The stored position is set along with the warp, without waiting for a motion event.
    // Otherwise the default pump would go on measuring the old distance and centre again on its
    // next call.
    state.cursor_x = window->width / 2;
    state.cursor_y = window->height / 2;
    plat::cursor_warp(static_cast<plat::window_t*>(window->platform), state.cursor_x, state.cursor_y);
}

void oswindow_legacy_cursor(int32_t* x, int32_t* y)
{
    if (x)
        *x = oswindow_state().cursor_x;
    if (y)
        *y = oswindow_state().cursor_y;
}

// Messages go first because their motion events update the stored cursor position that is tested
// below. The main window is looked up afterwards, as handling a message may have changed it.
void oswindow_default_pump()
{
    oswindow_process_message_queue();
    oswindow_t* window = oswindow_main();
    if (!window || !inp_is_active() || !inp_mouse_reports_delta())
        return;
    oswindow_state_t& state = oswindow_state();
    int32_t dx = state.cursor_x - window->width / 2;
    int32_t dy = state.cursor_y - window->height / 2;
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    // In an 800 x 600 window the centre is (400, 300) and the limits are 200 and 150. A cursor at
    // x = 610 is 210 away and is pulled back, while one at x = 600 is exactly at the limit and
    // stays.
    if (dx > window->width / 4 || dy > window->height / 4)
        oswindow_centre(window);
}

}  // namespace morva
