// test plug-in support: the frame script's key, text, click and move commands through the platform's native-window injection
#include "tests/morvane/testmod_script_input.h"

#include <cstdlib>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "host_api/oswindow.h"
#include "mvcore/messages.h"
#include "platform/keys/keys.h"
#include "platform/window/window_inject_native.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace {

// Native (USB usage) scan codes of the keys the typing needs.
constexpr int NATIVE_A = 4;
constexpr int NATIVE_1 = 30;
constexpr int NATIVE_0 = 39;
constexpr int NATIVE_SPACE = 44;
constexpr int NATIVE_LSHIFT = 225;

// The main window's native window, the focus given first when the host's input is off.
void* main_window(const char* command)
{
    oswindow_t* window = oswindow_get_window ? oswindow_get_window(OSWINDOW_MAIN) : nullptr;
    if (!window || !window->native) {
        error("%s: no main window", command);
        return nullptr;
    }
    if (inp_is_active && !inp_is_active()) {
        plat::window_inject_focus_native(window->native);
        if (oswindow_process_message_queue)
            oswindow_process_message_queue();
    }
    return window->native;
}

bool press_and_release(void* native, int scancode)
{
    return plat::window_inject_key_native(native, scancode, true) &&
           plat::window_inject_key_native(native, scancode, false);
}

// The key of a US keyboard that types the character and whether it needs shift; 0 for none.
int key_of(char c, bool* shift)
{
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const char plain[] = "1234567890-=[]\\;',./`";
    static const char plain_keys[] = "-=[]\\;'`,./";
    static const int plain_codes[] = {45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56};
    *shift = false;
    if (c >= 'A' && c <= 'Z') {
        *shift = true;
        c = char(c - 'A' + 'a');
    } else if (const char* s = c ? std::strchr(shifted, c) : nullptr) {
        *shift = true;
        c = plain[s - shifted];
    }
    if (c >= 'a' && c <= 'z')
        return NATIVE_A + (c - 'a');
    if (c >= '1' && c <= '9')
        return NATIVE_1 + (c - '1');
    if (c == '0')
        return NATIVE_0;
    if (c == ' ')
        return NATIVE_SPACE;
    if (const char* p = c ? std::strchr(plain_keys, c) : nullptr)
        return plain_codes[p - plain_keys];
    return 0;
}

int32_t cmd_key(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        error("t_key: usage t_key <set-1 key code> [count]");
        return CMD_FAILED;
    }
    char* end = nullptr;
    const unsigned long key = strtoul(param.args[1].c_str(), &end, 0);
    const int scancode = (*end == 0 && key < 256) ? plat::keys_to_native(uint8_t(key)) : 0;
    const long count = param.args.count() >= 3 ? strtol(param.args[2].c_str(), nullptr, 10) : 1;
    if (scancode == 0 || count < 1 || count > 256) {
        error("t_key: '%s' names no key or the count is not 1 to 256", param.args[1].c_str());
        return CMD_FAILED;
    }
    void* native = main_window("t_key");
    if (!native)
        return CMD_FAILED;
    for (long i = 0; i < count; ++i)
        if (!press_and_release(native, scancode)) {
            error("t_key: the key events were not queued");
            return CMD_FAILED;
        }
    return CMD_DONE;
}

// "t_key_down <code>" and "t_key_up <code>": the key alone pressed or released, so that a key
// is held over the frames between the two lines.
int32_t key_edge(const cmd_fn_param_t& param, bool down)
{
    const char* command = down ? "t_key_down" : "t_key_up";
    char* end = nullptr;
    const unsigned long key = param.args.count() >= 2 ? strtoul(param.args[1].c_str(), &end, 0) : 0;
    if (!end || *end != 0 || key >= 256 || plat::keys_to_native(uint8_t(key)) == 0) {
        error("%s: usage %s <set-1 key code>", command, command);
        return CMD_FAILED;
    }
    return testmod::press_key(command, uint8_t(key), down) ? CMD_DONE : CMD_FAILED;
}

int32_t cmd_key_down(const cmd_fn_param_t& param)
{
    return key_edge(param, true);
}

int32_t cmd_key_up(const cmd_fn_param_t& param)
{
    return key_edge(param, false);
}

// One character: its key pressed, the character as text input, the key released, with
// shift around it where the character needs it.
bool type_character(void* native, const char* character, size_t length)
{
    char text[8] = {};
    std::memcpy(text, character, length);
    bool shift = false;
    const int scancode = length == 1 ? key_of(text[0], &shift) : 0;
    if (scancode == 0)
        return plat::window_inject_text_native(native, text);
    bool done = !shift || plat::window_inject_key_native(native, NATIVE_LSHIFT, true);
    done = done && plat::window_inject_key_native(native, scancode, true) &&
           plat::window_inject_text_native(native, text) && plat::window_inject_key_native(native, scancode, false);
    return (!shift || plat::window_inject_key_native(native, NATIVE_LSHIFT, false)) && done;
}

int32_t cmd_text(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        error("t_text: no text");
        return CMD_FAILED;
    }
    void* native = main_window("t_text");
    if (!native)
        return CMD_FAILED;
    for (unsigned word = 1; word < param.args.count(); ++word) {
        if (word > 1 && !type_character(native, " ", 1))
            return CMD_FAILED;
        const char* text = param.args[word].c_str();
        while (*text) {
            size_t length = 1;
            while (length < 4 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                ++length;
            if (!type_character(native, text, length)) {
                error("t_text: the typing was not queued");
                return CMD_FAILED;
            }
            text += length;
        }
    }
    return CMD_DONE;
}

// The pointer moved to client position x, y in one motion, as a hand moving the mouse
// makes it: the host moves its cursor by the relative motion, so the motion goes from where
// the host's cursor is now.
bool move_pointer(void* native, const oswindow_t* window, int x, int y)
{
    float cx = 0.0f, cy = 0.0f;
    if (inp_cursor_info)
        inp_cursor_info(&cx, &cy);
    const int from_x = int((cx + 1.0f) * float(window->width) / 2.0f + 0.5f);
    const int from_y = int((1.0f - cy) * float(window->height) / 2.0f + 0.5f);
    return plat::window_inject_mouse_motion_native(native, x, y, x - from_x, y - from_y);
}

// The main window when x, y lie inside it, else null with the usage.
oswindow_t* window_around(const char* command, const char* usage, int x, int y)
{
    oswindow_t* window = oswindow_get_window ? oswindow_get_window(OSWINDOW_MAIN) : nullptr;
    if (!window || x < 0 || y < 0 || x >= window->width || y >= window->height) {
        error("%s: usage %s inside the main window", command, usage);
        return nullptr;
    }
    return window;
}

// "t_move <x> <y>": the pointer moved to client position x, y.
int32_t cmd_move(const cmd_fn_param_t& param)
{
    const int x = param.args.count() >= 3 ? atoi(param.args[1].c_str()) : -1;
    const int y = param.args.count() >= 3 ? atoi(param.args[2].c_str()) : -1;
    oswindow_t* window = window_around("t_move", "t_move <x> <y>", x, y);
    void* native = window ? main_window("t_move") : nullptr;
    if (!native)
        return CMD_FAILED;
    if (!move_pointer(native, window, x, y)) {
        error("t_move: the motion was not queued");
        return CMD_FAILED;
    }
    return CMD_DONE;
}

// A click under way, as a hand makes it: the pointer moves onto the place, the button is
// pressed there, then released. Each step goes out CLICK_STEP_FRAMES frames after the one
// before, so that the input process reads each in a frame of its own.
constexpr unsigned CLICK_STEP_FRAMES = 2;
struct click_t {
    void* native = nullptr;
    int x = 0, y = 0, button = 0;
    unsigned frames = 0;
} click;

bool click_hold()
{
    if (!click.native)
        return false;
    ++click.frames;
    if (click.frames == CLICK_STEP_FRAMES)
        plat::window_inject_mouse_button_native(click.native, click.button, true, click.x, click.y);
    else if (click.frames == 2 * CLICK_STEP_FRAMES) {
        plat::window_inject_mouse_button_native(click.native, click.button, false, click.x, click.y);
        click.native = nullptr;
        testmod::remove_frame_hold(click_hold);
        return false;
    }
    return true;
}

bool drag_under_way();

int32_t cmd_click(const cmd_fn_param_t& param)
{
    const int x = param.args.count() >= 3 ? atoi(param.args[1].c_str()) : -1;
    const int y = param.args.count() >= 3 ? atoi(param.args[2].c_str()) : -1;
    const int button = param.args.count() >= 4 ? atoi(param.args[3].c_str()) : 0;
    oswindow_t* window = window_around("t_click", "t_click <x> <y> [button 0-2]", x, y);
    if (!window)
        return CMD_FAILED;
    if (button < 0 || button > 2) {
        error("t_click: usage t_click <x> <y> [button 0-2] inside the main window");
        return CMD_FAILED;
    }
    if (click.native || drag_under_way()) {
        error("t_click: a click or drag is still under way");
        return CMD_FAILED;
    }
    void* native = main_window("t_click");
    if (!native)
        return CMD_FAILED;
    if (!move_pointer(native, window, x, y) || !testmod::add_frame_hold(click_hold)) {
        error("t_click: the motion was not queued");
        return CMD_FAILED;
    }
    click = {native, x, y, button, 0};
    return CMD_DONE;
}

// A drag under way, as a hand makes it: the pointer moves onto the start, the button is
// pressed there, the pointer moves to the end in DRAG_MOTIONS equal motions, and the button
// is released there DRAG_HOLD_FRAMES frames later. Each step goes out CLICK_STEP_FRAMES
// frames after the one before. The script's frames stop until the pointer has reached the
// end; they run again while the button is still held there, so that the script can look
// at the drag (a screenshot) before it ends.
constexpr unsigned DRAG_MOTIONS = 4;
constexpr unsigned DRAG_HOLD_FRAMES = 20;
struct drag_t {
    void* native = nullptr;
    const oswindow_t* window = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, button = 0;
    unsigned frames = 0;
} drag;

bool drag_hold()
{
    if (!drag.native)
        return false;
    ++drag.frames;
    const unsigned press = CLICK_STEP_FRAMES;
    const unsigned arrived = press + DRAG_MOTIONS * CLICK_STEP_FRAMES;
    if (drag.frames == press) {
        plat::window_inject_mouse_button_native(drag.native, drag.button, true, drag.x0, drag.y0);
    } else if (drag.frames > press && drag.frames <= arrived && (drag.frames - press) % CLICK_STEP_FRAMES == 0) {
        const int step = int((drag.frames - press) / CLICK_STEP_FRAMES);
        const int x = drag.x0 + (drag.x1 - drag.x0) * step / int(DRAG_MOTIONS);
        const int y = drag.y0 + (drag.y1 - drag.y0) * step / int(DRAG_MOTIONS);
        move_pointer(drag.native, drag.window, x, y);
    } else if (drag.frames == arrived + DRAG_HOLD_FRAMES) {
        plat::window_inject_mouse_button_native(drag.native, drag.button, false, drag.x1, drag.y1);
        drag.native = nullptr;
        testmod::remove_frame_hold(drag_hold);
        return false;
    }
    return drag.frames <= arrived;
}

bool drag_under_way()
{
    return drag.native != nullptr;
}

// "t_drag <x0> <y0> <x1> <y1> [button]": a rectangle dragged from one client position to
// the other with the button (0 left, 1 middle, 2 right).
int32_t cmd_drag(const cmd_fn_param_t& param)
{
    const char* usage = "t_drag <x0> <y0> <x1> <y1> [button 0-2]";
    const bool complete = param.args.count() >= 5;
    const int x0 = complete ? atoi(param.args[1].c_str()) : -1;
    const int y0 = complete ? atoi(param.args[2].c_str()) : -1;
    const int x1 = complete ? atoi(param.args[3].c_str()) : -1;
    const int y1 = complete ? atoi(param.args[4].c_str()) : -1;
    const int button = param.args.count() >= 6 ? atoi(param.args[5].c_str()) : 0;
    oswindow_t* window = window_around("t_drag", usage, x0, y0);
    if (!window || !window_around("t_drag", usage, x1, y1))
        return CMD_FAILED;
    if (button < 0 || button > 2) {
        error("t_drag: usage %s inside the main window", usage);
        return CMD_FAILED;
    }
    if (drag.native || click.native) {
        error("t_drag: a click or drag is still under way");
        return CMD_FAILED;
    }
    void* native = main_window("t_drag");
    if (!native)
        return CMD_FAILED;
    if (!move_pointer(native, window, x0, y0) || !testmod::add_frame_hold(drag_hold)) {
        error("t_drag: the motion was not queued");
        return CMD_FAILED;
    }
    drag = {native, window, x0, y0, x1, y1, button, 0};
    return CMD_DONE;
}

cmd_t key_command("t_key", cmd_key);
cmd_t key_down_command("t_key_down", cmd_key_down);
cmd_t key_up_command("t_key_up", cmd_key_up);
cmd_t text_command("t_text", cmd_text);
cmd_t click_command("t_click", cmd_click);
cmd_t move_command("t_move", cmd_move);
cmd_t drag_command("t_drag", cmd_drag);
cmd_t* const commands[] = {&key_command,  &key_down_command, &key_up_command, &text_command,
                           &click_command, &move_command,    &drag_command,   nullptr};

}  // namespace

namespace testmod {

bool press_key(const char* command, uint8_t key, bool down)
{
    const int scancode = plat::keys_to_native(key);
    if (scancode == 0) {
        error("%s: 0x%02X names no key", command, unsigned(key));
        return false;
    }
    void* native = main_window(command);
    if (!native)
        return false;
    if (!plat::window_inject_key_native(native, scancode, down)) {
        error("%s: the key event was not queued", command);
        return false;
    }
    return true;
}

cmd_t* const* script_input_commands()
{
    return commands;
}

}  // namespace testmod
