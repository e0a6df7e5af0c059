// economy host run: a save whose current job unloads ahead of the start shows the red unload marker, the same save without the job does not
#include <gtest/gtest.h>

#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

struct shot_t {
    std::string log;
    unsigned red = 0;       // clearly red pixels of the screenshot
    bool camera = false;    // the world had a camera to draw from
    bool taken = false;
};

// The sample map from a save of the run's home, with or without a job that unloads 15 m
// ahead of the player's truck, which stands on the first road facing along it; the
// screenshot comes after the countdown and after the first delivery check, which moves the
// marker to the unload point.
shot_t run_career(bool with_job)
{
    shot_t shot;
    game_run_t run(with_job ? "economy_run_job" : "economy_run_plain");
    if (run.folder.empty())
        return shot;
    if (with_job)
        run.write_career_on_the_road(" current_job: _nameless.0000.0005\n",
                                     "player_job : _nameless.0000.0005 {\n cargo: \"Food\"\n"
                                     " target_placement: (23, 0, 0) (1; 0, 0, 0)\n reward: 1000\n}\n");
    else
        run.write_career_on_the_road();
    // Two seconds of the game's clock after the loading window (shown through the start's
    // countdown) is gone, so that the delivery check (every twentieth tick, 30 ticks a
    // second) has run.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+2s screenshot", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    shot.log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << shot.log;
    const size_t gone = shot.log.find("t_await_gone: window 'loading' is gone");
    shot.camera = gone != std::string::npos && shot.log.find("No active camera present", gone) == std::string::npos;
    host_run_image_t image;
    shot.taken = host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image);
    // Above the cabin's dashboard, whose needles and lamps are red too.
    for (unsigned y = 0; shot.taken && y < image.height * 9 / 16; ++y)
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
    // The marker is drawn from the player's truck camera: without it the picture shows no
    // world.
    ASSERT_TRUE(job.camera) << job.log;
    EXPECT_GT(job.red, 50u);
    const shot_t plain = run_career(false);
    ASSERT_TRUE(plain.taken) << plain.log;
    // Without the job only far lamps (a car's tail lamps, a patrol car's light bar, a
    // traffic light's red glow) may show a few red pixels, not a marker's area.
    EXPECT_LT(plain.red, 25u);
}

}  // namespace
