// test plug-in of the game's host runs: the frame times of a stretch of frames, measured between frames and logged as one line
#include "tests/game/host_run/frame_times.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

constexpr unsigned LABEL_SIZE = 64;

// One clock's frames of a stretch: their count, sum and longest, in milliseconds.
struct frame_sum_t {
    double total = 0.0, longest = 0.0;

    void add(double ms)
    {
        total += ms;
        if (ms > longest)
            longest = ms;
    }
};

struct stretch_t {
    char label[LABEL_SIZE] = {};
    bool measuring = false;
    // Whether the frame before has set the clocks' marks.
    bool marked = false;
    unsigned frames = 0;
    frame_sum_t wall, cpu;
    std::chrono::steady_clock::time_point wall_mark;
    std::clock_t cpu_mark = 0;
};

stretch_t stretch;

void end_stretch()
{
    if (!stretch.measuring)
        return;
    const double n = stretch.frames ? double(stretch.frames) : 1.0;
    message("frame times %s: %u frames, wall mean %.1f max %.1f, cpu mean %.1f max %.1f", stretch.label, stretch.frames,
            stretch.wall.total / n, stretch.wall.longest, stretch.cpu.total / n, stretch.cpu.longest);
    stretch = stretch_t{};
}

// Runs every frame: the time since its run in the frame before is that frame's.
class frame_times_proc_t : public vprocess_t {
public:
    frame_times_proc_t() : vprocess_t(0) { set_name("frame_times"); }

    void handler() override
    {
        if (!stretch.measuring)
            return;
        const auto wall = std::chrono::steady_clock::now();
        const std::clock_t cpu = std::clock();
        if (stretch.marked) {
            ++stretch.frames;
            stretch.wall.add(std::chrono::duration<double, std::milli>(wall - stretch.wall_mark).count());
            stretch.cpu.add(double(cpu - stretch.cpu_mark) * 1000.0 / CLOCKS_PER_SEC);
        }
        stretch.marked = true;
        stretch.wall_mark = wall;
        stretch.cpu_mark = cpu;
    }
};

int32_t cmd_frame_times(const cmd_fn_param_t& param)
{
    end_stretch();
    if (param.args.count() < 2)
        return CMD_DONE;
    if (param.args[1].c_str()[0] == 0 || param.args[1].length() >= LABEL_SIZE) {
        error("t_frame_times: the label is empty or longer than %u characters", LABEL_SIZE - 1);
        return CMD_FAILED;
    }
    std::snprintf(stretch.label, sizeof stretch.label, "%s", param.args[1].c_str());
    stretch.measuring = true;
    return CMD_DONE;
}

}  // namespace

namespace game_script {

cmd_t frame_times_command("t_frame_times", cmd_frame_times);

bool start_frame_times()
{
    return process_add(new (std::nothrow) frame_times_proc_t, nullptr) != nullptr;
}

}  // namespace game_script
