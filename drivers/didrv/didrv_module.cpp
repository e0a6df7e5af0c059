// input driver plug-in: the module object, its guard process and the device it registers
#include <new>

#include "drivers/didrv/didrv_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvshared/process/dlguard_proc.h"

using namespace morva;

namespace {

// The guard removes and destroys the device when the module ends.
class didrv_dlguard_proc_t : public dlguard_proc_t {
public:
    explicit didrv_dlguard_proc_t(void* module) : dlguard_proc_t(module) {}
    // The device is taken out of the host's list before it is deleted, so the list does not keep a
    // pointer to freed memory. A guard whose device was never made has nothing to undo.
    ~didrv_dlguard_proc_t() override
    {
        if (device) {
            hw_device_remove(device);
            delete device;
        }
    }
    didrv_device_t* device = nullptr;
};

class didrv_dl_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_inp(host);
        host_api_bind_hw(host);
        host_api_bind_sys(host);
        host_api_bind_process(host);
        host_api_bind_mm(host);
        host_api_bind_oswindow(host);
        return true;
    }

    bool dl_register(void*, void* module) override
    {
        // The guard comes first because the device's constructor takes it and because the guard is
        // what later deletes the device.
        didrv_dlguard_proc_t* guard = new (std::nothrow) didrv_dlguard_proc_t(module);
        if (!guard || !process_add(guard, nullptr)) {
            // The guard has no device yet, so deleting it only undoes the guard itself; deleting a
            // null pointer does nothing.
            delete guard;
            error("[inp] cannot create the input driver's guard process");
            return false;
        }
        guard->device = new (std::nothrow) didrv_device_t(module, guard);
        if (!guard->device) {
            error("[inp] cannot create the input driver's device");
            return false;
        }
        hw_device_insert(guard->device);
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* didrv_get_dl_ops()
{
    // The object is built on the first call and lives as long as the library, so callers get the
    // same pointer each time and must not delete it.
    static didrv_dl_ops_t ops;
    return &ops;
}
