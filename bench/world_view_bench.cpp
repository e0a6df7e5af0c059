// world view frame times: the game started from the run folder with its default settings, its frames timed in the sample map's views on this machine's OpenGL at 640 x 480
//
//   LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 1280x1024x24" world_view_bench [benchmark flags]
// Each case is one run of the program as the launcher starts it (the host-run tests' frame
// script plug-in loaded first, the run folder's own settings but a 640 x 480 window): a
// saved easy career with the truck standing at the view's place, the view's camera key
// pressed once the start's countdown is over, then 5 s of frames timed by the plug-in
// between one frame and the next: on the wall clock (the case's time: the mean frame;
// counter wall_max_ms the longest frame) and as the program's CPU time (cpu_mean_ms,
// cpu_max_ms; steadier than the wall clock on a loaded machine). The goal: no frame over
// 100 ms. WORLD_VIEW_SHOTS=<folder> keeps a picture of each view there (<case>.png), to
// see that the view is the one named. Without a display every case is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"

namespace world_view_bench {

// Set-1 codes of the camera keys: 1 the cab, 2 behind the truck, 3 the front bumper.
const char* const CAB = "0x02";
const char* const BEHIND = "0x03";
const char* const BUMPER = "0x04";

// Truck placements "(x, y, z) (w; x, y, z)": the resting direction is -z.
const char* const TESTVILLE_GARAGE = "(120, 0, 62) (0; 0, 1, 0)";              // in the depot's gate, into the yard
const char* const RIVERTON_ROAD = "(700, 0, 2) (0.70710677; 0, -0.70710677, 0)";  // east along the 500 m pieces
const char* const RIVERWORKS = "(2540, 1, 110) (1; 0, 0, 0)";                   // in the yard, towards the avenue
// On the median kerb of Riverton's avenue, facing east: the truck leans over onto the
// sidewalk, its cab a metre above it, looking along the avenue and the road beyond.
const char* const AVENUE_KERB = "(2545, 1, 62) (0.70710677; 0, -0.70710677, 0)";

struct view_t {
    const char* name;
    const char* placement;
    const char* camera_key;
};

// The grazing views of the ground: the bumper 1.2 m above the road looking along 2 km of
// it, and the leaning cab.
const view_t VIEWS[] = {
    {"testville_garage_cab", TESTVILLE_GARAGE, CAB},
    {"testville_garage_behind", TESTVILLE_GARAGE, BEHIND},
    {"riverton_road_cab", RIVERTON_ROAD, CAB},
    {"riverton_road_behind", RIVERTON_ROAD, BEHIND},
    {"riverworks_cab", RIVERWORKS, CAB},
    {"riverworks_behind", RIVERWORKS, BEHIND},
    {"grazing_bumper", RIVERTON_ROAD, BUMPER},
    {"grazing_leaning_cab", AVENUE_KERB, CAB},
};

// Runs the program in the view; an empty text when the frame times came, else what failed.
std::string time_view(const view_t& view, game_run_frame_times_t* times)
{
    if (!std::getenv("DISPLAY"))
        return "no display: run the benchmark under xvfb-run";
    game_run_t run("world_view_bench");
    if (run.folder.empty())
        return "no run folder";
    if (!run.write_easy_career(1, view.placement))
        return "the easy career template cannot be read";
    // The script's clock runs with the game's frames: the countdown is over 3 s after the
    // loading, the behind camera settles within 2 s.
    const std::string name = view.name;
    std::vector<std::string> lines = {"6s t_key " + std::string(view.camera_key), "+2s t_frame_times " + name,
                                      "+5s t_frame_times"};
    if (const char* shots = std::getenv("WORLD_VIEW_SHOTS"))
        lines.push_back("+0s t_shot " + (std::filesystem::absolute(shots) / (name + ".png")).string());
    lines.push_back("+1s quit");
    run.script(lines);
    // A frame of seconds must not end the run early; the frames come as fast as they can.
    run.time_limit = 600;
    run.frame_rate = 0;
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    if (!game_run_read_frame_times(log, name, times))
        return "no frame times in the run's log (status " + std::to_string(status) + "):\n" + log;
    if (!host_run_clean(status))
        return "the run did not end cleanly (status " + std::to_string(status) + "):\n" + log;
    return "";
}

void BM_view(benchmark::State& state, const view_t* view)
{
    game_run_frame_times_t times;
    const std::string failed = time_view(*view, &times);
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(times.wall_mean / 1000.0);
    state.counters["frames"] = times.frames;
    state.counters["wall_max_ms"] = times.wall_max;
    state.counters["cpu_mean_ms"] = times.cpu_mean;
    state.counters["cpu_max_ms"] = times.cpu_max;
}

}  // namespace world_view_bench

int main(int argc, char** argv)
{
    // The run folder's program and the sample data's career template, unless the
    // environment names others.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    setenv("MORVANE_PROGRAM", (self.parent_path() / "../run/morvane").c_str(), 0);
    setenv("MORVA_DATA_DIR", WORLD_VIEW_DATA_DIR, 0);
    for (const world_view_bench::view_t& view : world_view_bench::VIEWS)
        benchmark::RegisterBenchmark(view.name, world_view_bench::BM_view, &view)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
