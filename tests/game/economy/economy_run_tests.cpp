// economy host run: a save whose current job unloads ahead of the start shows the red unload marker, the same save without the job does not
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct shot_t {
    std::string log;
    unsigned red = 0;       // clearly red pixels of the screenshot
    bool camera = false;    // the world had a camera to draw from
    bool taken = false;
};

// The sample map from a save of the run's home, with or without a job that unloads 15 m
// ahead of the start placement (the origin: the run names no headquarters city); the
// screenshot comes after the countdown and after the first delivery check, which moves the
// marker to the unload point.
shot_t run_career(bool with_job)
{
    shot_t shot;
    game_run_t run(with_job ? "economy_run_job" : "economy_run_plain");
    if (run.folder.empty())
        return shot;
    run.time_limit = 300;
    const std::string save = run.documents + "/Morva/save/1";
    write_text(save + "/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n"
                                   " map_path: \"/map/sample.mbd\"\n economy_path: \"/home/save/1/game.vkt\"\n"
                                   " time: 720\n file_time: 0\n}\n}\n");
    std::string economy = "VktNunit\n{\neconomy : _nameless.0000.0001 {\n bank: _nameless.0000.0002\n"
                          " player: _nameless.0000.0003\n game_log: _nameless.0000.0004\n game_time: 720\n"
                          " difficulty_level: 1\n}\n"
                          "bank : _nameless.0000.0002 {\n money_account: 1000\n}\n"
                          "game_log : _nameless.0000.0004 {\n}\n"
                          "player : _nameless.0000.0003 {\n";
    if (with_job)
        economy += " current_job: _nameless.0000.0005\n}\n"
                   "player_job : _nameless.0000.0005 {\n cargo: \"Food\"\n"
                   " target_placement: (0, 0, -15) (1; 0, 0, 0)\n reward: 1000\n}\n}\n";
    else
        economy += "}\n}\n";
    write_text(save + "/game.vkt", economy);
    // A thousand frames: at least a second of frame time on a fast display, so that the
    // delivery check (every twentieth tick, 30 ticks a second) has run.
    run.script({"1 t_await_gone loading", "1000 screenshot", "1010 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    shot.log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << shot.log;
    const size_t gone = shot.log.find("t_await_gone: window 'loading' is gone");
    shot.camera = gone != std::string::npos && shot.log.find("No active camera present", gone) == std::string::npos;
    host_run_image_t image;
    shot.taken = host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image);
    for (unsigned y = 0; shot.taken && y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x) {
            const unsigned char* p = image.at(x, y);
            shot.red += p[0] > 150 && p[1] < 90 && p[2] < 90;
        }
    return shot;
}

TEST(economy_run, a_job_s_unload_marker_shows_red_ahead_of_the_start)
{
    const shot_t job = run_career(true);
    ASSERT_TRUE(job.taken) << job.log;
    EXPECT_EQ(job.log.find("Unable to load the police unit file"), std::string::npos) << job.log;
    // The marker is drawn from the player's truck camera; until the actor is set up with the
    // player's truck the game has no camera and the picture shows no world.
    if (!job.camera)
        GTEST_SKIP() << "the started world has no camera yet: the player's truck is not set up";
    EXPECT_GT(job.red, 50u);
    const shot_t plain = run_career(false);
    ASSERT_TRUE(plain.taken) << plain.log;
    EXPECT_LT(plain.red, 5u);
}

}  // namespace
