// sndcommon start-up: binding the host's interface into the sound driver base library
#include "drivers/sndcommon/snd_common.h"

#include "host_api/host_api_binder.h"

namespace morva {

void snd_common_init(void* host)
{
    host_api_bind_mm(host);
    host_api_bind_sys(host);
    host_api_bind_cmd(host);
    host_api_bind_process(host);
    host_api_bind_snd(host);
}

void snd_common_shutdown() {}

}  // namespace morva
