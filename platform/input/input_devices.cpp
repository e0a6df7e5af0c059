// platform input: the system watch, keyboard and mouse devices, acquiring and reading rings
#include <new>

#include "platform/input/input_internal.h"
#include "platform/keys/keys.h"

namespace plat {

namespace input_internal {

// Guarded by lock(). Empty slots are null and may lie between used ones, so loops must skip them
// and not stop at the first.
input_device_t* devices[devices_max] = {};

// Guards the device table and the rings. The mutex is not recursive: code already holding it, such
// as anything called from watch, must not take it again.
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

// The caller must hold lock().
void push(input_device_t* device, uint32_t offset, int32_t data)
{
    if (!device->acquired || device->count >= device->capacity)
        return;
    // The free slot follows the newest item and wraps round: with capacity 4, head 3 and count 2,
    // the item goes to (3 + 2) % 4 = 1.
    device->ring[(device->head + device->count) % device->capacity] = {offset, data};
    ++device->count;
}

bool add_device(input_device_t* device)
{
    std::lock_guard<std::mutex> guard(lock());
    for (input_device_t*& slot : devices) {
        if (!slot) {
            slot = device;
            return true;
        }
    }
    // The table is full; make_device then frees the device it was adding.
    return false;
}

void remove_device(input_device_t* device)
{
    std::lock_guard<std::mutex> guard(lock());
    for (input_device_t*& slot : devices)
        if (slot == device)
            slot = nullptr;
}

}  // namespace input_internal

namespace {

bool system_ready = false;

bool window_matches(const input_device_t* device, uint32_t window_id)
{
    // An id of 0 stands for no particular window, since SDL does not give a window that id.
    return device->window_id == 0 || device->window_id == window_id;
}

// The buffered interface numbers mouse buttons left, right, middle, then the side buttons.
int mouse_button(uint8_t button)
{
    // SDL numbers the middle button 2 and the right one 3, so those two trade places: 3 becomes 1
    // and 2 stays 2. Further buttons just move down by one, 6 becoming 5.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return button - 1;
    }
}

// Runs for every event as it enters the system's queue, injected ones included.
int watch(void*, SDL_Event* event)
{
    using namespace input_internal;
    // SDL may call a watch from whichever thread adds the event, so the table and rings are locked
    // for the whole pass.
    std::lock_guard<std::mutex> guard(lock());
    for (input_device_t* device : devices) {
        if (!device || !device->acquired)
            continue;
        switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Repeats are dropped, so a key held down gives one press and later one release.
            if (device->kind == input_kind_t::keyboard && !event->key.repeat &&
                window_matches(device, event->key.windowID)) {
                uint8_t key = keys_from_native(event->key.keysym.scancode);
                if (key != key_none)
                    push(device, key, event->type == SDL_KEYDOWN ? 0x80 : 0);
            }
            break;
        case SDL_MOUSEMOTION:
            if (device->kind == input_kind_t::mouse && window_matches(device, event->motion.windowID)) {
                // An axis that did not move queues nothing, so a purely horizontal motion takes
                // one ring slot and not two.
                if (event->motion.xrel)
                    push(device, input_mouse_x, event->motion.xrel);
                if (event->motion.yrel)
                    push(device, input_mouse_y, event->motion.yrel);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (device->kind == input_kind_t::mouse && window_matches(device, event->wheel.windowID) &&
                event->wheel.y != 0) {
                // A flipped wheel reports the opposite sign, which is undone here: one step of y =
                // 1 on a flipped wheel is stored as -120.
                int flip = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                push(device, input_mouse_wheel, event->wheel.y * flip * 120);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (device->kind == input_kind_t::mouse && window_matches(device, event->button.windowID)) {
                int button = mouse_button(event->button.button);
                // Buttons beyond the eight are dropped: SDL button 8 becomes 7 and is kept, 9
                // becomes 8 and is not.
                if (button >= 0 && button < input_mouse_buttons)
                    push(device, input_mouse_button0 + uint32_t(button),
                         event->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0);
            }
            break;
        default: break;
        }
    }
    // Joystick events are handed over once, outside the device loop, with the lock still held.
    switch (event->type) {
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: joystick_event(*event); break;
    default: break;
    }
    // SDL ignores the result of a watch, so the event stays in the queue for the rest of the
    // program.
    return 1;
}

uint32_t window_id_of(void* native_window)
{
    return native_window ? SDL_GetWindowID(static_cast<SDL_Window*>(native_window)) : 0;
}

input_device_t* make_device(input_kind_t kind, unsigned buffer)
{
    if (!system_ready || buffer == 0)
        return nullptr;
    input_device_t* device = new (std::nothrow) input_device_t;
    if (!device)
        return nullptr;
    device->kind = kind;
    device->ring = new (std::nothrow) input_item_t[buffer];
    device->capacity = buffer;
    // The ring and its capacity are set before the device enters the table, where watch can find
    // it. If the ring could not be allocated the device is never added, and deleting the null ring
    // is harmless.
    if (!device->ring || !input_internal::add_device(device)) {
        delete[] device->ring;
        delete device;
        return nullptr;
    }
    return device;
}

}  // namespace

bool input_system_init()
{
    if (system_ready)
        return true;
    // Set before the joystick subsystem starts, so that it is already in force when the first
    // events come.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0)
        return false;
    SDL_AddEventWatch(watch, nullptr);
    // Set only after everything has started; a failed start leaves it false, and init may be tried
    // again.
    system_ready = true;
    return true;
}

void input_system_shutdown()
{
    if (!system_ready)
        return;
    // The watch goes first so that no event reaches a device being freed. The loop must not hold
    // the lock, because input_release takes it, and joysticks are closed there before their
    // subsystem quits.
    SDL_DelEventWatch(watch, nullptr);
    for (input_device_t* device : input_internal::devices)
        if (device)
            input_release(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    system_ready = false;
}

bool input_system_ready()
{
    return system_ready;
}

input_device_t* input_create_keyboard(void* native_window, unsigned buffer)
{
    input_device_t* device = make_device(input_kind_t::keyboard, buffer);
    if (device)
        device->window_id = window_id_of(native_window);
    return device;
}

input_device_t* input_create_mouse(void* native_window, unsigned buffer, bool exclusive)
{
    input_device_t* device = make_device(input_kind_t::mouse, buffer);
    if (device) {
        device->window_id = window_id_of(native_window);
        device->exclusive = exclusive;
    }
    return device;
}

void input_release(input_device_t* device)
{
    if (!device)
        return;
    // The order matters: unacquiring gives back the pointer, removal from the table hides the
    // device from watch, and only then is its memory freed.
    input_unacquire(device);
    input_internal::remove_device(device);
    if (device->joystick)
        SDL_JoystickClose(device->joystick);
    delete[] device->ring;
    delete device;
}

input_kind_t input_kind(const input_device_t* device)
{
    // Unlike acquire and release, this needs a device that is not null.
    return device->kind;
}

bool input_acquire(input_device_t* device)
{
    if (!device)
        return false;
    {
        // The lock covers only the flag and is dropped before the SDL call below. If that call
        // raised an event, watch would wait for a lock its own thread already held.
        std::lock_guard<std::mutex> guard(input_internal::lock());
        device->acquired = true;
    }
    // Relative mode holds the pointer; a display that cannot give it still delivers motion.
    if (device->kind == input_kind_t::mouse && device->exclusive)
        SDL_SetRelativeMouseMode(SDL_TRUE);
    return true;
}

void input_unacquire(input_device_t* device)
{
    if (!device || !device->acquired)
        return;
    {
        std::lock_guard<std::mutex> guard(input_internal::lock());
        device->acquired = false;
        // Emptying the ring means that items left unread do not turn up after the device is
        // acquired again.
        device->count = 0;
        device->head = 0;
    }
    if (device->kind == input_kind_t::mouse && device->exclusive)
        SDL_SetRelativeMouseMode(SDL_FALSE);
}

bool input_is_acquired(const input_device_t* device)
{
    return device && device->acquired;
}

input_result_t input_read(input_device_t* device, input_item_t* items, unsigned* count)
{
    if (!device || !count)
        return input_result_t::failed;
    if (!device->acquired) {
        *count = 0;
        return input_result_t::not_acquired;
    }
    std::lock_guard<std::mutex> guard(input_internal::lock());
    unsigned taken = 0;
    // Items are taken oldest first and the rest wait for the next call: with 5 queued and room for
    // 3, two remain.
    while (taken < *count && device->count > 0) {
        items[taken++] = device->ring[device->head];
        device->head = (device->head + 1) % device->capacity;
        --device->count;
    }
    *count = taken;
    return input_result_t::ok;
}

}  // namespace plat
