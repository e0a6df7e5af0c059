// fuzzing host for the game's readers: the fuzzing host with the sample data, the game library registered as the host does it, and one world
#include "fuzz/game_fuzz_host.h"

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "game/control/game_ctrl.h"
#include "game/management/base_ctrl.h"
#include "game/module/game_dl_ops.h"
#include "host_api/host_api_exports.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/substance/substance_db.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/mvshared_init.h"

using namespace morva;

namespace {

bool g_started = false;
owner_ptr_t<base_ctrl_u>* g_world = nullptr;

// At exit, before the host goes down: the world and the substances are let go.
void drop_world()
{
    game_fuzz_drop_world();
}

void release_substances()
{
    substance_db_release();
}

// Once every process has ended: the game library is let go as the host does it.
void unregister_game()
{
    game_dl_ops().dl_unregister(dll_handle(nullptr), nullptr);
}

}  // namespace

void game_fuzz_start()
{
    if (g_started)
        return;
    g_started = true;
    fuzz_host_start();
    fuzz_host_mount_samples();
    mvshared_startup();
    void* host = dll_handle(nullptr);
    if (!game_dl_ops().dl_symbols(host, nullptr) || !game_dl_ops().dl_register(host, nullptr)) {
        fprintf(stderr, "the game library could not be registered\n");
        abort();
    }
    // Materials name their substance from the game's substance file, as in the game.
    set_substance_file(string("/material/material.db"));
    substance_db_request();
    fuzz_host_at_stop(unregister_game);
    fuzz_host_stop_at_exit();
    // Handlers run last first: the substances go before the host.
    atexit(release_substances);
}

base_ctrl_u& game_fuzz_world()
{
    game_fuzz_start();
    if (!g_world) {
        g_world = new owner_ptr_t<base_ctrl_u>;
        unit_system_t* system = unit_system_t::get_default();
        if (!system || !g_world->set(system->create_unit(base_ctrl_u::unit_descriptor)) || !*g_world) {
            fprintf(stderr, "no world could be made\n");
            abort();
        }
        // The segment pool of a game's world, so that items build their segments.
        (*g_world)->segment_pool.request_capacity(GAME_SEGMENT_POOL);
        (*g_world)->setup_physics_world();
        (*g_world)->load_resource_server(true);
        atexit(drop_world);
    }
    return *g_world->get();
}

void game_fuzz_drop_world()
{
    if (!g_world)
        return;
    g_world->clear();
    delete g_world;
    g_world = nullptr;
    unit_system_t::clean_garbage();
}

std::string game_fuzz_read(const char* path)
{
    auto_ptr_t<file_t> file = fs_open(string(path), FS_REALM_UFS);
    const uint64_t size = file ? file->size() : 0;
    std::string bytes(size, '\0');
    if (!file || size > 0xFFFFFFFFu || (size && !file->block_read(bytes.data(), uint32_t(size), 0)))
        return std::string();
    return bytes;
}
