// game host binding: every group of the host's interface the game calls, bound from the host's handle
#include "game/module/host_groups.h"

#include "host_api/host_api_binder.h"

namespace morva {

void game_bind_host_groups(void* host)
{
    host_api_bind_cmd(host);
    host_api_bind_dll(host);
    host_api_bind_hw(host);
    host_api_bind_inp(host);
    host_api_bind_mm(host);
    host_api_bind_net(host);
    host_api_bind_oswindow(host);
    host_api_bind_gfx(host);
    host_api_bind_snd(host);
    host_api_bind_sys(host);
    host_api_bind_process(host);
}

}  // namespace morva
