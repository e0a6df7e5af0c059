// platform input: joystick devices with their axes, hat and buttons, dead zones applied as items arrive
#include <cstdio>
#include <cstdlib>

#include "platform/input/input_internal.h"

namespace plat {

namespace {

// Opens joysticks through SDL and turns their events into items in the device's ring.
// input_create_joystick fills a device record and enters it in the shared table; joystick_event
// then finds the record by SDL instance id, scales the value and pushes it. The dead zones that
// input_set_dead_zone stores are applied on arrival, so items already in a ring keep their old
// scaling. The table and dead zones are shared with the watch, which holds the lock while it
// delivers events.
const char* const AXIS_NAMES[input_joy_axes] = {"X axis",     "Y axis",     "Z axis", "X rotation",
                                                "Y rotation", "Z rotation", "Slider"};

// The system's -32768 to 32767 on -65535 to 65535, then the dead zone: values inside it read
// 0 and the rest are stretched over the range.
int32_t scale_axis(int16_t value, int32_t dead_zone)
{
    // The negative side has one step more than the positive, so each side has its own divisor and
    // both ends reach the full range exactly.
    int32_t scaled = value < 0 ? (value * input_joy_range) / 32768 : (value * input_joy_range) / 32767;
    int32_t zone = int32_t(int64_t(input_joy_range) * dead_zone / input_dead_zone_full);
    int32_t magnitude = scaled < 0 ? -scaled : scaled;
    if (magnitude <= zone)
        return 0;
    if (zone >= input_joy_range)
        return 0;
    // Here the zone is smaller than the range, so the divisor is above 0, and the 64-bit product
    // cannot overflow. With a range of 65535 and a half dead zone, the value 24576 scales to
    // 49152, the zone is 32767 and the result is 32769. Output thus starts near 0 at the zone's
    // edge instead of jumping.
    int32_t stretched = int32_t(int64_t(magnitude - zone) * input_joy_range / (input_joy_range - zone));
    return scaled < 0 ? -stretched : stretched;
}

// Clockwise from up in hundredths of a degree. Centred, like any other combination, gives -1,
// because 0 already means up.
int32_t hat_angle(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

// Events carry the instance id, which stays with a joystick while it is connected, unlike the
// index used to open it. Table slots may be null. The caller must hold the lock.
input_device_t* by_instance(SDL_JoystickID instance)
{
    for (input_device_t* device : input_internal::devices)
        if (device && device->kind == input_kind_t::joystick && device->instance == instance)
            return device;
    return nullptr;
}

}  // namespace

namespace input_internal {

// Called by the watch with the table's lock held.
void joystick_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYAXISMOTION: {
        input_device_t* device = by_instance(event.jaxis.which);
        int axis = event.jaxis.axis;
        // The axis check keeps the index inside dead_zone and last_axis, since axes never exceeds
        // their size. Motion while the device is not acquired leaves last_axis alone, so it does
        // not count as already reported.
        if (!device || !device->acquired || axis >= device->axes)
            return;
        int32_t value = scale_axis(event.jaxis.value, device->dead_zone[axis]);
        // A change that the dead zone swallows is no change.
        if (value == device->last_axis[axis])
            return;
        device->last_axis[axis] = value;
        // Each axis takes four bytes in the item offsets, so axis 2 is at input_joy_axis0 + 8.
        // Buttons take one byte each.
        push(device, input_joy_axis0 + uint32_t(axis) * 4, value);
        return;
    }
    case SDL_JOYHATMOTION: {
        input_device_t* device = by_instance(event.jhat.which);
        // Only the first hat produces items, although input_joystick_hats may count more.
        if (device && event.jhat.hat == 0)
            push(device, input_joy_pov0, hat_angle(event.jhat.value));
        return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        input_device_t* device = by_instance(event.jbutton.which);
        if (device && event.jbutton.button < device->buttons)
            push(device, input_joy_button0 + event.jbutton.button, event.type == SDL_JOYBUTTONDOWN ? 0x80 : 0);
        return;
    }
    default: return;
    }
}

}  // namespace input_internal

int input_joystick_count()
{
    return input_system_ready() ? SDL_NumJoysticks() : 0;
}

input_device_t* input_create_joystick(int index, unsigned buffer)
{
    if (!input_system_ready() || buffer == 0 || index < 0 || index >= SDL_NumJoysticks())
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return nullptr;
    input_device_t* device = new (std::nothrow) input_device_t;
    if (!device) {
        SDL_JoystickClose(joystick);
        return nullptr;
    }
    device->kind = input_kind_t::joystick;
    device->joystick = joystick;
    device->instance = SDL_JoystickInstanceID(joystick);
    int axes = SDL_JoystickNumAxes(joystick);
    int buttons = SDL_JoystickNumButtons(joystick);
    // SDL gives a negative count on error, which becomes 0. The upper limit matches the fixed
    // per-axis arrays.
    device->axes = axes < 0 ? 0 : (axes > input_joy_axes ? input_joy_axes : axes);
    device->buttons = buttons < 0 ? 0 : (buttons > input_joy_buttons ? input_joy_buttons : buttons);
    device->hats = SDL_JoystickNumHats(joystick) > 0 ? SDL_JoystickNumHats(joystick) : 0;
    const char* name = SDL_JoystickName(joystick);
    snprintf(device->name, sizeof(device->name), "%s", name ? name : "Joystick");
    device->ring = new (std::nothrow) input_item_t[buffer];
    device->capacity = buffer;
    // The record enters the table last, when it is complete, because the watch can find it from
    // then on. If the ring is missing, add_device is not called, so the cleanup frees a record
    // that the table does not hold.
    if (!device->ring || !input_internal::add_device(device)) {
        SDL_JoystickClose(joystick);
        delete[] device->ring;
        delete device;
        return nullptr;
    }
    return device;
}

bool input_poll(input_device_t* device)
{
    if (!device || device->kind != input_kind_t::joystick || !device->acquired)
        return false;
    // Updates every open joystick, not just this one. The true result says that the update ran,
    // not that there are new items.
    SDL_JoystickUpdate();
    return true;
}

const char* input_joystick_name(const input_device_t* device)
{
    // The text belongs to the device record and is valid only as long as the record is.
    return device ? device->name : "";
}

int input_joystick_buttons(const input_device_t* device)
{
    return device ? device->buttons : 0;
}

int input_joystick_hats(const input_device_t* device)
{
    return device ? device->hats : 0;
}

int input_joystick_axes(const input_device_t* device)
{
    return device ? device->axes : 0;
}

const char* input_axis_name(int axis)
{
    return axis >= 0 && axis < input_joy_axes ? AXIS_NAMES[axis] : "";
}

// Axis -1 sets all axes. Out-of-range zones are clamped, not refused. last_axis stays as it is, so
// the new zone shows only with the next motion event.
bool input_set_dead_zone(input_device_t* device, int axis, int32_t zone)
{
    if (!device || device->kind != input_kind_t::joystick || axis < -1 || axis >= device->axes)
        return false;
    zone = zone < 0 ? 0 : (zone > input_dead_zone_full ? input_dead_zone_full : zone);
    std::lock_guard<std::mutex> guard(input_internal::lock());
    for (int i = 0; i < device->axes; ++i)
        if (axis == -1 || axis == i)
            device->dead_zone[i] = zone;
    return true;
}

int32_t input_get_dead_zone(const input_device_t* device, int axis)
{
    // Stored zones are never negative, so -1 can only mean a bad device or axis. Unlike the
    // setter, -1 is not accepted as an axis here.
    if (!device || device->kind != input_kind_t::joystick || axis < 0 || axis >= device->axes)
        return -1;
    return device->dead_zone[axis];
}

}  // namespace plat
