// the input process: the event and key-code queues and the frame that turns events into triggers and impulses
#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/inp_state.h"
#include "morvane/oswindow_host.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

// Turns queued input events into trigger states, key codes and impulse values, once for each run
// of the input process. inp_event fills the event queue at any time; inp_frame lets the device
// work, passes the queued events to a handler for their kind, and then feed_impulses runs commands
// and adds trigger values to the impulses. Triggers, queues and counters live in the shared input
// state. Key codes last for one frame and are read with inp_fetch_keycode. inp_init_devices
// creates the process and inp_shutdown_devices lets go of it.
constexpr int32_t INPUT_PRIORITY = -1500;

class inp_proc_t : public vprocess_t {
public:
    inp_proc_t() : vprocess_t(INPUT_PRIORITY) { set_name("__inp_proc"); }
    ~inp_proc_t() override
    {
        inp_state_t& state = inp_state();
        // An object that failed to be added was never stored in the state, so deleting it must not
        // clear the pointer.
        if (state.process == this) {
            state.process = nullptr;
            state.process_held = false;
        }
    }
    void handler() override { inp_frame(); }
    void system() override
    {
        // Devices are shut down before the base class carries out the termination.
        if (state == VPROCESS_TERMINATE_REQUESTED)
            inp_shutdown_devices();
        vprocess_t::system();
    }
};

void add_keycode(const inp_keycode_t& entry)
{
    inp_state_t& state = inp_state();
    // When the queue is full the new entry is dropped and the older ones stay.
    if (state.keycode_count < INP_EVENTS_MAX)
        state.keycodes[state.keycode_count++] = entry;
}

// Leaves "handled" alone, so a repeated down event for a held key does not run its command again.
// It also cancels a release that is waiting.
void press(inp_trigger_t* trigger)
{
    trigger->press_stamp = inp_state().frame;
    trigger->down = 1;
    trigger->release_pending = 0;
}

void clear(inp_trigger_t* trigger)
{
    // Clearing "handled" as well makes the next press count as new and keeps feed_impulses from
    // adding a last value for the released trigger.
    trigger->down = trigger->handled = trigger->suppressed = trigger->release_pending = 0;
    trigger->value = 0;
}

// A release in the frame of the press is kept until the next frame, so the press is seen.
void release(inp_trigger_t* trigger)
{
    if (trigger->down && trigger->press_stamp == inp_state().frame)
        trigger->release_pending = 1;
    else
        clear(trigger);
}

void key_event(const inp_event_t& event)
{
    inp_state_t& state = inp_state();
    bool down = event.word[0].i == INP_EV_KEY_DOWN;
    int32_t code = event.word[2].i;
    if (code < 0 || code > 255)
        return;
    // Presses are ignored while input is inactive, but releases still pass, so that a trigger
    // cannot stay down.
    if (down && !state.active)
        return;
    inp_trigger_t* trigger = inp_trigger(code);
    // A key whose command is going to run is not reported as a key code too. With the counter at 0
    // an ordinary command leaves the key to the queue, while a privileged one still takes it.
    bool taken = trigger->command && (trigger->privileged || state.impulse_counter > 0);
    if (!taken) {
        inp_keycode_t entry = {};
        entry.type = INP_KC_KEY;
        entry.down = down ? 1 : 0;
        entry.key.code = static_cast<uint16_t>(code);
        entry.key.character = down ? event.word[4].c[0] : 0;
        entry.key.modifiers = down ? static_cast<uint8_t>(event.word[1].u) : 0;
        add_keycode(entry);
    }
    if (down)
        press(trigger);
    else
        release(trigger);
}

void mouse_button_event(const inp_event_t& event)
{
    int32_t button = event.word[2].i;
    if (button < 0 || button >= 8)
        return;
    bool down = event.word[0].i == INP_EV_MOUSE_DOWN;
    inp_keycode_t entry = {};
    entry.type = INP_KC_MOUSE;
    entry.down = down ? 1 : 0;
    entry.mouse.wheel = 0;
    // Buttons are reported as a bit mask: button 2 gives 4.
    entry.mouse.buttons = 1u << button;
    entry.mouse.modifiers = event.word[1].u;
    add_keycode(entry);
    inp_trigger_t* trigger = inp_trigger(INP_MOUSE_BUTTON1 + button);
    if (down)
        press(trigger);
    else
        release(trigger);
}

void set_cursor_triggers(float x, float y)
{
    inp_trigger(INP_CURSOR_X)->value = x;
    inp_trigger(INP_CURSOR_Y)->value = y;
}

// The event brings the position twice, in pixels for the state and in ready trigger values for the
// cursor triggers.
void mouse_position_event(const inp_event_t& event)
{
    inp_state_t& state = inp_state();
    state.cursor_x = event.word[2].f;
    state.cursor_y = event.word[3].f;
    if (const oswindow_t* window = oswindow_main()) {
        state.cursor_width = float(window->width);
        state.cursor_height = float(window->height);
    }
    set_cursor_triggers(event.word[4].f, event.word[5].f);
}

// Down at 0 with "handled" at 1 sends the trigger to the second branch of feed_impulses, which
// adds the summed value once and runs no command. Several movements within a frame add up.
void add_movement(int32_t code, float amount)
{
    inp_trigger_t* trigger = inp_trigger(code);
    trigger->value += amount;
    trigger->down = 0;
    trigger->handled = 1;
}

void mouse_move_event(const inp_event_t& event)
{
    inp_state_t& state = inp_state();
    float dx = event.word[2].f;
    float dy = event.word[3].f;
    oswindow_t* window = oswindow_main();
    // A window without an area would mean dividing by zero below. The cursor then stays put, but
    // the movement triggers are still fed.
    if (window && window->width > 0 && window->height > 0) {
        float width = static_cast<float>(window->width);
        float height = static_cast<float>(window->height);
        // A window that changed its size (a new display mode) keeps the cursor at the same
        // place of its picture.
        if (state.cursor_width > 0 && state.cursor_height > 0 &&
            (state.cursor_width != width || state.cursor_height != height)) {
            // A cursor at 400 in a window 800 wide moves to 800 when the width becomes 1600.
            state.cursor_x = state.cursor_x * width / state.cursor_width;
            state.cursor_y = state.cursor_y * height / state.cursor_height;
        }
        state.cursor_width = width;
        state.cursor_height = height;
        state.cursor_x = state.cursor_x + dx < 0 ? 0 : (state.cursor_x + dx > width ? width : state.cursor_x + dx);
        state.cursor_y = state.cursor_y + dy < 0 ? 0 : (state.cursor_y + dy > height ? height : state.cursor_y + dy);
        // Pixels become -1 to 1 with y pointing up: x 600 of 800 gives 0.5, and y 0 gives 1. The
        // clamping above keeps the results within that range.
        set_cursor_triggers(state.cursor_x * 2 / width - 1, 1 - state.cursor_y * 2 / height);
    }
    // Averages with the previous raw movement: 4 followed by 8 gives 6. The raw 8 is kept, not the
    // 6, so older movements do not linger.
    if (state.filter) {
        float raw_dx = dx, raw_dy = dy;
        dx = (dx + state.previous_dx) / 2;
        dy = (dy + state.previous_dy) / 2;
        state.previous_dx = raw_dx;
        state.previous_dy = raw_dy;
    }
    float s = state.sensitivity;
    if (dx > 0)
        add_movement(INP_MOUSE_RIGHT, s * dx);
    else if (dx < 0)
        add_movement(INP_MOUSE_LEFT, s * -dx);
    if (dy > 0)
        add_movement(state.invert ? INP_MOUSE_DOWN : INP_MOUSE_UP, s * dy);
    else if (dy < 0)
        add_movement(state.invert ? INP_MOUSE_UP : INP_MOUSE_DOWN, s * -dy);
}

// A wheel step has no release event, so the release is set to follow in the next frame. Two steps
// in one frame make a single press but two key codes, where "down" tells the direction.
void wheel_event(const inp_event_t& event)
{
    bool backward = event.word[0].i == INP_EV_WHEEL_BACKWARD;
    inp_trigger_t* trigger = inp_trigger(backward ? INP_MOUSE_WHEEL_DOWN : INP_MOUSE_WHEEL_UP);
    press(trigger);
    trigger->release_pending = 1;
    inp_keycode_t entry = {};
    entry.type = INP_KC_MOUSE;
    entry.down = backward ? 1 : 0;
    entry.mouse.wheel = 1;
    entry.mouse.modifiers = event.word[1].u;
    add_keycode(entry);
}

// The first trigger of a selected joystick's buttons, or -1 for a joystick not selected.
int32_t selection_base(int32_t joystick)
{
    inp_state_t& state = inp_state();
    // A free slot holds -1 and cannot match, as callers pass valid indices. If both slots hold the
    // same joystick, the first one wins.
    if (joystick == state.joy_first)
        return INP_JS_BUTTON1;
    if (joystick == state.joy_second)
        return INP_JS2_BUTTON1;
    return -1;
}

void joystick_button_event(const inp_event_t& event)
{
    int32_t button = event.word[4].i;
    int32_t joystick = event.word[5].i;
    if (joystick < 0 || joystick >= INP_JOY_MAX || button < 0 || button >= INP_JOY_BUTTONS)
        return;
    bool down = event.word[0].i == INP_EV_JOY_DOWN;
    // The button state is kept for every joystick, selected or not; triggers and key codes come
    // only from the selected ones.
    inp_trigger(INP_JOYSTICK1 + joystick)->joystick.buttons[button] = down ? 1 : 0;
    int32_t base = selection_base(joystick);
    if (base < 0)
        return;
    // Only the first 13 buttons have triggers; the codes behind them are the hat's.
    if (button < INP_JS_TRIGGER_BUTTONS) {
        inp_trigger_t* trigger = inp_trigger(base + button);
        if (down)
            press(trigger);
        else
            release(trigger);
    }
    inp_keycode_t entry = {};
    entry.type = INP_KC_JOYSTICK;
    entry.down = down ? 1 : 0;
    entry.joystick.buttons = 1u << button;
    add_keycode(entry);
}

// Left, right, up, down of a point-of-view angle.
void pov_directions(int32_t angle, bool out[4])
{
    out[0] = out[1] = out[2] = out[3] = false;
    // Angles are in hundredths of a degree, clockwise from up: 4500 is up and right together. Only
    // these eight exact values count; anything else means a centred hat.
    switch (angle) {
    case 0: out[2] = true; break;
    case 4500: out[2] = out[1] = true; break;
    case 9000: out[1] = true; break;
    case 13500: out[1] = out[3] = true; break;
    case 18000: out[3] = true; break;
    case 22500: out[3] = out[0] = true; break;
    case 27000: out[0] = true; break;
    case 31500: out[0] = out[2] = true; break;
    default: break;
    }
}

void joystick_axis_event(const inp_event_t& event)
{
    int32_t joystick = event.word[5].i;
    int32_t axis = event.word[6].i;
    if (joystick < 0 || joystick >= INP_JOY_MAX)
        return;
    inp_joystick_state_t& state = inp_trigger(INP_JOYSTICK1 + joystick)->joystick;
    // An axis index of 0 or more is a plain axis, scaled so that 65535 becomes 1. Index -1 is the
    // hat, which drives triggers.
    if (axis >= 0) {
        if (axis < INP_JOY_AXES)
            state.axes[axis] = event.word[2].f / 65535.0f;
        return;
    }
    if (axis != -1)
        return;
    state.pov = event.word[3].i;
    int32_t base = selection_base(joystick);
    if (base < 0)
        return;
    bool directions[4];
    pov_directions(state.pov, directions);
    inp_keycode_t entry = {};
    entry.type = INP_KC_JOYSTICK;
    for (int i = 0; i < 4; ++i) {
        inp_trigger_t* trigger = inp_trigger(base + INP_JS_TRIGGER_BUTTONS + i);
        if (directions[i]) {
            // A direction still held is not pressed again: that would renew its stamp, and a
            // release later in the same frame would be put off to the next one.
            if (!trigger->down || trigger->release_pending)
                press(trigger);
        } else if (trigger->down) {
            release(trigger);
        }
        entry.joystick.pov[i] = directions[i] ? 1 : 0;
    }
    add_keycode(entry);
}

void process_event(const inp_event_t& event)
{
    switch (event.word[0].i) {
    case INP_EV_KEY_UP:
    case INP_EV_KEY_DOWN: key_event(event); break;
    case INP_EV_MOUSE_UP:
    case INP_EV_MOUSE_DOWN: mouse_button_event(event); break;
    case INP_EV_MOUSE_POSITION: mouse_position_event(event); break;
    case INP_EV_MOUSE_MOVE: mouse_move_event(event); break;
    case INP_EV_WHEEL_FORWARD:
    case INP_EV_WHEEL_BACKWARD: wheel_event(event); break;
    case INP_EV_JOY_DOWN:
    case INP_EV_JOY_UP: joystick_button_event(event); break;
    case INP_EV_JOY_AXIS: joystick_axis_event(event); break;
    default: break;
    }
}

// Step 7 of the frame: commands on new presses, values into the impulses.
void feed_impulses()
{
    inp_state_t& state = inp_state();
    for (int32_t code = 0; code < INP_TRIGGER_COUNT; ++code) {
        inp_trigger_t* trigger = &state.triggers[code];
        // Read anew for each trigger, because a command run for an earlier one may have changed
        // the counter.
        bool handling = state.impulse_counter > 0;
        if (trigger->down) {
            if (!trigger->handled) {
                trigger->handled = 1;
                if (trigger->command && (handling || trigger->privileged)) {
                    // The command may rebind triggers, which moves the texts: run a copy.
                    const char* text = trigger->command_text();
                    size_t length = strlen(text);
                    char* line = new (std::nothrow) char[length + 1];
                    if (line) {
                        memcpy(line, text, length + 1);
                        _cmd_execute(string(line), CMD_IMMEDIATE);
                        delete[] line;
                    }
                    handling = state.impulse_counter > 0;
                }
                // Happens only in the first frame of a press, and uses the counter as the command
                // left it.
                if (trigger->impulse && handling)
                    trigger->impulse->activated = 1;
            }
            trigger->value = 1.0f;
            // Values add up, so two held triggers bound to the same impulse give it 2.
            if (handling && !trigger->suppressed && trigger->impulse)
                trigger->impulse->value += 1.0f;
        } else if (trigger->handled) {
            // Reached by mouse movement: with a sensitivity of 3 a movement of 5 adds 15 to the
            // impulse.
            if (handling && trigger->impulse)
                trigger->impulse->value += trigger->value;
            trigger->handled = 0;
        }
    }
}

}  // namespace

namespace morva {

// The order matters. Delayed releases and old movement must go before new events are processed,
// and impulses are fed last, from the finished trigger states.
void inp_frame()
{
    inp_state_t& state = inp_state();
    inp_reset_impulses();
    for (inp_trigger_t& trigger : state.triggers)
        if (trigger.release_pending)
            clear(&trigger);
    // Relies on the codes of the movement directions being consecutive.
    for (int32_t code = INP_MOUSE_LEFT; code <= INP_MOUSE_DOWN; ++code)
        inp_trigger(code)->value = 0;
    // Zero is skipped when the counter wraps, so no press carries the stamp 0.
    if (++state.frame == 0)
        state.frame = 1;
    // Key codes that nobody fetched in the last frame are lost here.
    inp_reset_keycode_queue();
    if (state.device)
        state.device->process_input();
    // Events queued since the last frame (the window pump's as well) are processed now.
    for (unsigned i = 0; i < state.event_count; ++i)
        process_event(state.events[i]);
    state.event_count = 0;
    feed_impulses();
}

}  // namespace morva

// Copies the event, so the caller's object need not outlive the call. With a full queue or a null
// pointer nothing is added.
void inp_event(const inp_event_t* event)
{
    inp_state_t& state = inp_state();
    if (!event || state.event_count >= INP_EVENTS_MAX)
        return;
    state.events[state.event_count++] = *event;
}

// The result points into the queue itself and should be used before the next frame refills it.
// Null means that all entries have been read.
const inp_keycode_t* inp_fetch_keycode()
{
    inp_state_t& state = inp_state();
    if (state.keycode_read >= state.keycode_count)
        return nullptr;
    return &state.keycodes[state.keycode_read++];
}

void inp_reset_keycode_queue()
{
    inp_state_t& state = inp_state();
    state.keycode_count = 0;
    state.keycode_read = 0;
}

void inp_init_devices()
{
    inp_state_t& state = inp_state();
    // A second call changes nothing while the process exists.
    if (state.process)
        return;
    vprocess_t* process = new (std::nothrow) inp_proc_t;
    if (!process || !process_add(process, nullptr)) {
        error("[inp] cannot create the input process");
        delete process;
        return;
    }
    state.process = process;
    // The lock is held until inp_shutdown_devices; process_held remembers it so that it is given
    // back exactly once.
    process->lock();
    state.process_held = true;
}

void inp_shutdown_devices()
{
    inp_state_t& state = inp_state();
    if (state.device)
        hw_shutdown(state.device);
    // With no device and a count of 0, the joystick calls find no joystick from now on.
    state.device = nullptr;
    state.joy_count = 0;
    if (state.process && state.process_held) {
        // Cleared before unlocking, so that a shutdown call made during the unlock does not unlock
        // again.
        state.process_held = false;
        state.process->unlock();
    }
}
