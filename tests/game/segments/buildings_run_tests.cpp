// buildings host run: a saved career on the sample map, its town row beside the start road loaded and drawn in the real host, the building effects found
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

TEST(buildings_run, the_town_row_stands_beside_the_start_road)
{
    game_run_t run("buildings_run");
    ASSERT_FALSE(run.folder.empty());
    // A slow machine may take minutes before it counts as hung.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "30 screenshot", "40 quit"});
    run.write_career_on_the_road();
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfully loaded"), std::string::npos) << log;
    for (const char* fault : {"Failed to create effect 'kiv.building.", "Unsupported item type !", "Buildings item"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    ASSERT_NE(log.find("frame 30: screenshot"), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    // The row stands right of the road ahead: somewhere right of the middle, above the
    // road's surface, a warm wall colour (red clearly above blue) that neither the grey
    // road, the green ground nor the sky shows.
    unsigned wall = 0;
    for (unsigned y = image.height / 4; y < image.height * 3 / 5; ++y)
        for (unsigned x = image.width / 2; x < image.width; ++x) {
            const unsigned char* c = image.at(x, y);
            if (c[0] > c[2] + 25 && c[0] >= c[1])
                ++wall;
        }
    EXPECT_GT(wall, 100u) << "wall pixels right of the road";
}

}  // namespace
