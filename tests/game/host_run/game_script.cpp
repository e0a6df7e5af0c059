// test plug-in of the game's host runs: plays the "<frame> <command>" lines of the file named by the cvar t_script
#include <cstdio>
#include <cstring>
#include <new>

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
#include "tests/game/host_run/cube_face.h"
#include "tests/game/host_run/frame_times.h"
#include "tests/game/host_run/light_wait.h"
#include "tests/game/host_run/log_wait.h"
#include "tests/game/host_run/truck_drive.h"
#include "tests/game/host_run/truck_wait.h"
#include "tests/game/host_run/view_wait.h"
#include "tests/game/host_run/virtual_joystick.h"
#include "tests/morvane/testmod_panel.h"
#include "tests/morvane/testmod_script.h"
#include "tests/morvane/testmod_script_input.h"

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

// "t_await_gone <window>": the script's frames stop counting until the game's window list
// ("ui !ls", asked every AWAIT_POLL_FRAMES frames) holds no window of the name;
// "t_wait <class> <name> [handler]": until it lists a visible window of the class and name
// (and handler, for names that two windows share, as the splash and the main menu do).
// A run so waits for a state of the game however fast or slow its frames come.
constexpr unsigned AWAIT_POLL_FRAMES = 30;
constexpr unsigned AWAIT_WORD_SIZE = 64;
char awaited_window[AWAIT_WORD_SIZE];
char awaited_class[AWAIT_WORD_SIZE];
char awaited_handler[AWAIT_WORD_SIZE];
bool awaiting_visible = false;
unsigned await_frames = 0;

// Watches the listings while a wait lasts: whether a listing came since the last poll and
// whether it named the awaited window (for t_wait: visible, of the class and handler).
class listing_watch_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t) override
    {
        const char* line = text.c_str();
        if (strncmp(line, UI_PREFIX, strlen(UI_PREFIX)) != 0)
            return;
        if (strstr(line, "window list:")) {
            listing = true;
            return;
        }
        // " name class state flags handler"
        char name[AWAIT_WORD_SIZE] = {}, window_class[AWAIT_WORD_SIZE] = {}, state[8] = {}, flags[16] = {},
             handler[AWAIT_WORD_SIZE] = {};
        const int words = sscanf(line + strlen(UI_PREFIX), "%63s %63s %7s %15s %63s", name, window_class, state,
                                 flags, handler);
        if (words < 3 || strcmp(name, awaited_window) != 0)
            return;
        if (!awaiting_visible)
            named = true;
        else if (strcmp(window_class, awaited_class) == 0 && strlen(state) == 2 && state[1] == 'V' &&
                 (!awaited_handler[0] || (words == 5 && strcmp(handler, awaited_handler) == 0)))
            named = true;
    }

    static constexpr const char* UI_PREFIX = "[__ui::process]";
    bool listing = false;
    bool named = false;
};

listing_watch_t* listing_watch = nullptr;

bool await_hold();

void end_await()
{
    testmod::remove_frame_hold(await_hold);
    delete listing_watch;
    listing_watch = nullptr;
}

bool await_hold()
{
    if (!listing_watch)
        return false;
    if (++await_frames < AWAIT_POLL_FRAMES)
        return true;
    await_frames = 0;
    if (listing_watch->listing && listing_watch->named == awaiting_visible) {
        if (awaiting_visible)
            message("t_wait: window '%s' of class '%s' is visible", awaited_window, awaited_class);
        else
            message("t_await_gone: window '%s' is gone", awaited_window);
        end_await();
        return false;
    }
    listing_watch->listing = listing_watch->named = false;
    _cmd_execute(string("ui !ls"), CMD_IMMEDIATE);
    return true;
}

// Copies a word of the command into a wait's word; false when it is missing, empty or too long.
bool await_word(const cmd_fn_param_t& param, unsigned index, char* out)
{
    if (param.args.count() <= index || param.args[index].c_str()[0] == 0 ||
        strlen(param.args[index].c_str()) >= AWAIT_WORD_SIZE)
        return false;
    snprintf(out, AWAIT_WORD_SIZE, "%s", param.args[index].c_str());
    return true;
}

bool start_await(const char* command)
{
    end_await();
    listing_watch = new (std::nothrow) listing_watch_t;
    if (!listing_watch || !testmod::add_frame_hold(await_hold)) {
        error("%s: cannot hold the script", command);
        end_await();
        return false;
    }
    // The first poll comes at once.
    await_frames = AWAIT_POLL_FRAMES - 1;
    return true;
}

int32_t cmd_await_gone(const cmd_fn_param_t& param)
{
    if (!await_word(param, 1, awaited_window)) {
        error("t_await_gone: no window name or one too long");
        return CMD_FAILED;
    }
    awaiting_visible = false;
    return start_await("t_await_gone") ? CMD_DONE : CMD_FAILED;
}

cmd_t await_gone_command("t_await_gone", cmd_await_gone);

int32_t cmd_wait(const cmd_fn_param_t& param)
{
    awaited_handler[0] = 0;
    if (!await_word(param, 1, awaited_class) || !await_word(param, 2, awaited_window) ||
        (param.args.count() > 3 && !await_word(param, 3, awaited_handler))) {
        error("t_wait: usage t_wait <class> <name> [handler], words shorter than %u", AWAIT_WORD_SIZE);
        return CMD_FAILED;
    }
    awaiting_visible = true;
    return start_await("t_wait") ? CMD_DONE : CMD_FAILED;
}

cmd_t wait_command("t_wait", cmd_wait);

// "t_wait_file <native path>": the script's frames stop counting until something stands at
// the path (asked every frame), so that a test lets a run go on once it has done something
// outside the program; then "t_wait_file: '<path>' found" is logged.
char awaited_file[256];

bool file_hold()
{
    fs_stat_t stat = {};
    if (!fs_stat(string(awaited_file), &stat, FS_REALM_SYSTEM))
        return true;
    message("t_wait_file: '%s' found", awaited_file);
    testmod::remove_frame_hold(file_hold);
    return false;
}

int32_t cmd_wait_file(const cmd_fn_param_t& param)
{
    if (param.args.count() != 2 || param.args[1].is_empty() || strlen(param.args[1].c_str()) >= sizeof awaited_file) {
        error("t_wait_file: usage t_wait_file <native path>, shorter than %zu", sizeof awaited_file);
        return CMD_FAILED;
    }
    snprintf(awaited_file, sizeof awaited_file, "%s", param.args[1].c_str());
    if (!testmod::add_frame_hold(file_hold)) {
        error("t_wait_file: cannot hold the script");
        return CMD_FAILED;
    }
    return CMD_DONE;
}

cmd_t wait_file_command("t_wait_file", cmd_wait_file);

// The test commands the scripts use, registered to run at once. A later run that needs
// one adds its record here.
cmd_t* const test_commands[] = {&shot_command,
                                 &panel_command,
                                 &await_gone_command,
                                 &wait_command,
                                 &wait_file_command,
                                 &game_script::wait_log_command,
                                 &game_script::frame_times_command,
                                 &game_script::joy_axis_command,
                                 &game_script::cube_face_command,
                                 &game_script::truck_wait_command,
                                 &game_script::truck_drive_command,
                                 &game_script::light_wait_command,
                                 &game_script::view_wait_command,
                                 nullptr};

class game_script_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_gfx(host);
        host_api_bind_inp(host);
        host_api_bind_mm(host);
        host_api_bind_oswindow(host);
        host_api_bind_process(host);
        host_api_bind_snd(host);
        host_api_bind_sys(host);
        return true;
    }

    // Loaded with "-load", the plug-in is never executed: its process starts here.
    bool dl_register(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            _cmd_register_command(*command, CMD_IMMEDIATE);
        for (cmd_t* const* command = testmod::script_input_commands(); *command; ++command)
            _cmd_register_command(*command, CMD_IMMEDIATE);
        // The script file is a native path, so that a run's script can lie outside every
        // mounted folder. Its log waits count the messages from here on.
        testmod::set_script_line_hook(game_script::arm_log_wait);
        return game_script::start_log_watch() && game_script::start_view_watch() &&
               game_script::attach_virtual_joystick() &&
               game_script::start_frame_times() && testmod::start_frame_script("game_script", FS_REALM_SYSTEM);
    }

    bool dl_unregister(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            cmd_unregister_command(*command);
        for (cmd_t* const* command = testmod::script_input_commands(); *command; ++command)
            cmd_unregister_command(*command);
        end_await();
        testmod::remove_frame_hold(file_hold);
        testmod::set_script_line_hook(nullptr);
        game_script::stop_log_waits();
        game_script::stop_truck_wait();
        game_script::stop_truck_drive();
        game_script::stop_light_wait();
        game_script::stop_view_wait();
        game_script::detach_virtual_joystick();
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
