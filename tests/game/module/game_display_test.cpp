// game display test host: the services set up and torn down around the game, its start and its home folder's files
#include "tests/game/module/game_display_test.h"

#include <cstdlib>

#include "drivers/inpcommon/inp_common.h"
#include "drivers/sndcommon/snd_common.h"
#include "game/game_proc.h"
#include "game/module/game_dl_ops.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/inp_host.h"
#include "morvane/snd_host.h"
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "tests/sample_files.h"

using namespace morva;

void game_display_test_t::SetUp()
{
    game_host_test_t::SetUp();
    // The X server of the tests only: no probing for other display servers.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    // The matrix kernels the host's start chooses; the worlds' units use them.
    matrix_kernels_set_generic();
    snd_common_init(dll_handle(nullptr));
    inp_common_init(dll_handle(nullptr));
    inp_setup();
    gfx_startup();
    snd_setup();
    ASSERT_NE(dll_register(string("../run/lib/ogldrv")), nullptr) << m_messages.all();
    put_file("script/en/local.def", "def translate { game_name:\"Morva\" sys_no_graphics:\"No graphics.\" }");
    put_file("autoexec.cfg", "r_fullscreen 0\nr_mode 640x480x32x0\n");
    const char* words[] = {"morvane"};
    cdl_init(1, words);
}

void game_display_test_t::TearDown()
{
    process_terminate_all();
    run_until_empty();
    game_host_test_t::TearDown();
    snd_teardown();
    snd_common_shutdown();
    gfx_teardown();
    inp_teardown();
}

game_proc_t* game_display_test_t::start_game()
{
    register_game();
    if (!game_dl_ops().dl_execute(dll_handle(nullptr), nullptr, 0, nullptr))
        return nullptr;
    return game_proc_t::get();
}

std::string game_display_test_t::read_native(const std::string& path) const
{
    return native_file(path);
}
