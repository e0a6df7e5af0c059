// test plug-in of the game's host runs: "t_wait_truck_out", which holds the frame script until the player's truck has left a stretch of the map
#include "tests/game/host_run/truck_wait.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/host_run/saved_number.h"
#include "tests/game/host_run/script_view.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

constexpr char COMMAND_NAME[] = "t_wait_truck_out";
// The save slot the wait writes, its command, its economy file (the truck's place is its
// attribute "truck_placement"), and the game's message as it writes that file.
constexpr char SAVE_COMMAND[] = "save 99";
constexpr char SAVE_FILE[] = "/home/save/99/game.vkt";
constexpr char SAVE_WRITTEN[] = "Creating save-game file (/home/save/99/game.vkt)";
constexpr char PLACEMENT_KEY[] = " truck_placement: (";
// An economy file is a few kilobytes; one much larger is not the game's.
constexpr uint64_t SAVE_SIZE_MAX = 1024 * 1024;
// The saves come at most one per this many seconds of the game's time (a save takes a
// while), so that the truck is looked at as often on a fast machine as on a slow one.
constexpr double POLL_SECONDS = 0.1;
// Seconds of the game's time after which the wait gives up.
constexpr double GIVE_UP_SECONDS = 60.0;

// The three coordinates of the truck's position in the economy file's text: numbers
// written plain or as "&" and their float's bits in hex. False when the attribute is not
// there or not whole.
bool truck_position(const char* text, float out[3])
{
    const char* p = strstr(text, PLACEMENT_KEY);
    if (!p)
        return false;
    p += strlen(PLACEMENT_KEY);
    for (int i = 0; i < 3; ++i) {
        const char* end = run_save::read_number(p, &out[i]);
        if (end == p)
            return false;
        p = end + strspn(end, ", ");
    }
    return true;
}

// Reads the truck's position from the wait's save; false when it cannot.
bool read_truck_position(float out[3])
{
    auto_ptr_t<file_t> file(fs_open(string(SAVE_FILE), FS_REALM_UFS));
    if (!file || file->size() > SAVE_SIZE_MAX)
        return false;
    const uint32_t size = uint32_t(file->size());
    char* text = new (std::nothrow) char[size + 1];
    bool found = false;
    if (text && file->read(text, size)) {
        text[size] = 0;
        found = truck_position(text, out);
    }
    delete[] text;
    return found;
}

// Notes the game's message that it writes the wait's save (from whichever thread reports it).
class save_watch_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t) override
    {
        if (strstr(text.c_str(), SAVE_WRITTEN))
            written = true;
    }

    std::atomic<bool> written{false};
};

struct wait_t {
    save_watch_t* watch = nullptr;
    float low[2] = {}, high[2] = {};
    double started = 0.0;
    double asked_at = 0.0;
    bool asked = false;
    bool seen = false;
    float last[3] = {};
};

wait_t wait;

bool outside(const float at[3])
{
    return at[0] < wait.low[0] || at[0] > wait.high[0] || at[2] < wait.low[1] || at[2] > wait.high[1];
}

bool wait_hold();

void end_wait()
{
    testmod::remove_frame_hold(wait_hold);
    delete wait.watch;
    wait = wait_t{};
}

// Asked every frame: once the save asked for is written, the truck's place in it is
// looked at and the next save asked for.
bool wait_hold()
{
    if (!wait.watch)
        return false;
    if (wait.asked && wait.watch->written) {
        wait.asked = false;
        float at[3];
        if (read_truck_position(at)) {
            memcpy(wait.last, at, sizeof at);
            wait.seen = true;
            if (outside(at)) {
                message("%s: the truck left at (%.1f, %.1f, %.1f)", COMMAND_NAME, double(at[0]), double(at[1]),
                        double(at[2]));
                end_wait();
                return false;
            }
        }
    }
    if (game_time() - wait.started > GIVE_UP_SECONDS) {
        if (wait.seen)
            message("%s: the truck stayed at (%.1f, %.1f, %.1f)", COMMAND_NAME, double(wait.last[0]),
                    double(wait.last[1]), double(wait.last[2]));
        else
            message("%s: no save was read", COMMAND_NAME);
        end_wait();
        return false;
    }
    if (!wait.asked && game_time() - wait.asked_at >= POLL_SECONDS) {
        wait.watch->written = false;
        wait.asked = true;
        wait.asked_at = game_time();
        _cmd_execute(string(SAVE_COMMAND), CMD_IMMEDIATE);
    }
    return true;
}

int32_t cmd_wait_truck(const cmd_fn_param_t& param)
{
    float bounds[4] = {};
    bool valid = param.args.count() == 5;
    for (unsigned i = 0; valid && i < 4; ++i) {
        const char* word = param.args[i + 1].c_str();
        char* end = nullptr;
        bounds[i] = strtof(word, &end);
        valid = end != word && *end == 0;
    }
    // Written so that a bound that is no number (nan) is refused too.
    if (!valid || !(bounds[0] <= bounds[2]) || !(bounds[1] <= bounds[3])) {
        error("%s: usage %s <x0> <z0> <x1> <z1>, x0 <= x1 and z0 <= z1", COMMAND_NAME, COMMAND_NAME);
        return CMD_FAILED;
    }
    end_wait();
    wait.watch = new (std::nothrow) save_watch_t;
    if (!wait.watch || !testmod::add_frame_hold(wait_hold)) {
        error("%s: cannot hold the script", COMMAND_NAME);
        end_wait();
        return CMD_FAILED;
    }
    wait.low[0] = bounds[0];
    wait.low[1] = bounds[1];
    wait.high[0] = bounds[2];
    wait.high[1] = bounds[3];
    wait.started = game_time();
    wait.asked_at = wait.started - POLL_SECONDS;
    return CMD_DONE;
}

}  // namespace

cmd_t truck_wait_command(COMMAND_NAME, cmd_wait_truck);

void stop_truck_wait()
{
    end_wait();
}

}  // namespace game_script
