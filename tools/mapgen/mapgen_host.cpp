// mapgen's host: the engine host started inside the tool, without window, render device or sound, with the game registered
#include "tools/mapgen/mapgen_host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/module/game_dl_ops.h"
#include "game/module/game_guard.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/mvshared_init.h"

namespace morva::mapgen {

namespace {

// Enough for the world definitions a map's items refer to.
constexpr size_t POOL_SIZE = 64u << 20;
// Frames the host gets to end its processes.
constexpr unsigned STOP_FRAMES = 200;
// The top mount's priority; each further folder one lower.
constexpr int FIRST_PRIORITY = 100;

// The host's errors and warnings on the standard error, the errors counted; its other
// messages are dropped.
struct report_t : message_handler_t {
    void process_message(const string& text, message_t::type_t type) override
    {
        if (type == message_t::ERROR)
            ++errors;
        if (type == message_t::ERROR || type == message_t::WARNING)
            fprintf(stderr, "mapgen: %s\n", text.c_str());
    }
    unsigned errors = 0;
};

struct host_t {
    std::unique_ptr<report_t> report;
    std::vector<std::unique_ptr<dir_device_t>> folders;
    bool game_registered = false;
    bool substances_held = false;
};

host_t* running = nullptr;

}  // namespace

bool host_start(const std::vector<std::string>& data_folders)
{
    if (running)
        return false;
    running = new host_t;
    running->report = std::make_unique<report_t>();
    matrix_kernels_set_generic();
    fs_init_roots();
    int priority = FIRST_PRIORITY;
    for (const std::string& folder : data_folders) {
        auto device = std::make_unique<dir_device_t>(string(folder.c_str()), true);
        if (!ufs_mount_device(device.get(), string::EMPTY, priority--)) {
            fprintf(stderr, "mapgen: %s: cannot be mounted\n", folder.c_str());
            host_stop();
            return false;
        }
        running->folders.push_back(std::move(device));
    }
    void* host = dll_handle(nullptr);
    mvshared_init(host);
    sys_startup();
    cmd_register_builtins();
    mm_pool_memory_t memory;
    memory.memory = malloc(POOL_SIZE);
    memory.size = POOL_SIZE;
    memory.from_heap = true;
    if (!memory.memory || !process_add(new mm_proc_t(memory), nullptr)) {
        fprintf(stderr, "mapgen: the host's memory manager could not be started\n");
        host_stop();
        return false;
    }
    mvshared_startup();
    if (!game_dl_ops().dl_symbols(host, nullptr) || !game_dl_ops().dl_register(host, nullptr)) {
        fprintf(stderr, "mapgen: the game library could not be registered\n");
        host_stop();
        return false;
    }
    running->game_registered = true;
    // Materials name their substance from the game's substance file, as in the game.
    set_substance_file(string("/material/material.db"));
    substance_db_request();
    running->substances_held = true;
    return true;
}

unsigned host_errors()
{
    return running && running->report ? running->report->errors : 0;
}

void host_stop()
{
    if (!running)
        return;
    if (running->substances_held)
        substance_db_release();
    process_terminate_all();
    for (unsigned frame = 0; frame < STOP_FRAMES && host_frame() > 0; ++frame) {
    }
    if (running->game_registered)
        game_dl_ops().dl_unregister(dll_handle(nullptr), nullptr);
    cmd_unregister_builtins();
    sys_shutdown();
    cvar_delete_shadows();
    mvshared_shutdown();
    for (auto& device : running->folders)
        ufs_unmount_device(device.get());
    running->folders.clear();
    fs_shutdown_roots();
    delete running;
    running = nullptr;
}

}  // namespace morva::mapgen
