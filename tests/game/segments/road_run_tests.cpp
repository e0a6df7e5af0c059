// road host run: a saved career on the sample map started in the real host, the ground beside the road ahead and the terrain builders' notices
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Whether the pixel is green-dominant, as the grass beside the roads is.
bool is_green(const unsigned char* c)
{
    return c[1] > c[0] + 8 && c[1] > c[2] + 8;
}

// Whether the pixel is the light neutral grey of white paint in daylight (the asphalt
// around it is a dark grey).
bool is_paint(const unsigned char* c)
{
    const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= 120 && high - low <= 20;
}

TEST(road_run, the_ground_beside_the_road_ahead_is_grass_and_no_terrain_notice_is_left)
{
    game_run_t run("road_run");
    ASSERT_FALSE(run.folder.empty());
    const int status = run.run_screenshot_on_the_road();
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* notice : {"Road terrain strips are not built yet", "Terrain-only roads are not built yet",
                               "Road markings are not built yet", "Road railings are not built yet",
                               "Road cracks are not built yet",
                               "Wrong sign model id !", "Unable to find unit", "Road signs are not built yet",
                               "Prefab signs and traffic lights are not built yet", "/model/sign/", "/model/light/",
                               "/material/decal/"})
        EXPECT_EQ(log.find(notice), std::string::npos) << notice << "\n" << log;
    ASSERT_NE(log.find("frame 30: screenshot"), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    // The truck stands on Testville's main road facing the junction: below the horizon, to
    // either side of the road, the grass of its terrain strips covers the ground: left of
    // the road's edge (beside the cab's pillar), and right in the verge between the road's
    // edge and the sidewalk.
    EXPECT_GT(run_picture::share(image, is_green, 235, 300, 20, 100), 0.8) << "the grass left of the road";
    EXPECT_GT(run_picture::share(image, is_green, 306, 320, 616, 640), 0.8) << "the grass right of the road";
    // The direction sign stands right of the road ahead, above the ground: its dark green
    // boards with Route 1's yellow shield on the top one.
    unsigned board = 0, shield = 0;
    for (unsigned y = image.height / 4; y < image.height * 2 / 5; ++y)
        for (unsigned x = image.width * 7 / 10; x < image.width * 43 / 50; ++x) {
            const unsigned char* c = image.at(x, y);
            board += c[1] > c[0] + 30 && c[1] > c[2] + 10 && c[1] < 150;
            shield += c[0] > 150 && c[1] > 120 && c[2] < 90;
        }
    EXPECT_GT(board, 200u) << "the direction sign's boards";
    EXPECT_GT(shield, 10u) << "Route 1's shield on the sign";
    // The centre line runs ahead from the bottom of the picture towards the horizon, a
    // little left of the truck's middle: every row of the road below the horizon crosses
    // its paint.
    for (unsigned y = image.height * 5 / 8; y < image.height * 15 / 16; y += 8) {
        bool paint = false;
        for (unsigned x = image.width * 2 / 5; x < image.width * 7 / 10 && !paint; ++x)
            paint = is_paint(image.at(x, y));
        EXPECT_TRUE(paint) << "no centre line in row " << y;
    }
}

}  // namespace
