// hardware devices: the base of every render, sound and input device the host drives
#include "mvshared/hw/hw_device.h"

namespace morva {

hw_device_t::~hw_device_t() {}

bool hw_device_t::detect()
{
    return false;
}

bool hw_device_t::init()
{
    return false;
}

void hw_device_t::shutdown()
{
    state = HW_DEVICE_NOT_INITIALISED;
}

void hw_device_t::suspend()
{
    state = HW_DEVICE_SUSPENDED;
}

void hw_device_t::revive()
{
    state = HW_DEVICE_RUNNING;
}

void hw_device_t::handler() {}

}  // namespace morva
