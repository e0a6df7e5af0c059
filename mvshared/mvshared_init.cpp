// shared library start-up: what the host calls once to make the library usable
#include "mvshared/mvshared_init.h"

#include "host_api/host_api_binder.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/mvshared_guard.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "mvshared/resource/resource_tie.h"
#include "mvshared/entity/entity_reg.h"

namespace morva {

void mvshared_init(void* host)
{
    host_api_bind_mm(host);
    host_api_bind_net(host);
    host_api_bind_sys(host);
    host_api_bind_gfx(host);
    host_api_bind_snd(host);
    host_api_bind_cmd(host);
    host_api_bind_inp(host);
    host_api_bind_oswindow(host);
    host_api_bind_dll(host);
    host_api_bind_process(host);
    // From here on resource-tie attributes of every module refer to host items.
    resource_tie_install();
    gfx_clear_stack();
    gfx_view_reset();
    gfx_camera_reset();
}

void mvshared_startup()
{
    entity_reg_init();
    mvshared_guard_start();
    bindery_t bindery(BINDERY_REGISTER);
    entity_bind_cvars(bindery);
}

void mvshared_shutdown()
{
    bindery_t bindery(BINDERY_UNREGISTER);
    entity_bind_cvars(bindery);
    entity_reg_shutdown();
    resource_tie_uninstall();
}

void mvshared_dl_lock()
{
    if (mvshared_guard_proc_t* guard = mvshared_guard_proc_t::get())
        guard->lock();
}

void mvshared_dl_unlock()
{
    if (mvshared_guard_proc_t* guard = mvshared_guard_proc_t::get())
        guard->unlock();
}

}  // namespace morva
