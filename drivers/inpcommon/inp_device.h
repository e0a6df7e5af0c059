// input device base: the interface the host's input process drives, with harmless defaults
#pragma once
#include <cstdint>

#include "host_api/inp_records.h"
#include "mvshared/hw/hw_device.h"

namespace morva {

// Numbers of the force-feedback effects of one joystick run from 0 to this minus one.
constexpr int32_t INP_EFFECTS_MAX = 64;

// Base of every input device (hardware device kind 3). A device reports what it reads by
// handing event records to inp_event during process_input. Every operation has a default,
// so a device without joysticks or force feedback overrides only what it has. Joysticks are
// numbered from 0 in the order the device found them, axes 0 to 6, effects 0 to 63; the
// callers keep joystick numbers below the count.
class inp_device_t : public hw_device_t {
public:
    inp_device_t();
    ~inp_device_t() override;

    // The host switches input on or off; the default does nothing.
    virtual void set_active(bool active);
    // Reads this frame's input and queues its events; the default does nothing.
    virtual void process_input();

    // A new effect of the type on the joystick: its number, or -1 (unknown type, no force
    // feedback, no free effect). The default: -1.
    virtual int32_t create_force(int32_t joystick, uint8_t effect_type);
    virtual bool change_force(int32_t joystick, int32_t effect, effect_str_t* description);
    virtual bool destroy_force(int32_t joystick, int32_t effect);
    virtual bool stop_force(int32_t joystick, int32_t effect);
    // Starts the effect; solo stops the joystick's other effects first.
    virtual bool start_force(int32_t joystick, int32_t effect, int32_t iterations, bool solo);

    virtual bool joy_switch(int32_t joystick);
    // Copies the name (at most size - 1 characters) and terminates it.
    virtual bool joy_get_name(int32_t joystick, char* buffer, int32_t size);
    virtual bool joy_get_axis_name(int32_t joystick, int32_t axis, char* buffer, int32_t size);
    virtual int32_t joy_get_count();
    // zone: a fraction of the axis range; axis -1 addresses every axis; with remember the
    // zone is applied again whenever the device is initialised.
    virtual bool joy_set_dead_zone(int32_t joystick, float zone, int32_t axis, bool remember);
    // The default: -1.0.
    virtual float joy_get_dead_zone(int32_t joystick, int32_t axis);
    // Force capability bits (INP_FORCE_...); the default: none.
    virtual uint8_t get_force_caps(int32_t joystick);
};

}  // namespace morva
