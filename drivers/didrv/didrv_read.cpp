// input driver reading: keyboard, mouse and joystick items turned into the host's input events each frame
#include <cstring>
#include <initializer_list>

#include "drivers/didrv/didrv_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "platform/input/input.h"

namespace morva {

namespace {

// Characters of the key codes below 0x80, without and with shift; 0 for keys that type none.
struct char_table_t {
    // Both arrays are indexed by the translated key code, so a code must be below 0x80 before it
    // is looked up.
    char plain[0x80];
    char shifted[0x80];
};

const char_table_t& char_table()
{
    // The table is filled once, on the first call, and only read afterwards.
    static char_table_t table = [] {
        char_table_t t = {};
        // Writes a run of neighbouring codes: fill(0x10, ...) puts q at 0x10, w at 0x11 and so on
        // to ] at 0x1B. The loop ends with the plain string, so the shifted string must be at
        // least as long.
        auto fill = [&t](uint8_t first, const char* plain, const char* shifted) {
            for (unsigned i = 0; plain[i]; ++i) {
                t.plain[first + i] = plain[i];
                t.shifted[first + i] = shifted[i];
            }
        };
        fill(0x02, "1234567890-=", "!@#$%^&*()_+");
        fill(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
        fill(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
        fill(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
        for (uint8_t code : {0x0E, 0x0F, 0x1C}) {
            t.plain[code] = char(code);
            t.shifted[code] = char(code);
        }
        t.plain[0x37] = t.shifted[0x37] = '*';
        t.plain[0x39] = t.shifted[0x39] = ' ';
        return t;
    }();
    return table;
}

// The buffered interface numbers NumLock, Pause and Print Screen apart from the keyboard
// messages; the host's triggers follow the messages.
uint8_t translate_key(uint8_t code)
{
    // 0x45 and 0xC5 change places, and 0xB7 moves down to 0x54, which is inside the character
    // table but has no character there.
    switch (code) {
    case 0x45: return 0xC5;
    case 0xC5: return 0x45;
    case 0xB7: return 0x54;
    default: return code;
    }
}

void send(const inp_event_t& event)
{
    // inp_event is a pointer to the host's function; while it is null, events are dropped.
    if (inp_event)
        inp_event(&event);
}

// Reads a device once, acquiring it again when it had been lost.
bool read_items(plat::input_device_t* device, plat::input_item_t* items, unsigned* count)
{
    // count carries the room in and the number of items out, so the room is kept to be restored
    // before a second read.
    unsigned room = *count;
    plat::input_result_t result = plat::input_read(device, items, count);
    if (result == plat::input_result_t::not_acquired) {
        plat::input_acquire(device);
        *count = room;
        result = plat::input_read(device, items, count);
    }
    // There is just one retry. If the second read fails as well, the caller leaves its device out
    // until the next frame.
    return result == plat::input_result_t::ok;
}

}  // namespace

void didrv_device_t::process_input()
{
    if (!m_active)
        return;
    // The keyboard is read first so that the mouse events of the same frame carry the modifiers it
    // has just updated.
    read_keyboard();
    read_mouse();
    for (int32_t j = 0; j < didrv_shared().joystick_count; ++j)
        read_joystick(j);
}

void didrv_device_t::read_keyboard()
{
    didrv_shared_t& shared = didrv_shared();
    if (!shared.keyboard)
        return;
    plat::input_item_t items[DIDRV_KEYBOARD_BUFFER];
    unsigned count = DIDRV_KEYBOARD_BUFFER;
    if (!read_items(shared.keyboard, items, &count))
        return;
    const char_table_t& table = char_table();
    for (unsigned i = 0; i < count; ++i) {
        uint8_t scan = uint8_t(items[i].offset);
        bool pressed = (items[i].data & 0x80) != 0;
        // Modifier state is updated before the event is built, item by item and in order. With
        // left shift down and then 0x1E down in one batch, the second event carries modifiers 0x01
        // and the character A.
        switch (scan) {
        case 0x2A: shared.lshift = pressed; break;
        case 0x36: shared.rshift = pressed; break;
        case 0x1D: shared.lctrl = pressed; break;
        case 0x9D: shared.rctrl = pressed; break;
        case 0x38: shared.lalt = pressed; break;
        case 0xB8: shared.ralt = pressed; break;
        default: break;
        }
        uint8_t code = translate_key(scan);
        // One bit for each modifier key, left and right apart: left shift with right control gives
        // 0x01 | 0x20 = 0x21. The value stays in m_modifiers for later frames and for the mouse
        // events.
        m_modifiers = (shared.lshift ? 0x01u : 0) | (shared.rshift ? 0x02u : 0) | (shared.lalt ? 0x04u : 0) |
                      (shared.ralt ? 0x08u : 0) | (shared.lctrl ? 0x10u : 0) | (shared.rctrl ? 0x20u : 0);
        char character = 0;
        // The test keeps the lookup inside the table; codes from 0x80 up, such as 0xC5 after
        // translation, are sent with character 0.
        if (code < 0x80)
            character = (shared.lshift || shared.rshift) ? table.shifted[code] : table.plain[code];
        inp_event_t event = {};
        event.word[0].i = pressed ? INP_EV_KEY_DOWN : INP_EV_KEY_UP;
        event.word[1].u = m_modifiers;
        event.word[2].i = code;
        event.word[3].i = items[i].data & 0x80;
        event.word[4].c[0] = character;
        send(event);
    }
}

void didrv_device_t::read_mouse()
{
    didrv_shared_t& shared = didrv_shared();
    // The motion is cleared before the early returns, so a missing mouse or a failed read leaves
    // no movement from the frame before.
    m_motion_x = m_motion_y = 0;
    if (!shared.mouse)
        return;
    plat::input_item_t items[DIDRV_MOUSE_BUFFER];
    unsigned count = DIDRV_MOUSE_BUFFER;
    if (!read_items(shared.mouse, items, &count))
        return;
    bool moved = false;
    for (unsigned i = 0; i < count; ++i) {
        const plat::input_item_t& item = items[i];
        inp_event_t event = {};
        event.word[1].u = m_modifiers;
        // Movement is only added up here, while wheel and button items are sent at once. Steps of
        // 3 and 4 on x become one move event of 7 after the loop, behind the frame's button
        // events.
        if (item.offset == plat::input_mouse_x) {
            m_motion_x += float(item.data);
            moved = true;
        } else if (item.offset == plat::input_mouse_y) {
            m_motion_y += float(item.data);
            moved = true;
        } else if (item.offset == plat::input_mouse_wheel) {
            event.word[0].i = item.data > 0 ? INP_EV_WHEEL_FORWARD : INP_EV_WHEEL_BACKWARD;
            // The distance, as window messages give it.
            event.word[3].i = item.data;
            // Only the first three buttons pass, which also keeps the index inside ENGINE_BUTTON.
            // The second device button is sent as 2 and the third as 1.
            send(event);
        } else if (item.offset >= plat::input_mouse_button0 && item.offset < plat::input_mouse_button0 + 3) {
            static const int32_t ENGINE_BUTTON[3] = {0, 2, 1};  // left, right, middle
            event.word[0].i = (item.data & 0x80) ? INP_EV_MOUSE_DOWN : INP_EV_MOUSE_UP;
            event.word[2].i = ENGINE_BUTTON[item.offset - plat::input_mouse_button0];
            send(event);
        }
    }
    // moved records that motion items came in, not that their sum differs from zero: steps of 5
    // and -5 still send a move event of 0.
    if (moved) {
        inp_event_t event = {};
        event.word[0].i = INP_EV_MOUSE_MOVE;
        event.word[1].u = m_modifiers;
        event.word[2].f = m_motion_x;
        event.word[3].f = m_motion_y;
        send(event);
    }
}

void didrv_device_t::read_joystick(int32_t index)
{
    didrv_joystick_t& joystick = didrv_shared().joysticks[index];
    if (!joystick.device)
        return;
    // A failed poll is taken as a lost device: it is acquired and polled once more. The second
    // result is not tested because the read below reports whether the device can be used.
    if (!plat::input_poll(joystick.device)) {
        plat::input_acquire(joystick.device);
        plat::input_poll(joystick.device);
    }
    // Static storage keeps 512 items off the stack. The array is shared by the joysticks, which
    // works because they are read one after another and each batch is used up before the next.
    static plat::input_item_t items[DIDRV_JOY_BUFFER];
    unsigned count = DIDRV_JOY_BUFFER;
    if (plat::input_read(joystick.device, items, &count) != plat::input_result_t::ok)
        return;
    // A full buffer means that more items may have been waiting than fit. The ones that were read
    // are still sent.
    if (count >= DIDRV_JOY_BUFFER)
        error("DInput joy buffer overflow");
    for (unsigned i = 0; i < count; ++i) {
        const plat::input_item_t& item = items[i];
        inp_event_t event = {};
        event.word[5].i = index;
        // The hat goes out as an axis event with axis -1 and its integer value in word 3, while
        // real axes put a float in word 2. A receiver must look at word 6 first.
        if (item.offset == plat::input_joy_pov0) {
            event.word[0].i = INP_EV_JOY_AXIS;
            event.word[3].i = item.data;
            event.word[6].i = -1;
            send(event);
            continue;
        }
        if (item.offset >= plat::input_joy_button0 && item.offset < plat::input_joy_button0 + 32) {
            event.word[0].i = (item.data & 0x80) ? INP_EV_JOY_DOWN : INP_EV_JOY_UP;
            event.word[4].i = int32_t(item.offset - plat::input_joy_button0);
            send(event);
            continue;
        }
        // The device names an axis by its offset, so the matching index in axes is searched for
        // and sent. Items that match no present axis send nothing.
        for (int32_t axis = 0; axis < DIDRV_AXES; ++axis) {
            if (joystick.axes[axis].present && joystick.axes[axis].offset == item.offset) {
                event.word[0].i = INP_EV_JOY_AXIS;
                event.word[2].f = float(item.data);
                event.word[6].i = axis;
                send(event);
                break;
            }
        }
    }
}

}  // namespace morva
