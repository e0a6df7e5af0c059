// OpenGL driver: the module object the host loads, and the guard process that owns the loaders and the driver
#include <new>

#include "drivers/ogldrv/ogl_driver.h"
#include "drivers/ogldrv/ogl_guard.h"
#include "drivers/ogldrv/ogl_units.h"
#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvshared/process/dlguard_proc.h"
#include "mvshared/resource/resource_loader.h"

namespace morva {

namespace {

resource_loader_t vgl_loader(".vgl", &vgl_u::unit_descriptor);
resource_loader_t fgl_loader(".fgl", &ffix_u::unit_descriptor);
resource_loader_t vp_loader(".vp", &vp_u::unit_descriptor);
resource_loader_t fp_loader(".fp", &fp_u::unit_descriptor);
resource_loader_t nvrc_loader(".nvrc", &nvrc_u::unit_descriptor);
resource_loader_t atifs_loader(".atifs", &atifs_u::unit_descriptor);
resource_loader_t nvfp_loader(".nvfp", &nvfp_u::unit_descriptor);
resource_loader_t glsl_loader(".glsl", &glsl_u::unit_descriptor);
resource_loader_t cg_loader(".cg", &cg_u::unit_descriptor);

// The host asks the last registered loader first, so ".cg" is consulted first.
resource_loader_t* const registration_order[] = {&vgl_loader, &fgl_loader, &vp_loader, &fp_loader, &nvrc_loader,
                                                 &atifs_loader, &nvfp_loader, &glsl_loader, &cg_loader};
resource_loader_t* const withdrawal_order[] = {&vgl_loader, &fgl_loader, &nvrc_loader, &vp_loader, &fp_loader,
                                               &atifs_loader, &nvfp_loader, &cg_loader, &glsl_loader};
const unit_descriptor_t* const freeing_order[] = {
    &vgl_u::unit_descriptor, &ffix_u::unit_descriptor, &vp_u::unit_descriptor, &nvrc_u::unit_descriptor,
    &fp_u::unit_descriptor, &atifs_u::unit_descriptor, &nvfp_u::unit_descriptor, &glsl_u::unit_descriptor,
    &cg_u::unit_descriptor, &glsl_program_u::unit_descriptor};

ogldrv_driver_t* driver = nullptr;

// Registers the loaders and the driver while it lives. Told to end, it frees the shader
// resources nothing uses, then withdraws the loaders; it is destroyed only once no device
// and no shader on the hardware holds it.
class ogldrv_dlguard_proc_t : public dlguard_proc_t {
public:
    explicit ogldrv_dlguard_proc_t(void* module) : dlguard_proc_t(module)
    {
        ogldrv_set_guard(this);
        process_mm_lock();
        for (resource_loader_t* loader : registration_order)
            mm_register_loader(loader);
        driver = new (std::nothrow) ogldrv_driver_t(plat::gl_system_native());
        if (driver)
            gfx_driver_register(driver);
    }

    ~ogldrv_dlguard_proc_t() override
    {
        if (driver) {
            // The host's driver table must not keep a driver that is gone.
            if (gfx_driver_unregister)
                gfx_driver_unregister(driver);
            delete driver;
            driver = nullptr;
        }
        process_mm_unlock();
        if (ogldrv_guard() == this)
            ogldrv_set_guard(nullptr);
    }

    void system() override
    {
        if (state == VPROCESS_TERMINATING) {
            for (const unit_descriptor_t* type : freeing_order) {
                _mm_hw_free_unreferenced(-1, type);
                _mm_mem_free_unreferenced(-1, type);
                _mm_remove_unreferenced(-1, type);
            }
        } else if (state == VPROCESS_FINISHED) {
            for (resource_loader_t* loader : withdrawal_order)
                mm_unregister_loader(loader);
        }
        dlguard_proc_t::system();
    }
};

class ogldrv_dl_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_mm(host);
        host_api_bind_gfx(host);
        host_api_bind_sys(host);
        host_api_bind_hw(host);
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        host_api_bind_oswindow(host);
        // The guard process tells the host through this group when the library may go.
        host_api_bind_dll(host);
        return true;
    }

    bool dl_register(void*, void* module) override
    {
        ogldrv_dlguard_proc_t* guard = new (std::nothrow) ogldrv_dlguard_proc_t(module);
        if (guard)
            process_add(guard, nullptr);
        return true;
    }
};

}  // namespace

}  // namespace morva

extern "C" __attribute__((visibility("default"))) morva::dl_ops_t* ogldrv_get_dl_ops()
{
    static morva::ogldrv_dl_ops_t ops;
    return &ops;
}
