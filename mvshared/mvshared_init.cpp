// shared library start-up: what the host calls once to make the library usable
#include "mvshared/mvshared_init.h"

#include "host_api/host_api_binder.h"
#include "mvshared/resource/resource_tie.h"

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
}

void mvshared_shutdown()
{
    resource_tie_uninstall();
}

}  // namespace morva
