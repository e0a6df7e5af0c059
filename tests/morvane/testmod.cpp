// test plug-in: mounts its fixture folder, registers "quit", the window and interface commands, runs a frame script named by t_script
#include <cstdlib>
#include <initializer_list>

#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "host_api/oswindow.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/process/vprocess.h"
#include "platform/keys/keys.h"
#include "platform/window/window_inject_native.h"
#include "tests/morvane/testmod_script.h"
#include "tests/morvane/testmod_ui.h"

using namespace morva;

namespace {

// "t_window [width height]": the window manager and a main window of that size (320 x 240),
// shown and activated.
int32_t cmd_window(const cmd_fn_param_t& param)
{
    int32_t width = param.args.count() >= 3 ? atoi(param.args[1].c_str()) : 320;
    int32_t height = param.args.count() >= 3 ? atoi(param.args[2].c_str()) : 240;
    if (!oswindow_init(string("testmod"), "testmod", 0)) {
        error("no window manager");
        return CMD_FAILED;
    }
    oswindow_t* window = oswindow_create(OSWINDOW_MAIN, string(""), 0, width, height, false);
    if (!window) {
        error("no main window");
        return CMD_FAILED;
    }
    oswindow_activate_main_window();
    message("main window %dx%d", window->width, window->height);
    return CMD_DONE;
}

// "t_close": the main window is asked to close, as its close box would.
int32_t cmd_close(const cmd_fn_param_t&)
{
    oswindow_t* window = oswindow_get_window(OSWINDOW_MAIN);
    if (!window || !plat::window_inject_close_native(window->native)) {
        error("cannot ask the main window to close");
        return CMD_FAILED;
    }
    return CMD_DONE;
}

// "t_input": the input process and device selection, as the game starts them.
int32_t cmd_input(const cmd_fn_param_t&)
{
    static const inp_impulse_name_t impulses[] = {{0, "steer"}, {0, nullptr}};
    inp_init_devices();
    inp_init_input(impulses);
    return CMD_DONE;
}

// "t_focus": the main window gets the input focus; "t_key CODE": the key of the set-1
// key code is pressed in the main window.
int32_t cmd_focus(const cmd_fn_param_t&)
{
    oswindow_t* window = oswindow_get_window(OSWINDOW_MAIN);
    if (!window || !plat::window_inject_focus_native(window->native))
        return CMD_FAILED;
    // Focus changes of other windows on a shared display must not switch input off again.
    oswindow_process_message_queue();
    oswindow_hold_reactions(true);
    if (!inp_is_active())
        inp_set_active(true);
    return CMD_DONE;
}

int32_t cmd_key(const cmd_fn_param_t& param)
{
    oswindow_t* window = oswindow_get_window(OSWINDOW_MAIN);
    if (!window || param.args.count() < 2)
        return CMD_FAILED;
    uint8_t key = static_cast<uint8_t>(strtoul(param.args[1].c_str(), nullptr, 0));
    return plat::window_inject_key_native(window->native, plat::keys_to_native(key), true) ? CMD_DONE : CMD_FAILED;
}

// "t_trigger NAME": logs whether the trigger is down.
int32_t cmd_trigger(const cmd_fn_param_t& param)
{
    inp_trigger_t* trigger = param.args.count() >= 2 ? _inp_get_trigger_name(param.args[1].c_str()) : nullptr;
    if (!trigger)
        return CMD_FAILED;
    message("trigger %s %s", trigger->name, trigger->down ? "down" : "up");
    return CMD_DONE;
}

// "quit": every process is told to terminate.
int32_t cmd_quit(const cmd_fn_param_t&)
{
    process_terminate_all();
    return CMD_DONE;
}

cmd_t quit_command("quit", cmd_quit);
cmd_t window_command("t_window", cmd_window);
cmd_t close_command("t_close", cmd_close);
cmd_t input_command("t_input", cmd_input);
cmd_t focus_command("t_focus", cmd_focus);
cmd_t key_command("t_key", cmd_key);
cmd_t trigger_command("t_trigger", cmd_trigger);
// The fixtures folder, named by the environment the test program passes on to the host.
dir_device_t* fixtures = nullptr;

class testmod_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        host_api_bind_sys(host);
        host_api_bind_oswindow(host);
        host_api_bind_inp(host);
        host_api_bind_gfx(host);
        host_api_bind_mm(host);
        return true;
    }

    bool dl_register(void*, void*) override
    {
        const char* folder = getenv("TESTMOD_FIXTURES");
        if (!folder || !*folder) {
            error("[testmod] TESTMOD_FIXTURES does not name the fixtures folder");
            return false;
        }
        fixtures = new dir_device_t(string(folder), true);
        if (!ufs_mount_device(fixtures, "", 100)) {
            delete fixtures;
            fixtures = nullptr;
            return false;
        }
        _cmd_register_command(&quit_command, CMD_IMMEDIATE);
        _cmd_register_command(&window_command, CMD_IMMEDIATE);
        _cmd_register_command(&close_command, CMD_IMMEDIATE);
        for (cmd_t* command : {&input_command, &focus_command, &key_command, &trigger_command})
            _cmd_register_command(command, CMD_IMMEDIATE);
        testmod::ui_register();
        return true;
    }

    bool dl_unregister(void*, void*) override
    {
        cmd_unregister_command(&quit_command);
        cmd_unregister_command(&window_command);
        cmd_unregister_command(&close_command);
        for (cmd_t* command : {&input_command, &focus_command, &key_command, &trigger_command})
            cmd_unregister_command(command);
        testmod::ui_unregister();
        if (oswindow_get_window(OSWINDOW_DEFAULT))
            oswindow_shutdown();
        ufs_unmount_device(fixtures);
        delete fixtures;
        fixtures = nullptr;
        return true;
    }

    bool dl_execute(void*, void*, unsigned code, void*) override
    {
        if (code != 0)
            return false;
        return testmod::start_frame_script("testmod", FS_REALM_UFS);
    }
};

testmod_ops_t testmod_ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* testmod_get_dl_ops()
{
    return &testmod_ops;
}
