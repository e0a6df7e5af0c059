// input devices: choosing the device, switching input on and off, the mouse mode and the joystick pass-through
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host_api/host_api_exports.h"
#include "morvane/inp_host.h"
#include "morvane/inp_state.h"
#include "morvane/oswindow_host.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// A dead zone that makes a joystick quiet while it is not selected.
constexpr float UNSELECTED_DEAD_ZONE = 0.9f;

// The device's joystick index of a joystick trigger code, or -1 when no device has it.
int32_t present_joystick(int32_t code)
{
    inp_state_t& state = inp_state();
    // With two joysticks, INP_JOYSTICK1 + 1 gives index 1, while INP_JOYSTICK1 + 2 and the "none"
    // code -1 both give -1. Callers rely on a result of 0 or more to mean that state.device is not
    // null.
    int32_t index = code - INP_JOYSTICK1;
    if (!state.device || index < 0 || index >= INP_JOY_MAX || index >= state.joy_count)
        return -1;
    return index;
}

const char* cvar_text(const char* name)
{
    cvar_t* cvar = cvar_get(name);
    return cvar ? cvar->get_text() : "";
}

// Captures or releases the main window's mouse for relative input.
void apply_capture(bool capture)
{
    inp_state_t& state = inp_state();
    // Repeated requests for the same mode stop here, so the window layer sees only real changes.
    if (capture == state.captured)
        return;
    if (capture)
        oswindow_capture(nullptr);
    else
        oswindow_release(nullptr);
    state.captured = capture;
}

void select_device()
{
    inp_state_t& state = inp_state();
    // The name is copied because the outdated value is replaced below, in the copy only; the cvar
    // keeps its text.
    char name[CVAR_VALUE_SIZE];
    snprintf(name, sizeof(name), "%s", cvar_text("i_device"));
    if (strcasecmp(name, "dinput") == 0) {
        error("[inp] Fix your configuration file - 'dinput' is no longer valid value for i_device variable. "
              "Use 'didrv' instead.");
        snprintf(name, sizeof(name), "didrv");
    }
    state.device = nullptr;
    for (uint32_t i = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        if (!device || device->kind != HW_DEVICE_INPUT || !device->name || strcasecmp(device->name, name) != 0)
            continue;
        // A device that fails to start does not end the search; a later one of the same name still
        // gets its chance.
        if (hw_init(device)) {
            state.device = static_cast<inp_device_t*>(device);
            break;
        }
    }
    // An empty name or "os" asks for the legacy path on purpose, so neither is reported as
    // missing.
    if (!state.device && name[0] && strcasecmp(name, "os") != 0)
        message("[inp] Input device '%s' not found, falling back to legacy support.", name);
}

}  // namespace

namespace morva {

bool inp_legacy_active()
{
    return inp_state().active && !inp_state().device;
}

}  // namespace morva

// Names the impulses, picks the device, centres the cursor and selects the joysticks, in that
// order: the joystick part needs the chosen device and its count. A null table is accepted, and
// entries with a code out of range are skipped.
void inp_init_input(const inp_impulse_name_t* table)
{
    inp_state_t& state = inp_state();
    for (inp_impulse_t& impulse : state.impulses)
        impulse.name[0] = 0;
    for (const inp_impulse_name_t* entry = table; entry && entry->name; ++entry)
        if (entry->code >= 0 && entry->code < INP_IMPULSE_COUNT)
            _inp_name_impulse(&state.impulses[entry->code], entry->name);

    select_device();

    oswindow_t* window = oswindow_main();
    // The cursor starts in the middle, at 512, 384 for a 1024 by 768 window. The size is kept so
    // that a later change of it can be noticed and the position scaled.
    state.cursor_x = window ? window->width / 2.0f : 0;
    state.cursor_y = window ? window->height / 2.0f : 0;
    state.cursor_width = window ? float(window->width) : 0;
    state.cursor_height = window ? float(window->height) : 0;
    inp_set_mouse_reports_delta(true);

    state.joy_count = 0;
    if (state.device) {
        int32_t count = state.device->joy_get_count();
        // The count is forced into 0 to INP_JOY_MAX, since the loop below uses it to index the
        // joystick triggers.
        state.joy_count = count < 0 ? 0 : (count > INP_JOY_MAX ? INP_JOY_MAX : count);
        for (int32_t i = 0; i < state.joy_count; ++i) {
            inp_joystick_state_t& joystick = inp_trigger(INP_JOYSTICK1 + i)->joystick;
            joystick.force_caps = state.device->get_force_caps(i);
            if (!state.device->joy_get_name(i, joystick.name, sizeof(joystick.name)))
                joystick.name[0] = 0;
        }
    }

    int32_t selected[2];
    const char* names[2] = {"i_joystick1", "i_joystick2"};
    for (int i = 0; i < 2; ++i) {
        long index = strtol(cvar_text(names[i]), nullptr, 0);
        // With two joysticks a stored "3" selects nothing and the cvar is set back to "-1". A
        // stored "-1" already means none and is not written again.
        if (index >= state.joy_count || index < 0) {
            if (index != -1) {
                cvar_t* cvar = cvar_get(names[i]);
                if (cvar)
                    cvar->set("-1");
            }
            index = -1;
        }
        selected[i] = index >= 0 ? INP_JOYSTICK1 + static_cast<int32_t>(index) : -1;
    }
    inp_joy_switch(selected[0], selected[1]);
}

// Takes trigger codes, not device indices. A code without a present joystick leaves its slot at
// -1, and the result is true even then.
bool inp_joy_switch(int32_t first_code, int32_t second_code)
{
    inp_state_t& state = inp_state();
    // The old joysticks are quietened before the new ones are opened up. In the other order a
    // joystick that stays selected would end with the wide dead zone.
    for (int32_t old : {state.joy_first, state.joy_second})
        if (old >= 0 && state.device && old < state.joy_count)
            state.device->joy_set_dead_zone(old, UNSELECTED_DEAD_ZONE, -1, false);
    state.joy_first = present_joystick(first_code);
    state.joy_second = present_joystick(second_code);
    // Lets go of the four hat directions of both slots. Hat events of a joystick no longer
    // selected do not reach these triggers, so a held direction would otherwise stay down.
    for (int32_t i = 0; i < 4; ++i) {
        inp_trigger_t* first = inp_trigger(INP_JS_BUTTON1 + INP_JS_TRIGGER_BUTTONS + i);
        inp_trigger_t* second = inp_trigger(INP_JS2_BUTTON1 + INP_JS_TRIGGER_BUTTONS + i);
        first->down = first->handled = first->suppressed = first->release_pending = 0;
        second->down = second->handled = second->suppressed = second->release_pending = 0;
        first->value = second->value = 0;
    }
    for (int32_t now : {state.joy_first, state.joy_second})
        if (now >= 0)
            state.device->joy_set_dead_zone(now, 0.0f, -1, false);
    return true;
}

bool inp_is_active()
{
    return inp_state().active;
}

// Besides the device and the mouse capture, this drops queued events and held triggers even when
// the active state does not change.
void inp_set_active(bool active)
{
    inp_state_t& state = inp_state();
    bool changed = state.active != active;
    state.active = active;
    if (state.device)
        state.device->set_active(active);
    // Capture follows the active state while the mouse reports movement. A mode change made while
    // inactive was only noted, and it takes effect here.
    if ((changed || state.mouse_mode_pending) && state.mouse_delta)
        apply_capture(active);
    if (state.mouse_mode_pending && !state.mouse_delta)
        apply_capture(false);
    state.mouse_mode_pending = false;
    state.event_count = 0;
    for (inp_trigger_t& trigger : state.triggers)
        trigger.down = trigger.handled = trigger.suppressed = 0;
}

bool inp_mouse_reports_delta()
{
    return inp_state().mouse_delta;
}

// Returns the previous mode so that a caller can put it back. While input is inactive the capture
// is left alone and the change waits for inp_set_active.
bool inp_set_mouse_reports_delta(bool delta)
{
    inp_state_t& state = inp_state();
    bool previous = state.mouse_delta;
    if (delta == previous)
        return previous;
    state.mouse_delta = delta;
    if (state.active) {
        apply_capture(delta);
        state.mouse_mode_pending = false;
    } else {
        state.mouse_mode_pending = true;
    }
    return previous;
}

void inp_freeze_input()
{
    inp_state_t& state = inp_state();
    // Both values must be saved first, because the calls below overwrite them.
    state.saved_active = state.active;
    state.saved_delta = state.mouse_delta;
    if (state.device)
        hw_suspend(state.device);
    // Done while input may still be active, so that a captured mouse is released at once;
    // otherwise inp_set_active settles it.
    inp_set_mouse_reports_delta(false);
    inp_set_active(false);
}

bool inp_thaw_input()
{
    inp_state_t& state = inp_state();
    // The mode goes first: with input still inactive it is merely noted, and inp_set_active then
    // captures the mouse if both saved values were true.
    inp_set_mouse_reports_delta(state.saved_delta);
    inp_set_active(state.saved_active);
    if (state.device)
        hw_revive(state.device);
    return true;
}

// Calls nest. From a count of 1, two calls with false give -1, and two calls with true are needed
// before the count is above 0 and impulses are handled again.
void inp_handle_impulses(bool handle)
{
    inp_state().impulse_counter += handle ? 1 : -1;
}

void inp_set_mouse_sensitivity(float sensitivity)
{
    char text[16];
    snprintf(text, sizeof(text), "%f", sensitivity);
    cvar_t* cvar = cvar_get("m_sensitivity");
    if (cvar)
        cvar->set(text);
}

float inp_get_mouse_sensitivity()
{
    return inp_state().sensitivity;
}

// Reports the values of the cursor triggers, which run from -1 to 1 across the window when they
// come from mouse movement. Either pointer may be null.
void inp_cursor_info(float* x, float* y)
{
    if (x)
        *x = inp_trigger(INP_CURSOR_X)->value;
    if (y)
        *y = inp_trigger(INP_CURSOR_Y)->value;
}

void inp_cursor_info_set(float x, float y)
{
    // Only the trigger values change. The pixel position in the state stays, and the next movement
    // over a window computes both values from it again.
    inp_trigger(INP_CURSOR_X)->value = x;
    inp_trigger(INP_CURSOR_Y)->value = y;
}

int32_t inp_joy_get_count()
{
    return inp_state().joy_count;
}

// The index test comes first in this and the following calls, as it also rules out a null device.
bool inp_joy_get_name(int32_t code, char* buffer, int32_t size)
{
    int32_t index = present_joystick(code);
    return index >= 0 && inp_state().device->joy_get_name(index, buffer, size);
}

bool inp_joy_get_axis_name(int32_t code, int32_t axis, char* buffer, int32_t size)
{
    int32_t index = present_joystick(code);
    return index >= 0 && inp_state().device->joy_get_axis_name(index, axis, buffer, size);
}

bool _inp_joy_set_dead_zone(int32_t code, float zone, int32_t axis, bool remember)
{
    int32_t index = present_joystick(code);
    return index >= 0 && inp_state().device->joy_set_dead_zone(index, zone, axis, remember);
}

// A joystick that is not present gives -1.
float inp_joy_get_dead_zone(int32_t code, int32_t axis)
{
    int32_t index = present_joystick(code);
    return index >= 0 ? inp_state().device->joy_get_dead_zone(index, axis) : -1.0f;
}

int32_t inp_force_create(int32_t code, uint8_t effect_type)
{
    if (!inp_state().device)
        return -1;
    int32_t index = present_joystick(code);
    return index >= 0 ? inp_state().device->create_force(index, effect_type) : 0;
}

bool inp_force_change(int32_t code, int32_t effect, effect_str_t* description)
{
    int32_t index = present_joystick(code);
    return index >= 0 && inp_state().device->change_force(index, effect, description);
}

bool inp_force_play(int32_t code, int32_t effect, int32_t iterations, bool solo)
{
    int32_t index = present_joystick(code);
    return index >= 0 && effect >= 0 && effect < INP_EFFECTS_MAX &&
           inp_state().device->start_force(index, effect, iterations, solo);
}

bool inp_force_stop(int32_t code, int32_t effect)
{
    // Without a device no effect can be running, so stopping counts as done.
    if (!inp_state().device)
        return true;
    int32_t index = present_joystick(code);
    return index >= 0 && effect >= 0 && effect < INP_EFFECTS_MAX && inp_state().device->stop_force(index, effect);
}

bool inp_force_destroy(int32_t code, int32_t effect)
{
    // As with stopping, having no device counts as success.
    if (!inp_state().device)
        return true;
    int32_t index = present_joystick(code);
    return index >= 0 && effect >= 0 && effect < INP_EFFECTS_MAX &&
           inp_state().device->destroy_force(index, effect);
}
