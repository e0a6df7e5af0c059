// test support: the game library's copy of the host interface bound to the test program, which is the host
#include "tests/game/module/game_host_binding.h"

#include "game/module/host_groups.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"
#include "platform/dl/dl.h"

void game_bind_host(void* host)
{
    morva::game_bind_host_groups(host);
    // The message history pair, which the game binds by name as its module does.
    morva::message_history_count = reinterpret_cast<decltype(morva::message_history_count)>(
        morva::host_api_lookup(host, "message_history_count"));
    morva::message_history_get =
        reinterpret_cast<decltype(morva::message_history_get)>(morva::host_api_lookup(host, "message_history_get"));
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
