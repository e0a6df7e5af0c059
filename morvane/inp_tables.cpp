// input tables: the trigger and impulse records, their names and lookups, and the input set-up
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/inp_host.h"
#include "morvane/inp_state.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// Names of the key triggers 1 to 84, in code order.
const char* const KEY_NAMES[] = {
    "esc", "key1", "key2", "key3", "key4", "key5", "key6", "key7", "key8", "key9", "key0", "minus", "equal",
    "backspace", "tab", "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "lbracket", "rbracket", "enter",
    "lctrl", "a", "s", "d", "f", "g", "h", "j", "k", "l", "semicolon", "apostrophe", "grave", "lshift",
    "bslash", "z", "x", "c", "v", "b", "n", "m", "comma", "period", "slash", "rshift", "nummultiply", "lalt",
    "space", "caps", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "pause", "scrollock",
    "num7", "num8", "num9", "numminus", "num4", "num5", "num6", "numplus", "num1", "num2", "num3", "num0",
    "numperiod", "prtscr"};
// KEY_NAMES is indexed by code minus one, so one name too many or too few would shift the names
// after it or leave code 84 without an entry.
static_assert(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]) == 84);

// Scan codes from 85 up that have names of their own; the others are "x" and two hex digits.
struct named_code_t {
    // The codes run from 87 to 220, the range in which name_trigger first writes the generic name.
    int32_t code;
    const char* name;
};
const named_code_t SCAN_NAMES[] = {
    {87, "f11"}, {88, "f12"}, {156, "numenter"}, {157, "rctrl"}, {181, "numslash"}, {184, "ralt"},
    {197, "numlock"}, {199, "home"}, {200, "uarrow"}, {201, "pgup"}, {203, "larrow"}, {205, "rarrow"},
    {207, "end"}, {208, "darrow"}, {209, "pgdn"}, {210, "ins"}, {211, "del"}, {218, "win1"},
    {219, "win2"}, {220, "win3"}};

// In code order from INP_CURSOR_X to INP_MOUSE_WHEEL_DOWN; name_trigger subtracts INP_CURSOR_X to
// get the index, so the order here must follow the codes.
const char* const MOUSE_NAMES[] = {"cursorx", "cursory", "mouseleft", "mouseright", "mouseup", "mousedown",
                                   "mouse1", "mouse2", "mouse3", "mouse4", "mouse5", "mouse6", "mouse7",
                                   "mouse8", "mousewheelup", "mousewheeldown"};

// Writes the name that belongs to trigger.code, which must be set beforehand. The ranges are
// tested in ascending order up to the mouse codes, so each branch relies on the earlier ones
// having taken the lower codes. snprintf cuts a name that is too long for the field.
void name_trigger(inp_trigger_t& trigger)
{
    int32_t code = trigger.code;
    char* name = trigger.name;
    size_t size = sizeof(trigger.name);
    if (code == 0) {
        snprintf(name, size, "reserved");
    } else if (code <= 84) {
        snprintf(name, size, "%s", KEY_NAMES[code - 1]);
    } else if (code <= 255) {
        // The generic name goes in first and a match in SCAN_NAMES overwrites it: 85 stays "x55",
        // while 87 starts as "x57" and ends as "f11".
        snprintf(name, size, "x%02x", static_cast<unsigned>(code));
        for (const named_code_t& named : SCAN_NAMES)
            if (named.code == code)
                snprintf(name, size, "%s", named.name);
    } else if (code <= INP_MOUSE_WHEEL_DOWN) {
        snprintf(name, size, "%s", MOUSE_NAMES[code - INP_CURSOR_X]);
    } else if (code >= INP_JS_BUTTON1 && code < INP_JS_BUTTON1 + 17) {
        // The 17 codes are the numbered buttons followed by the four directions; index minus
        // INP_JS_TRIGGER_BUTTONS must stay within 0 to 3 for this array.
        static const char* const POV[] = {"left", "right", "up", "down"};
        int32_t index = code - INP_JS_BUTTON1;
        if (index < INP_JS_TRIGGER_BUTTONS)
            snprintf(name, size, "js_b%d", index + 1);
        else
            snprintf(name, size, "js_%s", POV[index - INP_JS_TRIGGER_BUTTONS]);
    } else if (code >= INP_JS2_BUTTON1 && code < INP_JS2_BUTTON1 + 17) {
        static const char* const POV[] = {"left", "right", "up", "down"};
        int32_t index = code - INP_JS2_BUTTON1;
        if (index < INP_JS_TRIGGER_BUTTONS)
            snprintf(name, size, "js2_b%d", index + 1);
        else
            snprintf(name, size, "js2_%s", POV[index - INP_JS_TRIGGER_BUTTONS]);
    } else if (code >= INP_JOYSTICK1) {
        // Counted from 1 in the name but from 0 in the code: INP_JOYSTICK1 itself becomes "js1".
        snprintf(name, size, "js%d", code - INP_JOYSTICK1 + 1);
    } else {
        // A code outside the ranges gets an empty name, which _inp_get_trigger_name refuses to
        // look up, so such a trigger is reached by its code.
        name[0] = 0;
    }
}

// Validation callbacks: the new text takes effect at once.
bool validate_sensitivity(cvar_t*, const char* text)
{
    inp_state().sensitivity = static_cast<float>(strtod(text, nullptr));
    return true;
}

// Base 0 lets strtol take decimal, octal and 0x hex; a nonzero number such as "2" turns inversion
// on.
bool validate_invert(cvar_t*, const char* text)
{
    inp_state().invert = strtol(text, nullptr, 0) != 0;
    return true;
}

bool validate_filter(cvar_t*, const char* text)
{
    inp_state_t& state = inp_state();
    state.filter = strtol(text, nullptr, 0) != 0;
    // The previous movement is dropped with the switch, so that no delta from before it is left in
    // the state.
    state.previous_dx = state.previous_dy = 0;
    return true;
}

// Turns the text of a joystick variable into a trigger code: "0" gives INP_JOYSTICK1, "1" the code
// after it. A negative index, or one from INP_JOY_MAX up, gives -1 for no joystick.
int32_t joystick_code(const char* text)
{
    long index = strtol(text, nullptr, 0);
    return index >= 0 && index < INP_JOY_MAX ? INP_JOYSTICK1 + static_cast<int32_t>(index) : -1;
}

// The state keeps joysticks as indices from 0, while inp_joy_switch is handed trigger codes; this
// converts back and keeps -1 as none.
int32_t selected_code(int32_t index)
{
    return index >= 0 ? INP_JOYSTICK1 + index : -1;
}

// inp_joy_switch takes both selections at once, so the second joystick's current one is passed
// along unchanged. The result of the switch is ignored and true is returned either way.
bool validate_joystick1(cvar_t*, const char* text)
{
    inp_joy_switch(joystick_code(text), selected_code(inp_state().joy_second));
    return true;
}

bool validate_joystick2(cvar_t*, const char* text)
{
    inp_joy_switch(selected_code(inp_state().joy_first), joystick_code(text));
    return true;
}

// inp_setup registers these same objects and inp_teardown unregisters them, so they need static
// storage. Entries with a null callback change nothing in inp_state_t from this table.
cvar_t input_cvars[] = {
    {"m_filter", "0", CVAR_INT, validate_filter, 1, 0},
    {"m_sensitivity", "0.33", CVAR_FLOAT, validate_sensitivity, 1, 0},
    {"m_invert", "0", CVAR_INT, validate_invert, 1, 0},
    {"i_device", "didrv", CVAR_TEXT, nullptr, 1, 0},
    {"i_deadzone", "0.0", CVAR_FLOAT, nullptr, 1, 0},
    {"i_joystick1", "-1", CVAR_INT, validate_joystick1, 1, 0},
    {"i_joystick2", "-1", CVAR_INT, validate_joystick2, 1, 0},
    {"i_feedback", "1", CVAR_INT, nullptr, 1, 0},
    {"i_force_gain", "1.0", CVAR_FLOAT, nullptr, 1, 0},
};

}  // namespace

namespace morva {

// The one shared state is built on the first call, so it does not depend on the initialization
// order of other static objects.
inp_state_t& inp_state()
{
    static inp_state_t state;
    return state;
}

inp_trigger_t* inp_trigger(int32_t code)
{
    return code >= 0 && code < INP_TRIGGER_COUNT ? &inp_state().triggers[code] : nullptr;
}

// Nulling the pointer makes a second release do nothing and keeps the trigger from pointing at
// removed text.
void inp_release_command(inp_trigger_t* trigger)
{
    if (trigger->command)
        inp_state().strings.remove(trigger->command);
    trigger->command = nullptr;
}

void inp_release_all_commands()
{
    for (inp_trigger_t& trigger : inp_state().triggers)
        inp_release_command(&trigger);
}

void inp_reset_triggers()
{
    inp_state_t& state = inp_state();
    for (int32_t code = 0; code < INP_TRIGGER_COUNT; ++code) {
        inp_trigger_t& trigger = state.triggers[code];
        // This also wipes the command pointer; a text still bound here would stay in the chunk
        // space with no way to release it through the trigger.
        memset(&trigger, 0, sizeof(trigger));
        trigger.code = code;
        name_trigger(trigger);
    }
}

// Brings the shared state to its starting point. set_up is raised last, and inp_teardown does
// nothing without it.
void inp_setup()
{
    inp_state_t& state = inp_state();
    for (cvar_t& cvar : input_cvars)
        _cvar_register_variable(&cvar, false);
    inp_reset_keycode_queue();
    state.event_count = 0;
    memset(state.impulses, 0, sizeof(state.impulses));
    inp_register_binding_commands();
    // Releasing must come before the reset, which zeroes the pointers that the release reads.
    inp_release_all_commands();
    inp_reset_triggers();
    state.impulse_counter = 1;
    state.frame = 0;
    state.joy_first = state.joy_second = -1;
    state.joy_count = 0;
    state.set_up = true;
}

// Leaves the triggers named but unbound, so lookups by name or code still find them afterwards. A
// second call returns at once.
void inp_teardown()
{
    inp_state_t& state = inp_state();
    if (!state.set_up)
        return;
    inp_unregister_binding_commands();
    for (cvar_t& cvar : input_cvars)
        cvar_unregister_variable(&cvar);
    inp_release_all_commands();
    inp_reset_triggers();
    state.set_up = false;
}

}  // namespace morva

// Compares without regard to case, so "F11" finds code 87; with equal names the lowest code wins.
// The scan sees names only once inp_reset_triggers has written them.
inp_trigger_t* _inp_get_trigger_name(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (inp_trigger_t& trigger : inp_state().triggers)
        if (strcasecmp(trigger.name, name) == 0)
            return &trigger;
    return nullptr;
}

inp_trigger_t* _inp_get_trigger_code(int32_t code)
{
    return inp_trigger(code);
}

inp_impulse_t* _inp_get_impulse_name(const char* name)
{
    // inp_setup leaves impulses with empty names, so without this test an empty name would match
    // the first unnamed one.
    if (!name || !*name)
        return nullptr;
    for (inp_impulse_t& impulse : inp_state().impulses)
        if (strcasecmp(impulse.name, name) == 0)
            return &impulse;
    return nullptr;
}

inp_impulse_t* _inp_get_impulse_code(int32_t code)
{
    return code >= 0 && code < INP_IMPULSE_COUNT ? &inp_state().impulses[code] : nullptr;
}

// A null name clears the impulse's name. A name longer than the field is cut, and a lookup by the
// full text then fails. Duplicates are not checked; the lookup returns the lower code.
void _inp_name_impulse(inp_impulse_t* impulse, const char* name)
{
    if (!impulse)
        return;
    snprintf(impulse->name, sizeof(impulse->name), "%s", name ? name : "");
}

// Names stay, so the impulses can still be looked up.
void inp_reset_impulses()
{
    for (inp_impulse_t& impulse : inp_state().impulses) {
        impulse.value = 0;
        impulse.activated = 0;
    }
}

// An unknown code reads as 0, the same as an impulse at rest.
float inp_impulse_value(int32_t code)
{
    inp_impulse_t* impulse = _inp_get_impulse_code(code);
    return impulse ? impulse->value : 0.0f;
}

// Reading consumes the flag: after one true, further calls return false until the impulse is
// activated again. Two callers asking about the same code therefore compete for it.
bool inp_impulse_is_activated(int32_t code)
{
    inp_impulse_t* impulse = _inp_get_impulse_code(code);
    if (!impulse)
        return false;
    bool activated = impulse->activated != 0;
    impulse->activated = 0;
    return activated;
}
