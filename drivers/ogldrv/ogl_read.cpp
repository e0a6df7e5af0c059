// OpenGL driver: loading an OpenGL library by name and resolving the core of a device's entry-point table
#include "drivers/ogldrv/ogl_device.h"

namespace morva {

namespace {

void* lookup(void* context, const char* name)
{
    ogldrv_device_base_t* device = static_cast<ogldrv_device_base_t*>(context);
    return device->system().library_symbol(device->library, name);
}

}  // namespace

}  // namespace morva

// Each device keeps the library its table came from and frees it when it goes, so that a
// second device's library never replaces the first one's while that is in use.
extern "C" __attribute__((visibility("default"))) bool ogldrv_read(morva::ogldrv_device_base_t* device,
                                                                   const char* library_name)
{
    if (!device)
        return false;
    void* library = device->system().library_load(library_name);
    if (!library)
        return false;
    if (device->library)
        device->system().library_free(device->library);
    device->library = library;
    morva::ogl_entry_fill_core(device->gl, morva::lookup, device);
    return true;
}
