// program start-up and shutdown: the order in which the host brings the engine up and takes it down
#include <cstdlib>
#include <cstring>

#include "drivers/gfxcommon/gfx_common.h"
#include "drivers/inpcommon/inp_common.h"
#include "drivers/sndcommon/snd_common.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "morvane/mm_process.h"
#include "morvane/snd_host.h"
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/cpu/cpu_info.h"
#include "mvcore/crash/crash_dumper.h"
#include "mvcore/messages.h"
#include "mvcore/mvcore_init.h"
#include "mvshared/mvshared_init.h"
#include "platform/sys/sys.h"

namespace morva {

namespace {

constexpr unsigned WORKING_FOLDER_SIZE = 256;
// The exit code of a run without a successful "-exec".
constexpr int EXIT_NO_EXEC = 1;

// "-log": none, FILE, or FILE LIMIT (a C integer literal).
void open_log()
{
    if (cdl_param("-log", 1) == ~0u) {
        host_log_open("", 0);
        return;
    }
    unsigned count = cdl_argc();
    const char* path = count >= 2 ? cdl_argv(1) : "morvane.log";
    uint32_t limit = count >= 3 ? static_cast<uint32_t>(strtoul(cdl_argv(2), nullptr, 0)) : 0;
    host_log_open(path, limit);
}

// "-load": every library in order; one that fails is skipped.
void load_libraries()
{
    if (cdl_param("-load", 1) == ~0u)
        return;
    // Registration may search the command line again: copy the names first.
    unsigned count = cdl_argc();
    const char* names[128];
    for (unsigned i = 1; i < count && i <= 128; ++i)
        names[i - 1] = cdl_argv(i);
    for (unsigned i = 1; i < count && i <= 128; ++i)
        dll_register(string(names[i - 1]));
}

// "-exec": exactly one library, registered and executed with code 0.
bool exec_library()
{
    if (cdl_param("-exec", 1) == ~0u)
        return false;
    if (cdl_argc() != 2) {
        error("can exec only one DLL!");
        return false;
    }
    return dll_register_and_execute(string(cdl_argv(1)), 0, nullptr) != nullptr;
}

}  // namespace

int host_main(int argc, const char* const* argv)
{
    // Preparation: nothing can be logged yet.
    char working_folder[WORKING_FOLDER_SIZE];
    bool have_working_folder = plat::sys_working_dir(working_folder, sizeof(working_folder));
    dumper_init();
    dumper_set_file_name("morvane.crash");
    cdl_init(argc, argv);
    char program_folder[WORKING_FOLDER_SIZE];
    if (plat::sys_program_dir(program_folder, sizeof(program_folder)))
        plat::sys_change_dir(program_folder);
    // From here on every module's memory comes from the host's system allocator.
    mvcore_init(mem_sys_alloc, mem_sys_alloc, mem_sys_free, mem_sys_free, cdl_param("-nocpu", 1) == ~0u);

    // Engine start-up.
    open_log();
    sys_init();
    host_apply_env("-env");
    void* host = dll_handle(nullptr);
    mvshared_init(host);
    gfx_common_init(host);
    snd_common_init(host);
    inp_common_init(host);
    cpu_display_info();
    sys_startup();
    cmd_register_builtins();
    host_apply_env("-lenv");
    mm_process_create();
    mvshared_startup();
    inp_setup();
    gfx_startup();
    snd_setup();
    load_libraries();
    bool executed = exec_library();
    if (!executed)
        process_terminate_all();

    host_run_loop();

    // Shutdown: sound teardown, then graphics teardown.
    snd_teardown();
    gfx_teardown();
    sys_shutdown();
    snd_common_shutdown();
    mvshared_shutdown();
    inp_teardown();
    message("[sys] process shutdown");
    cmd_unregister_builtins();
    cvar_delete_shadows();
    host_log_close();
    mvcore_shutdown();
    if (have_working_folder)
        plat::sys_change_dir(working_folder);
    dumper_shutdown();
    return executed ? 0 : EXIT_NO_EXEC;
}

}  // namespace morva
