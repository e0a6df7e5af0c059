// inpcommon start-up: binding the host's interface into the input device base library
#include "drivers/inpcommon/inp_common.h"

#include "host_api/host_api_binder.h"

namespace morva {

void inp_common_init(void* host)
{
    host_api_bind_mm(host);
    host_api_bind_sys(host);
    host_api_bind_cmd(host);
    host_api_bind_process(host);
    host_api_bind_inp(host);
}

void inp_common_shutdown() {}

}  // namespace morva
