// render devices: the base of a render driver's device, its capability block and its 29 operations
#include "drivers/gfxcommon/r_device.h"

#include "drivers/gfxcommon/r_driver.h"
#include "mvcore/messages.h"

namespace morva {

// Supplies the defaults a render device starts from, mostly operations that succeed or do nothing,
// along with the driver's table of devices. Registering a device appends it to the table and
// points it back at its driver.
r_device_t::r_device_t()
{
    kind = HW_DEVICE_RENDER;
    state = HW_DEVICE_NOT_INITIALISED;
    name = "";
}

r_device_t::~r_device_t() {}

bool r_device_t::init() { return true; }

void r_device_t::shutdown()
{
    if (state == HW_DEVICE_NOT_INITIALISED)
        return;
    hw_device_t::shutdown();
}

void r_device_t::suspend()
{
    hw_device_t::suspend();
    mode_shutdown();
}

void r_device_t::revive() {}

const char* r_device_t::driver_name() { return "n/a"; }

void r_device_t::mode_suspend() {}

void r_device_t::mode_revive() {}

bool r_device_t::swap_buffers(r_context_t*) { return true; }

r_device_t* r_driver_t::device_get(unsigned n) const
{
    // An index past the registered devices gives null, so callers can count up until they meet it.
    return n < m_device_count && n < R_DRIVER_DEVICES_MAX ? m_devices[n] : nullptr;
}

bool r_driver_t::device_register(r_device_t& device)
{
    if (m_device_count >= R_DRIVER_DEVICES_MAX) {
        error("[gfx] The driver '%s' holds %u devices already.", short_name, R_DRIVER_DEVICES_MAX);
        return false;
    }
    // Only the address is kept, so the device must outlive its use through the table.
    m_devices[m_device_count++] = &device;
    device.driver = this;
    return true;
}

}  // namespace morva
