// the game tests' host: game_core and the shared library bound to the real host inside the test program
#include "tests/game/game_test_host.h"

#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"

using namespace morva;

void game_test_bind()
{
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    matrix_kernels_set_generic();
    void* host = dl_lib_t::get_main_handle();
    mvshared_init(host);
    host_api_bind_mm(host);
    host_api_bind_cmd(host);
    host_api_bind_gfx(host);
    host_api_bind_sys(host);
    host_api_bind_process(host);
}
