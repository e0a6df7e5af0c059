// platform input: the device record and the device table shared by the input sources (SDL inside)
#pragma once
#include <SDL.h>

#include <mutex>

#include "platform/input/input.h"

namespace plat {

struct input_device_t {
    input_kind_t kind = input_kind_t::keyboard;
    uint32_t window_id = 0;  // 0: events of any window
    bool exclusive = false;
    bool acquired = false;
    input_item_t* ring = nullptr;
    unsigned capacity = 0;
    unsigned head = 0;   // oldest item
    unsigned count = 0;
    // Joysticks.
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    int32_t dead_zone[input_joy_axes] = {};
    int32_t last_axis[input_joy_axes] = {};
    char name[128] = {};
};

namespace input_internal {

// Guards the device table and every ring: the watch may run on the system's threads.
std::mutex& lock();
// Keeps an item; dropped when the ring is full.
void push(input_device_t* device, uint32_t offset, int32_t data);
// The device table: at most this many devices at once.
constexpr int devices_max = 16;
bool add_device(input_device_t* device);
void remove_device(input_device_t* device);
// Each joystick event goes to the joystick device of its instance.
void joystick_event(const SDL_Event& event);
extern input_device_t* devices[devices_max];

}  // namespace input_internal
}  // namespace plat
