// prefab host run: a saved career on the sample map started with "-map", its T junction and trees loaded in the real host, a screenshot once the start countdown is over
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Whether the colour is the asphalt's: grey, darker than light grey, not black.
bool is_asphalt(const unsigned char* c)
{
    const int r = c[0], g = c[1], b = c[2];
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && r + g + b < 3 * 160 && r + g + b > 3 * 15;
}

TEST(prefab_run, a_career_on_the_sample_map_loads_its_junction_and_shows_it_after_the_countdown)
{
    game_run_t run("prefab_run");
    ASSERT_FALSE(run.folder.empty());
    const int status = run.run_screenshot_on_the_road();
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;

    const size_t loaded = log.find("Map successfully loaded ....");
    EXPECT_NE(loaded, std::string::npos) << log;
    for (const char* fault : {"Part 'vis' not found", "Unsupported item type !", "incorrect file version",
                              "Prefab descriptor", "Unable to restore game state"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t shot = log.find("frame 30: screenshot");
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(shot, std::string::npos) << log;
    EXPECT_LT(loaded, gone);
    EXPECT_LT(gone, shot);

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    // The world is drawn, and its segments built by the view's visibility pass, from the
    // player's truck camera; without one the game says so every frame.
    EXPECT_EQ(log.find("No active camera present", gone), std::string::npos) << log;
    // Every pass that tests visibility, the reflection faces drawn before the main view
    // included, does so against a view of its own.
    EXPECT_EQ(log.find("No view to project"), std::string::npos) << log;
    // The truck stands on the road that leads to the junction 100 m ahead: asphalt below
    // the middle of the picture.
    bool asphalt = false;
    for (unsigned y = image.height / 2; y < image.height * 3 / 4 && !asphalt; ++y)
        asphalt = is_asphalt(image.at(image.width / 2, y));
    EXPECT_TRUE(asphalt);
}

}  // namespace
