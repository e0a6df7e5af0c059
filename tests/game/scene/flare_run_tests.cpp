// flare host run: a career on the sample map at 23:00 in the real host, the lamp posts and the town row's lamps beside the start road glowing, the junction's traffic light ahead showing its lamp's colour, and no flare or model fault in the log
#include <gtest/gtest.h>

#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// A lamp's glow: near-white with a warm tint, brighter than anything else of the night.
bool is_glow(const unsigned char* c)
{
    return c[0] > 200 && c[1] > 190 && c[2] > 150;
}

// A traffic light's glow: bright red, amber or green.
bool is_traffic_glow(const unsigned char* c)
{
    const int r = c[0], g = c[1], b = c[2];
    const bool red = r >= 200 && g <= 110 && b <= 90;
    const bool amber = r >= 200 && g >= 120 && g <= 215 && b <= 90;
    const bool green = g >= 200 && r <= 120 && b <= 150;
    return red || amber || green;
}

TEST(flare_run, the_lamps_glow_at_night)
{
    game_run_t run("flare_run");
    ASSERT_FALSE(run.folder.empty());
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "5 g_set_time 23", "40 screenshot", "50 quit"});
    run.write_career_on_the_road();
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfully loaded"), std::string::npos) << log;
    for (const char* fault : {"[model]", "Flares (the sun, its glow, lamps) are not drawn yet.", "flare model",
                              "particle model"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    ASSERT_NE(log.find("frame 40: screenshot"), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    // The town row's lamps stand right of the road ahead: bright spots there in the dark.
    unsigned glow = 0, dark = 0;
    for (unsigned y = image.height / 4; y < image.height * 3 / 4; ++y)
        for (unsigned x = image.width / 2; x < image.width; ++x) {
            const unsigned char* c = image.at(x, y);
            glow += is_glow(c);
            dark += c[0] + c[1] + c[2] < 3 * 90;
        }
    EXPECT_GT(glow, 20u) << "lamp glow right of the road";
    // The two lamp posts beside the road, 37 m and 62 m ahead, each hang a bright spot
    // above the road's right lane: the nearer higher and farther right.
    const struct {
        const char* what;
        unsigned left, right, top, bottom;  // in 1/100 of the picture
    } posts[] = {{"the nearer lamp post", 57, 65, 17, 27}, {"the farther lamp post", 53, 60, 25, 34}};
    for (const auto& post : posts) {
        unsigned spot = 0;
        for (unsigned y = image.height * post.top / 100; y < image.height * post.bottom / 100; ++y)
            for (unsigned x = image.width * post.left / 100; x < image.width * post.right / 100; ++x)
                spot += is_glow(image.at(x, y));
        EXPECT_GT(spot, 10u) << post.what;
    }
    EXPECT_GT(dark, glow * 10) << "the night around the lamps is dark";
    // The junction 100 m ahead: the head of the traffic light facing the truck glows red,
    // amber or green above the road's far end, whichever its approach shows.
    unsigned traffic = 0;
    for (unsigned y = image.height * 33 / 100; y < image.height * 40 / 100; ++y)
        for (unsigned x = image.width * 40 / 100; x < image.width * 60 / 100; ++x)
            traffic += is_traffic_glow(image.at(x, y));
    EXPECT_GT(traffic, 4u) << "the traffic light's glow";
}

}  // namespace
