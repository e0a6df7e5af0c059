// test support: the game library's copy of the host interface bound to the test program, which is the host
#include "tests/game/game_host_binding.h"

#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"
#include "platform/dl/dl.h"

void game_bind_host(void* host)
{
    using namespace morva;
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

void game_test_bind()
{
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    morva::matrix_kernels_set_generic();
    void* host = plat::dl_program();
    morva::mvshared_init(host);
    game_bind_host(host);
}
