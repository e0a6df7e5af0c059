// OpenGL driver: the driver object and the enumeration of its two devices
#include "drivers/ogldrv/ogl_driver.h"

#include <new>

#include "drivers/ogldrv/ogl_device.h"

namespace morva {

// Keeps the window system it is given and passes it to the two devices that enumeration creates. A
// device stays alive only if its allocation, detection and registration all succeed, and the
// destructor deletes those that registered.
ogldrv_driver_t::ogldrv_driver_t(plat::gl_system_t& system) : m_system(system)
{
    short_name = "ogldrv";
}

ogldrv_driver_t::~ogldrv_driver_t()
{
    for (unsigned i = 0; i < device_count(); ++i)
        delete device_get(i);
}

void ogldrv_driver_t::enumerate_devices()
{
    ogldrv_device_t* device = new (std::nothrow) ogldrv_device_t(m_system);
    bool registered = device && device->detect() && device_register(*device);
    ogldrv_3dfx_device_t* device_3dfx = new (std::nothrow) ogldrv_3dfx_device_t(m_system);
    if (!(device_3dfx && device_3dfx->detect() && device_register(*device_3dfx)))
        delete device_3dfx;
    // A failed allocation also ends up here, and deleting null does nothing.
    if (!registered)
        delete device;
}

}  // namespace morva
