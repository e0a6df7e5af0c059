// input records: triggers, impulses, input events, key-code entries and force-feedback descriptions
#pragma once
#include <cstdint>

#include "mvcore/collections/hash/chunk_space.h"

namespace morva {

constexpr int32_t INP_TRIGGER_COUNT = 333;
constexpr int32_t INP_IMPULSE_COUNT = 255;
constexpr unsigned INP_TRIGGER_NAME_SIZE = 48;
constexpr unsigned INP_IMPULSE_NAME_SIZE = 16;
constexpr unsigned INP_JOY_NAME_SIZE = 32;
constexpr int32_t INP_JOY_MAX = 10;
constexpr int32_t INP_JOY_AXES = 7;
constexpr int32_t INP_JOY_BUTTONS = 32;

// Trigger codes of the groups that are not keys.
enum inp_trigger_code_t : int32_t {
    INP_CURSOR_X = 256,
    INP_CURSOR_Y = 257,
    INP_MOUSE_LEFT = 258,
    INP_MOUSE_RIGHT = 259,
    INP_MOUSE_UP = 260,
    INP_MOUSE_DOWN = 261,
    INP_MOUSE_BUTTON1 = 262,       // mouse1 to mouse8
    INP_MOUSE_WHEEL_UP = 270,
    INP_MOUSE_WHEEL_DOWN = 271,
    INP_JS_BUTTON1 = 280,          // js_b1 to js_b13, then js_left, js_right, js_up, js_down
    INP_JS2_BUTTON1 = 300,         // the same for the second selected joystick
    INP_JOYSTICK1 = 323,           // js1 to js10
};
// Buttons of a selected joystick that have triggers of their own.
constexpr int32_t INP_JS_TRIGGER_BUTTONS = 13;

// Event kinds (word 0 of an event).
enum inp_event_kind_t : int32_t {
    INP_EV_KEY_UP = 0,
    INP_EV_KEY_DOWN = 1,
    INP_EV_MOUSE_UP = 2,
    INP_EV_MOUSE_DOWN = 3,
    INP_EV_MOUSE_POSITION = 4,
    INP_EV_MOUSE_MOVE = 5,
    INP_EV_WHEEL_FORWARD = 6,
    INP_EV_WHEEL_BACKWARD = 7,
    INP_EV_JOY_DOWN = 8,
    INP_EV_JOY_UP = 9,
    INP_EV_JOY_AXIS = 10,
};

// Modifier bits of input events.
constexpr uint32_t INP_MOD_SHIFT = 0x03;
constexpr uint32_t INP_MOD_ALT = 0x0C;
constexpr uint32_t INP_MOD_CONTROL = 0x30;

// One 32-bit word of an event: a number, a float or up to four characters.
union inp_word_t {
    int32_t i;
    uint32_t u;
    float f;
    char c[4];
};

// Seven words: the kind, then by kind (see the input process):
//   keys: modifiers, trigger code, repeat bit, up to three characters zero-ended;
//   mouse buttons: modifiers, button; position: modifiers, x, y (pixels), x, y (-1 to 1);
//   movement: modifiers, dx, dy; wheel: modifiers, 0, distance;
//   joystick buttons: -, -, -, button, joystick; axes: -, value, point-of-view angle, -,
//   joystick, axis (-1 for the point of view).
struct inp_event_t {
    inp_word_t word[7];
};
static_assert(sizeof(inp_event_t) == 28);

// Key-code queue entry types.
enum inp_keycode_type_t : uint32_t { INP_KC_KEY = 0, INP_KC_MOUSE = 1, INP_KC_JOYSTICK = 2 };

// One entry of the key-code queue: five words.
struct inp_keycode_t {
    uint32_t type;
    uint32_t down;
    union {
        struct {
            uint16_t code;     // trigger code
            char character;    // first character the key typed
            uint8_t modifiers;
            uint32_t unused[2];
        } key;
        struct {
            uint32_t wheel;    // 1 for the wheel, 0 for a button
            uint32_t buttons;  // 1 shifted left by the button index
            uint32_t modifiers;
        } mouse;
        struct {
            union {
                uint32_t buttons;  // 1 shifted left by the button index
                uint8_t pov[4];    // left, right, up, down of the point of view
            };
            uint32_t unused[2];
        } joystick;
    };
};
static_assert(sizeof(inp_keycode_t) == 20);

struct inp_impulse_t {
    float value;
    char name[INP_IMPULSE_NAME_SIZE];
    uint8_t activated;
};

// (code, name) pairs naming the impulses, ended by a null name.
struct inp_impulse_name_t {
    int32_t code;
    const char* name;
};

// The state of one joystick, kept in its trigger js1 to js10.
struct inp_joystick_state_t {
    char name[INP_JOY_NAME_SIZE];
    uint8_t force_caps;
    float axes[INP_JOY_AXES];       // -1 to 1
    uint8_t buttons[INP_JOY_BUTTONS];
    int32_t pov;                     // hundredths of a degree
};

struct inp_trigger_t {
    int32_t code;
    char name[INP_TRIGGER_NAME_SIZE];
    float value;
    uint32_t press_stamp;     // frame of the last press
    uint8_t down;
    uint8_t handled;          // the press has been processed
    uint8_t suppressed;       // gives no impulse value until released
    uint8_t release_pending;  // released in the frame it was pressed
    // The binding.
    uint8_t privileged;
    vdatalist_node_t* command;  // the text in the host's string store, or none
    int32_t parameter;
    inp_impulse_t* impulse;
    inp_joystick_state_t joystick;

    // The bound command text, or null. The text moves when the store is rebuilt: read it
    // again after anything that may bind commands.
    const char* command_text() const
    {
        return command ? reinterpret_cast<const char*>(chunk_space_t::address(command)) : nullptr;
    }
};

// Force-feedback effect description: ten words whose meaning depends on the effect type.
struct effect_str_t {
    int32_t words[10];
};

// Force-feedback effect types.
enum inp_effect_type_t : uint8_t {
    INP_EFFECT_CONSTANT = 2,
    INP_EFFECT_RAMP = 4,
    INP_EFFECT_SQUARE = 0x41,
    INP_EFFECT_SINE = 0x42,
    INP_EFFECT_TRIANGLE = 0x43,
    INP_EFFECT_SAWTOOTH_UP = 0x44,
    INP_EFFECT_SAWTOOTH_DOWN = 0x45,
    INP_EFFECT_SPRING = 0x46,
    INP_EFFECT_DAMPER = 0x47,
    INP_EFFECT_INERTIA = 0x48,
    INP_EFFECT_FRICTION = 0x49,
};

// Force capability bits.
constexpr uint8_t INP_FORCE_CONSTANT = 0x02;
constexpr uint8_t INP_FORCE_RAMP = 0x04;
constexpr uint8_t INP_FORCE_PERIODIC = 0x08;
constexpr uint8_t INP_FORCE_CONDITION = 0x10;

}  // namespace morva
