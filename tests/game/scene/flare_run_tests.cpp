// flare host run: a career on the sample map at 23:00 in the real host, the lamp posts and the town row's lamps beside the start road glowing, the junction's traffic light ahead glowing in its lamp's colour, and no flare or model fault in the log
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

int brightness(const unsigned char* c)
{
    return c[0] + c[1] + c[2];
}

// A lamp's glow at its strongest: near-white with a warm tint, brighter than anything else
// of the night.
bool is_glow(const unsigned char* c)
{
    return c[0] > 200 && c[1] > 190 && c[2] > 150;
}

// The colour of a traffic light's glow (red, amber or green) at the strength given, and
// the channels that make it.
bool is_traffic_glow(const unsigned char* c, int strength)
{
    const int r = c[0], g = c[1], b = c[2];
    const bool red = r >= strength && 2 * g <= r && 2 * b <= r;
    const bool amber = r >= strength && 2 * g > r && g < r && 2 * b <= r;
    const bool green = g >= strength && 2 * r <= g + 20 && b < g;
    return red || amber || green;
}

// A box of the picture, its edges in 1/100 of its width and height.
struct box_t {
    unsigned left, right, top, bottom;
};

struct spot_t {
    unsigned x = 0, y = 0;
    int brightness = 0;
};

// The brightest pixel of the box that passes the test; a brightness of 0 when none does.
template <class Test>
spot_t brightest(const host_run_image_t& image, const box_t& box, Test test)
{
    spot_t spot;
    for (unsigned y = image.height * box.top / 100; y < image.height * box.bottom / 100; ++y)
        for (unsigned x = image.width * box.left / 100; x < image.width * box.right / 100; ++x)
            if (test(image.at(x, y)) && brightness(image.at(x, y)) > spot.brightness)
                spot = spot_t{x, y, brightness(image.at(x, y))};
    return spot;
}

// Below a lamp's brightest pixel, straight down and down to either side (up and sideways
// run into the lamp's head, which its glow lights too): each pixel out no brighter than the
// one before, no drop between two of more than a third of the lamp's brightness (a square
// sprite's edge would drop all of it at once), and the night's dark `reach` pixels out.
void expect_glow_below(const host_run_image_t& image, const spot_t& lamp, unsigned reach)
{
    ASSERT_LT(lamp.y + reach, image.height);
    ASSERT_TRUE(lamp.x >= reach && lamp.x + reach < image.width);
    for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{-1, 1}, std::pair{1, 1}}) {
        SCOPED_TRACE(::testing::Message() << "out from " << lamp.x << ", " << lamp.y << " towards " << dx << ", " << dy);
        int last = lamp.brightness;
        for (unsigned i = 1; i <= reach; ++i) {
            const int b = brightness(image.at(lamp.x + dx * int(i), lamp.y + dy * int(i)));
            EXPECT_LE(b, last + 12) << i << " px out: no brighter farther from the lamp";
            EXPECT_LE(last - b, lamp.brightness / 3) << i << " px out: no hard edge";
            last = b;
        }
        EXPECT_LT(last, 3 * 40) << "the night's dark " << reach << " px out";
    }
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
    EXPECT_GT(dark, glow * 10) << "the night around the lamps is dark";
    // The two lamp posts beside the road, 37 m and 62 m ahead, each hang a glow above the
    // road's right lane, the nearer higher and farther right: its lamp at full strength,
    // falling off to the night's dark as far out as the 1.2 m sprite reaches.
    const struct {
        const char* what;
        box_t box;
        unsigned reach;
    } posts[] = {{"the nearer lamp post", {57, 65, 17, 27}, 12}, {"the farther lamp post", {53, 60, 25, 34}, 8}};
    for (const auto& post : posts) {
        SCOPED_TRACE(post.what);
        const spot_t lamp = brightest(image, post.box, is_glow);
        ASSERT_GT(lamp.brightness, 0) << "a lamp at full strength";
        EXPECT_GE(image.at(lamp.x, lamp.y)[0] - image.at(lamp.x, lamp.y)[2], 20) << "warm";
        expect_glow_below(image, lamp, post.reach);
    }
    // The junction 100 m ahead: the head of the traffic light facing the truck glows red,
    // amber or green above the road's far end, whichever its approach shows: a core of the
    // lamp's colour at full strength ringed by its colour at about half, no plain dot.
    const box_t junction{40, 60, 33, 40};
    const spot_t light = brightest(image, junction, [](const unsigned char* c) { return is_traffic_glow(c, 200); });
    ASSERT_GT(light.brightness, 0) << "the traffic light's glow";
    unsigned core = 0, ring = 0;
    for (unsigned y = light.y - 3; y <= light.y + 3; ++y)
        for (unsigned x = light.x - 3; x <= light.x + 3; ++x) {
            const unsigned char* c = image.at(x, y);
            core += is_traffic_glow(c, 200);
            ring += is_traffic_glow(c, 70) && !is_traffic_glow(c, 160);
        }
    EXPECT_GE(core, 2u) << "the lamp's colour at full strength";
    EXPECT_GE(ring, 4u) << "its glow around it";
    EXPECT_LT(brightness(image.at(light.x, light.y + 4)), 3 * 40) << "the night's dark 4 px below";
}

}  // namespace
