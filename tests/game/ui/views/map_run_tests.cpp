// map host runs: the easy career with the navigation map shown by its key, the notebook's world map at two zoom levels, the screenshots holding the roads and the country picture and the log free of map faults
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// The map's road colour as the road quads draw it: a pale cream (0xFFD5EDFA, red in the
// low byte, over the white road texture).
bool map_road(const unsigned char* pixel)
{
    return std::abs(pixel[0] - 0xfa) < 14 && std::abs(pixel[1] - 0xed) < 14 && std::abs(pixel[2] - 0xd5) < 14;
}

// The country picture: its green land (shades around 0x7a9a5a) or its blue sea (0x3c6ca0).
bool country_picture(const unsigned char* pixel)
{
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    const bool land = g > r + 15 && g > b + 30 && g > 110 && g < 200;
    const bool sea = b > r + 60 && b > g + 25 && b > 120 && b < 200;
    return land || sea;
}

// The run's window is 640 x 480 pixels over the interface's 1024 x 768 reference units (y up).
unsigned pixel_x(float x)
{
    return unsigned(x * 640.0f / 1024.0f + 0.5f);
}

unsigned pixel_y(float y)
{
    return unsigned((768.0f - y) * 480.0f / 768.0f + 0.5f);
}

std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame) + " t_click " + std::to_string(pixel_x(x)) + " " + std::to_string(pixel_y(y));
}

TEST(map_run, the_navigation_map_draws_the_roads_around_the_truck_inside_its_frame)
{
    game_run_t run("map_run");
    ASSERT_FALSE(run.folder.empty());
    // The map key (m, 0x32) shows the frame with the map at scale 900; the picture is taken
    // once it has been drawn for some frames.
    run.script({"1 map /def/economy/initial_saves/easy testville", "2 t_wait splash loading", "5 t_await_gone loading",
                "38 t_key 0x32",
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
    // The yard's road pieces around the truck lie under the arrow at the frame's centre;
    // acme's logo and Testville's dot cover the middle of them.
    EXPECT_GT(roads, 15u) << "the roads around the truck inside the map frame";
    EXPECT_GT(roads, elsewhere + 10u);
}

TEST(map_run, the_world_map_shows_the_country_and_the_roads_and_zooming_in_draws_them_larger)
{
    game_run_t run("world_map_run");
    ASSERT_FALSE(run.folder.empty());
    // The truck in acme's yard in Testville, at the west end of the sample roads.
    ASSERT_TRUE(run.write_easy_career(1, "(120, 0, 69.5) (0; 0, 1, 0)"));
    // The notebook's world map button (108, 40-210 by 380-408), then its zoom in button
    // (210, 904-976 by 596-624).
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "100 ui s notebook:menu",
                "101 t_wait menu notebook", click_at(110, 125, 394), "121 t_wait notebook world_map",
                "150 screenshot", click_at(160, 940, 610), "200 screenshot", "210 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'world_map' of class 'notebook' is visible"), std::string::npos) << log;
    for (const char* fault : {"unknown class", "is not a unit type name", "[map]", "[world_map]",
                              "navigation map view is not there yet", "Failed to load ui script '"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // The map view 100: 240-800 by 80-624 of the reference.
    const unsigned left = pixel_x(240) + 2, right = pixel_x(800) - 2, top = pixel_y(624) + 2, bottom = pixel_y(80) - 2;
    host_run_image_t level1, level2;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &level1)) << log;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &level2)) << log;
    ASSERT_EQ(level1.width, 640u);
    ASSERT_EQ(level2.width, 640u);
    const double country1 = run_picture::share(level1, country_picture, top, bottom, left, right);
    const double country2 = run_picture::share(level2, country_picture, top, bottom, left, right);
    const unsigned roads1 = run_picture::count(level1, map_road, top, bottom, left, right);
    const unsigned roads2 = run_picture::count(level2, map_road, top, bottom, left, right);
    testing::Test::RecordProperty("country_share_level_1", std::to_string(country1));
    testing::Test::RecordProperty("country_share_level_2", std::to_string(country2));
    testing::Test::RecordProperty("road_pixels_level_1", int(roads1));
    testing::Test::RecordProperty("road_pixels_level_2", int(roads2));
    // The markers of the cities and the job's unload point (layers on by default) stand
    // in the view at both levels: pixels unlike the view's corner.
    auto marked = [&](const host_run_image_t& image) {
        const unsigned char* ground = image.at(left + 1, top + 1);
        unsigned n = 0;
        for (unsigned y = top; y < bottom; ++y)
            for (unsigned x = left; x < right; ++x) {
                const unsigned char* p = image.at(x, y);
                n += std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 40 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(marked(level1), 20u);
    EXPECT_GT(marked(level2), 20u);
    // The country picture fills most of the view and, nearer, more of it; the roads, under
    // a pixel wide at level 1, draw wider at level 2.
    EXPECT_GT(country1, 0.5);
    EXPECT_GT(country2, country1);
    EXPECT_GT(roads2, roads1);
}

}  // namespace
