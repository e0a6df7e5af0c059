// test plug-in of the game's host runs: "t_wait_view", which holds the frame script until the game shows a view mode and the view stands still
#include "tests/game/host_run/view_wait.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "drivers/sndcommon/sound_device.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/host_run/script_view.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

constexpr char COMMAND_NAME[] = "t_wait_view";
// The game's report of a view mode taken, followed by the mode's number.
constexpr char MODE_REPORT[] = "[Actor] View mode ";
// The view stands still when it moved less than this (metres) and turned less than this
// (1 - the dot product of the orientations: a sixth of a degree) from one frame to the next,
// over this many frames running.
constexpr float STILL_DISTANCE = 0.01f;
constexpr float STILL_TURN = 1e-6f;
constexpr unsigned STILL_FRAMES = 3;
constexpr int MODE_MAX = 5;
constexpr double GIVE_UP_SECONDS = 60.0;

// Keeps the last view mode the game reported (from whichever thread reports it).
class mode_watch_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t) override
    {
        const char* at = strstr(text.c_str(), MODE_REPORT);
        if (!at)
            return;
        char* end = nullptr;
        const long mode = strtol(at + strlen(MODE_REPORT), &end, 10);
        // The report of a mode that does not exist ("... does not exist") changes nothing.
        if (end && *end == ':' && mode >= 0 && mode <= MODE_MAX)
            last = int(mode);
    }

    std::atomic<int> last{-1};
};

mode_watch_t* watch = nullptr;

struct wait_t {
    bool on = false;
    int mode = 0;
    double started = 0.0;
    unsigned still = 0;
    bool seen = false;
    vec3 position{0.0f, 0.0f, 0.0f};
    quat_t orientation{1.0f, 0.0f, 0.0f, 0.0f};
};

wait_t wait;

bool wait_hold();

void end_wait()
{
    testmod::remove_frame_hold(wait_hold);
    wait = wait_t{};
}

// Asked every frame: once the mode is the one waited for, the view is compared with the
// last frame's.
bool wait_hold()
{
    if (!wait.on)
        return false;
    const sound::listener_t* listener = view_listener();
    const int shown = watch ? watch->last.load() : -1;
    if (listener && shown == wait.mode) {
        const vec3 position(listener->position[0], listener->position[1], listener->position[2]);
        const quat_t orientation(listener->orientation[0], listener->orientation[1], listener->orientation[2],
                                 listener->orientation[3]);
        const bool still = wait.seen && (position - wait.position).length() < STILL_DISTANCE &&
                           1.0f - std::fabs(orientation.dot(wait.orientation)) < STILL_TURN;
        wait.still = still ? wait.still + 1 : 0;
        wait.seen = true;
        wait.position = position;
        wait.orientation = orientation;
        if (wait.still >= STILL_FRAMES) {
            message("%s: view mode %d at (%.2f, %.2f, %.2f)", COMMAND_NAME, wait.mode, double(position.x),
                    double(position.y), double(position.z));
            end_wait();
            return false;
        }
    } else {
        wait.still = 0;
        wait.seen = false;
    }
    if (game_time() - wait.started > GIVE_UP_SECONDS) {
        if (!listener)
            message("%s: gave up: no sound device follows the view", COMMAND_NAME);
        else if (shown != wait.mode)
            message("%s: gave up: the game shows view mode %d, not %d", COMMAND_NAME, shown, wait.mode);
        else
            message("%s: gave up: view mode %d never stood still", COMMAND_NAME, wait.mode);
        end_wait();
        return false;
    }
    return true;
}

int32_t cmd_wait_view(const cmd_fn_param_t& param)
{
    char* end = nullptr;
    const char* word = param.args.count() == 2 ? param.args[1].c_str() : "";
    const long mode = strtol(word, &end, 10);
    if (end == word || *end != 0 || mode < 0 || mode > MODE_MAX) {
        error("%s: usage %s <view mode 0 to %d>", COMMAND_NAME, COMMAND_NAME, MODE_MAX);
        return CMD_FAILED;
    }
    end_wait();
    if (!watch || !testmod::add_frame_hold(wait_hold)) {
        error("%s: cannot hold the script", COMMAND_NAME);
        return CMD_FAILED;
    }
    wait.on = true;
    wait.mode = int(mode);
    wait.started = game_time();
    return CMD_DONE;
}

}  // namespace

cmd_t view_wait_command(COMMAND_NAME, cmd_wait_view);

bool start_view_watch()
{
    if (!watch)
        watch = new (std::nothrow) mode_watch_t;
    return watch != nullptr;
}

void stop_view_wait()
{
    end_wait();
    delete watch;
    watch = nullptr;
}

}  // namespace game_script
