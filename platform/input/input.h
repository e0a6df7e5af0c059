// platform input: buffered keyboard, mouse and joystick devices that keep what happens as items in rings
#pragma once
#include <cstdint>

namespace plat {

// One buffered item: where in the device's state it happened and the new value.
//   keyboard: offset = set-1 key code (platform/keys/keys.h), data = 0x80 pressed or 0;
//   mouse: offsets below, motion in pixels, wheel in units of 120 a step, buttons 0x80 or 0;
//   joystick: offsets below, axes -65535 to 65535 after the dead zone, the hat in
//   hundredths of a degree clockwise from up (-1 centred), buttons 0x80 or 0.
struct input_item_t {
    uint32_t offset;
    int32_t data;
};

constexpr uint32_t input_mouse_x = 0;
constexpr uint32_t input_mouse_y = 4;
constexpr uint32_t input_mouse_wheel = 8;
constexpr uint32_t input_mouse_button0 = 12;  // buttons 0 left, 1 right, 2 middle, 3, 4 ...
constexpr int input_mouse_buttons = 8;

// Joystick axes, in this order of kinds: X, Y, Z, rotation X, rotation Y, rotation Z, slider.
constexpr int input_joy_axes = 7;
constexpr uint32_t input_joy_axis0 = 0;  // axis i at 4 * i
constexpr uint32_t input_joy_pov0 = 32;  // the first hat
constexpr uint32_t input_joy_button0 = 48;
constexpr int input_joy_buttons = 32;
constexpr int32_t input_joy_range = 65535;
// Dead zones are given in hundredths of a percent of the range.
constexpr int32_t input_dead_zone_full = 10000;

enum class input_result_t {
    ok,
    not_acquired,  // the device gives nothing until it is acquired
    failed,
};

enum class input_kind_t { keyboard, mouse, joystick };

struct input_device_t;

// Starts the joystick system and the watch that fills the devices' rings. Joystick input
// is taken whether or not a window has the focus: the caller unacquires its devices when
// its window loses it. Calling it again while started does nothing.
bool input_system_init();
void input_system_shutdown();
bool input_system_ready();

// A keyboard or mouse whose ring keeps buffer items. Only events of the native window
// (the windowing library's window; null: any window) are kept. An exclusive mouse holds
// the pointer in relative mode while acquired. Null when the system is not started.
input_device_t* input_create_keyboard(void* native_window, unsigned buffer);
input_device_t* input_create_mouse(void* native_window, unsigned buffer, bool exclusive);
// The joysticks attached now, in the system's order.
int input_joystick_count();
// Opens joystick index with a ring of buffer items; null when it cannot be opened.
input_device_t* input_create_joystick(int index, unsigned buffer);
// Unacquires and frees the device. Null does nothing.
void input_release(input_device_t* device);

input_kind_t input_kind(const input_device_t* device);
// Items are kept only while the device is acquired.
bool input_acquire(input_device_t* device);
void input_unacquire(input_device_t* device);
bool input_is_acquired(const input_device_t* device);

// Takes up to *count of the oldest items into items; *count returns how many. Items that
// came while the ring was full were dropped, oldest kept.
input_result_t input_read(input_device_t* device, input_item_t* items, unsigned* count);
// Lets the system look at the joysticks now, which queues what changed.
bool input_poll(input_device_t* device);

// Joysticks: the product name, the buttons (at most 32), hats and axes (at most 7).
const char* input_joystick_name(const input_device_t* device);
int input_joystick_buttons(const input_device_t* device);
int input_joystick_hats(const input_device_t* device);
int input_joystick_axes(const input_device_t* device);
// Axis names by kind ("X axis" ... "Slider").
const char* input_axis_name(int axis);
// The dead zone (0 to 10000) of one axis, or of every axis for -1: values inside it read
// 0, the rest are stretched over the whole range. false for an axis the joystick lacks.
bool input_set_dead_zone(input_device_t* device, int axis, int32_t zone);
// The dead zone of an axis, or -1 for an axis the joystick lacks.
int32_t input_get_dead_zone(const input_device_t* device, int axis);

}  // namespace plat
