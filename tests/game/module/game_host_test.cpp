// game test host: start and end of the host around the game library, and the test folder's files
#include "tests/game/module/game_host_test.h"

#include <filesystem>
#include <fstream>

#include "game/module/game_dl_ops.h"
#include "game/module/game_guard.h"
#include "game/module/game_localisation.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvshared/mvshared_init.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;

// The base host comes up first, then the shared library, then the game library's own host
// pointers, which register_game and the tests rely on.
void game_host_test_t::SetUp()
{
    gfx_host_test_t::SetUp();
    mvshared_startup();
    // The game library's code in this program calls the host through its own pointers.
    game_bind_host(dll_handle(nullptr));
    // A test may leave its own callback set, so each one starts from the default source.
    set_font_size_source(FONT_SIZE_DEFAULT, nullptr);
}

void game_host_test_t::TearDown()
{
    // Runs while the host can still run frames, which the guard needs to end.
    if (m_game_registered)
        unregister_game();
    process_terminate_all();
    run_until_empty();
    release_localisation();
    mvshared_shutdown();
    gfx_host_test_t::TearDown();
}

void game_host_test_t::register_game()
{
    void* host = dll_handle(nullptr);
    ASSERT_TRUE(game_dl_ops().dl_symbols(host, nullptr));
    ASSERT_TRUE(game_dl_ops().dl_register(host, nullptr));
    // Reached only when both calls succeed, since a failed ASSERT leaves the function; TearDown
    // then skips the unregistration.
    m_game_registered = true;
}

void game_host_test_t::unregister_game()
{
    process_terminate_all();
    // The limit turns a guard that never ends into a failed check instead of an endless loop.
    for (int frame = 0; frame < 100 && game_guard_proc_t::get(); ++frame)
        host_frame();
    EXPECT_EQ(game_guard_proc_t::get(), nullptr);
    EXPECT_TRUE(game_dl_ops().dl_unregister(dll_handle(nullptr), nullptr));
    // Keeps TearDown from unregistering twice and lets a test register again.
    m_game_registered = false;
}

void game_host_test_t::put_file(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = m_folder + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps model bytes and line ends exactly as given.
    std::ofstream(path, std::ios::binary) << text;
}

bool game_host_test_t::exists(const std::string& native_path) const
{
    return std::filesystem::exists(native_path);
}
