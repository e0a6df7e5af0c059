// test support: the game library's copy of the host interface bound to the test program, which is the host
#include "tests/game/game_host_binding.h"

#include "host_api/host_api_binder.h"

void game_bind_host(void* host)
{
    using namespace morva;
    host_api_bind_cmd(host);
    host_api_bind_dll(host);
    host_api_bind_hw(host);
    host_api_bind_inp(host);
    host_api_bind_mm(host);
    host_api_bind_oswindow(host);
    host_api_bind_gfx(host);
    host_api_bind_snd(host);
    host_api_bind_sys(host);
    host_api_bind_process(host);
}
