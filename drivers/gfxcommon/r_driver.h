// render drivers: the driver object a render driver library registers, owning up to four devices
#pragma once
#include <cstdint>

namespace morva {

class r_device_t;

// A driver registers at most this many devices.
constexpr unsigned R_DRIVER_DEVICES_MAX = 4;

class r_driver_t {
public:
    r_driver_t() {}
    virtual ~r_driver_t() {}
    // The name shown to users.
    virtual const char* display_name() = 0;
    // Creates, detects and registers the driver's devices; the host calls it when it
    // initialises its graphics devices.
    virtual void enumerate_devices() = 0;

    unsigned device_count() const { return m_device_count; }
    // Device n, n below the count; null otherwise.
    r_device_t* device_get(unsigned n) const;
    // Appends the device and makes this its driver. A fifth device is refused with an
    // error and false.
    bool device_register(r_device_t& device);

    // The name the cvar r_driver selects the driver by; the concrete driver sets it.
    const char* short_name = "undefined";

    r_driver_t(const r_driver_t&) = delete;
    r_driver_t& operator=(const r_driver_t&) = delete;

private:
    r_device_t* m_devices[R_DRIVER_DEVICES_MAX] = {};
    uint32_t m_device_count = 0;
};

}  // namespace morva
