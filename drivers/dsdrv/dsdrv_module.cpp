// the sound driver module: its entry point, cvars, guard process and the device it inserts
#include <new>

#include "drivers/dsdrv/dsdrv_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/process/dlguard_proc.h"

namespace morva {

namespace {

// Connects the driver to the host: the exported function hands out an operations object that binds
// the host's interface, then registers the module. Registration starts the guard process,
// registers the cvars and inserts the device. Unregistration only takes the cvars out; the device
// goes when the guard finishes. The same cvar list serves both directions, the bindery's mode
// telling them apart.
void bind_cvars(bindery_t& bindery)
{
    bindery.update_cvar(dsdrv_reverse_stereo);
    bindery.update_cvar(dsdrv_mix_rate);
    bindery.update_cvar(dsdrv_mix_depth);
    bindery.update_cvar(dsdrv_mix_channels);
}

// The module's guard: at its end the device leaves the host's table and is destroyed.
class dsdrv_dlguard_proc_t : public dlguard_proc_t {
public:
    explicit dsdrv_dlguard_proc_t(void* module) : dlguard_proc_t(module) {}

    void system() override
    {
        // The device leaves the host's table before it is deleted, so the table does not keep a
        // dangling pointer, and the cleared pointer stops a second call from repeating this. The
        // guard is still alive here, as the device's destructor may unlock it.
        if (state == VPROCESS_FINISHED && device) {
            hw_device_remove(device);
            delete device;
            device = nullptr;
        }
        dlguard_proc_t::system();
    }

    dsdrv_device_t* device = nullptr;
};

class dsdrv_dl_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_mm(host);
        host_api_bind_sys(host);
        host_api_bind_hw(host);
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        host_api_bind_snd(host);
        host_api_bind_oswindow(host);
        return true;
    }

    bool dl_register(void*, void* module) override
    {
        dsdrv_dlguard_proc_t* guard = new (std::nothrow) dsdrv_dlguard_proc_t(module);
        // When process_add fails the guard still belongs to this method; when the allocation
        // failed, deleting null does nothing.
        if (!guard || !process_add(guard, nullptr)) {
            delete guard;
            error("[dsdrv] cannot start the guard process");
            return false;
        }
        bindery_t bindery(BINDERY_REGISTER);
        bind_cvars(bindery);
        guard->device = new (std::nothrow) dsdrv_device_t(guard);
        if (guard->device)
            hw_device_insert(guard->device);
        return true;
    }

    bool dl_unregister(void*, void*) override
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        bind_cvars(bindery);
        return true;
    }
};

}  // namespace

}  // namespace morva

extern "C" __attribute__((visibility("default"))) morva::dl_ops_t* dsdrv_get_dl_ops()
{
    // One static object serves every call, so the caller must not delete it.
    static morva::dsdrv_dl_ops_t ops;
    return &ops;
}
