// map host run: the easy career with the navigation map shown by its key, the screenshot's map frame holding road pixels and the log free of map faults
#include <gtest/gtest.h>

#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// The map's road colour (a pale blue-white) as the road material draws it: every channel
// bright, blue at least as high as red.
bool map_road(const unsigned char* pixel)
{
    return pixel[0] > 170 && pixel[1] > 190 && pixel[2] > 190 && pixel[2] + 8 >= pixel[0];
}

TEST(map_run, the_navigation_map_draws_the_roads_around_the_truck_inside_its_frame)
{
    game_run_t run("map_run");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 300;
    // The map key (m, 0x32) shows the frame with the map at scale 900; the picture is taken
    // once it has been drawn for some frames.
    run.script({"1 map /def/economy/initial_saves/easy testville", "5 t_await_gone loading", "38 t_key 0x32",
                "60 screenshot", "70 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* fault : {"unknown class", "[map]", "navigation map view is not there yet"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // The map view (824-1008 by 598-682 of the 1024 x 768 reference) in the picture's
    // pixels, and the same size of the picture's left half, where no map is drawn.
    const unsigned top = 480 - 682 * 480 / 768, bottom = 480 - 598 * 480 / 768;
    const unsigned left = 824 * 640 / 1024, right = 1008 * 640 / 1024;
    const unsigned roads = run_picture::count(image, map_road, top, bottom, left, right);
    const unsigned elsewhere = run_picture::count(image, map_road, top, bottom, 20, 20 + right - left);
    testing::Test::RecordProperty("map_road_pixels", int(roads));
    // The yard's road pieces around the truck lie under the arrow at the frame's centre.
    EXPECT_GT(roads, 40u) << "the roads around the truck inside the map frame";
    EXPECT_GT(roads, elsewhere + 30u);
}

}  // namespace
