// test plug-in of the game's host runs: plays the "<frame> <command>" lines of the file named by the cvar t_script
#include <cstdio>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/image/png_writer.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "tests/morvane/testmod_panel.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace {

// "t_shot <native path>": the next frame the game shows is saved there as a PNG file,
// taken by the host's screen capture between drawing and showing the frame.
char shot_path[256];

void save_shot(hbmp_t const* image)
{
    auto_ptr_t<file_t> file(fs_create(string(shot_path), FS_REALM_SYSTEM));
    if (!file || !png_simple_save(file.get(), image)) {
        error("t_shot: cannot write '%s'", shot_path);
        return;
    }
    message("screenshot %ux%u saved", unsigned(image->width), unsigned(image->height));
}

int32_t cmd_shot(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2 || !gfx_screen_capture) {
        error("t_shot: no path or no screen capture");
        return CMD_FAILED;
    }
    snprintf(shot_path, sizeof shot_path, "%s", param.args[1].c_str());
    gfx_screen_capture(save_shot);
    return CMD_DONE;
}

cmd_t shot_command("t_shot", cmd_shot);

// "t_panel <window> <text>": a panel with the marked-up text over the window, its class
// registered with the game's unit system on first use.
unit_bank_t* panel_bank = nullptr;

int32_t cmd_panel(const cmd_fn_param_t& param)
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("t_panel: no default unit system");
        return CMD_FAILED;
    }
    if (!panel_bank) {
        panel_bank = &system->get_bank();
        panel_bank->register_class(testmod_panel_u::unit_descriptor);
    }
    return testmod_panel_command(param);
}

cmd_t panel_command("t_panel", cmd_panel);

// The test commands the scripts use, registered to run at once. A later run that needs
// one adds its record here.
cmd_t* const test_commands[] = {&shot_command, &panel_command, nullptr};

class game_script_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_gfx(host);
        host_api_bind_process(host);
        host_api_bind_sys(host);
        return true;
    }

    // Loaded with "-load", the plug-in is never executed: its process starts here.
    bool dl_register(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            _cmd_register_command(*command, CMD_IMMEDIATE);
        // The script file is a native path, so that a run's script can lie outside every
        // mounted folder.
        return testmod::start_frame_script("game_script", FS_REALM_SYSTEM);
    }

    bool dl_unregister(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            cmd_unregister_command(*command);
        // The panel class leaves a bank that outlives this library.
        if (panel_bank && unit_system_t::get_default() && &unit_system_t::get_default()->get_bank() == panel_bank)
            panel_bank->unregister_class(testmod_panel_u::unit_descriptor);
        panel_bank = nullptr;
        return true;
    }
};

game_script_ops_t game_script_ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* game_script_get_dl_ops()
{
    return &game_script_ops;
}
