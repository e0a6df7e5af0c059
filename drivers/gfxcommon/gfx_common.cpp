// gfxcommon start-up: binding the host's interface into the render driver base library
#include "drivers/gfxcommon/gfx_common.h"

#include "host_api/host_api_binder.h"

namespace morva {

void gfx_common_init(void* host)
{
    host_api_bind_mm(host);
    host_api_bind_sys(host);
    host_api_bind_cmd(host);
    host_api_bind_process(host);
    host_api_bind_gfx(host);
}

void gfx_common_shutdown() {}

}  // namespace morva
