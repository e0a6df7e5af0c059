// hardware devices: the base of every render, sound and input device the host drives
#pragma once
#include <cstdint>

namespace morva {

enum hw_device_state_t : uint32_t {
    HW_DEVICE_RUNNING = 0,
    HW_DEVICE_SUSPENDED = 1,
    HW_DEVICE_NOT_INITIALISED = 2,
};

enum hw_device_kind_t : uint32_t {
    HW_DEVICE_NONE = 0,
    HW_DEVICE_RENDER = 1,
    HW_DEVICE_SOUND = 2,
    HW_DEVICE_INPUT = 3,
};

// Drivers derive their devices from this and insert them into the host's device table;
// the host detects, initialises, suspends, revives and shuts them down, and runs the
// handler of every running device once a frame. The base operations only keep the
// state word.
class hw_device_t {
public:
    hw_device_t() {}
    virtual ~hw_device_t();
    // Whether the hardware is present; the base: no.
    virtual bool detect();
    // Brings the device up; a derived device that succeeds sets the state to running.
    // The base fails.
    virtual bool init();
    // The base leaves the state not initialised.
    virtual void shutdown();
    // The base marks the device suspended.
    virtual void suspend();
    // The base marks the device running.
    virtual void revive();
    // Per-frame work of a running device; the base does nothing.
    virtual void handler();

    uint32_t state = HW_DEVICE_NOT_INITIALISED;
    uint32_t kind = HW_DEVICE_NONE;  // set by the derived device
    bool detected = false;           // set by the host on insertion
    const char* name = nullptr;      // set by the derived device

    hw_device_t(const hw_device_t&) = delete;
    hw_device_t& operator=(const hw_device_t&) = delete;
};

}  // namespace morva
