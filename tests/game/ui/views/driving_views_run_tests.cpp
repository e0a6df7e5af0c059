// driving views host run: the easy career shows the needles and both mirrors, the bug report key writes a report line, and the radio key opens the radio window
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Set-1 codes of the game's keys: camera 2 (behind the truck), show_mirrors (F2), the bug
// report (F11), Enter, and the radio (R).
const char* const KEY_CAMERA_2 = "0x03";
const char* const KEY_F2 = "0x3C";
const char* const KEY_F11 = "0x57";
const char* const KEY_ENTER = "0x1C";
const char* const KEY_R = "0x13";

// A reference rectangle of "/ui/ghud.vkt" (left, right, top, bottom; y up) in pixels of the
// run's 640 x 480 window, shrunk by a margin of 3 pixels.
struct box_t {
    unsigned left, right, top, bottom;
};
constexpr box_t pixels_of(float l, float r, float t, float b)
{
    return {unsigned(l * 640 / 1024) + 3, unsigned(r * 640 / 1024) - 3, unsigned((768 - t) * 480 / 768) + 3,
            unsigned((768 - b) * 480 / 768) - 3};
}
// The speedometer's view and the two mirror views.
constexpr box_t SPEEDOMETER = pixels_of(800, 900, 130, 30);
constexpr box_t LEFT_MIRROR = pixels_of(12, 204, 686, 594);
constexpr box_t RIGHT_MIRROR = pixels_of(820, 1012, 686, 594);
// The first rows of the radio window's track list (view 100 from 278 to 746, rows of 24
// from 558 down).
constexpr box_t track_row(unsigned row)
{
    return pixels_of(278, 746, 558.0f - 24.0f * float(row), 558.0f - 24.0f * float(row + 1));
}

template <class F>
unsigned count_in(const host_run_image_t& image, const box_t& box, F wanted)
{
    unsigned n = 0;
    for (unsigned y = box.top; y < box.bottom; ++y)
        for (unsigned x = box.left; x < box.right; ++x)
            n += wanted(image.at(x, y)) ? 1 : 0;
    return n;
}

// The big needle's red, and the sky's light blue that only a mirror's picture brings into
// the dark mirror frames.
bool needle_red(const unsigned char* p)
{
    return p[0] > 180 && p[1] < 120 && p[2] < 90;
}
bool sky_blue(const unsigned char* p)
{
    return p[2] > 170 && p[2] > p[0] + 30;
}
// The ground a mirror shows below its horizon: the verge's green or the road's grey (the
// frames' dark blue and the sky are neither).
bool ground(const unsigned char* p)
{
    const int r = p[0], g = p[1], b = p[2];
    const bool green = g > r + 15 && g > b + 15;
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    const bool grey = high - low < 20 && high < 160;
    return green || grey;
}
// The list's light grey letters (the sky that shows through the window is bluer).
bool letter(const unsigned char* p)
{
    return p[0] > 170 && p[1] > 170 && p[2] > 170 && p[2] < p[0] + 30;
}
// The truck's red paint, lit or in shade.
bool paint_red(const unsigned char* p)
{
    return p[0] > 90 && p[0] > p[1] + 40 && p[0] > p[2] + 40;
}

bool has(const std::string& log, const char* line)
{
    return log.find(line) != std::string::npos;
}

TEST(driving_views_run, the_cluster_mirrors_bug_report_and_radio_work_in_a_career)
{
    game_run_t run("driving_views");
    ASSERT_FALSE(run.folder.empty());
    // The truck on acme's depot spur, its trailer behind.
    ASSERT_TRUE(run.write_easy_career(1, "(120, 0, 49.5) (0; 0, 1, 0)"));
    // The keys once the loading window (shown through the start's countdown) is gone; the
    // report typed once its window shows, the radio's picture once its window shows; the
    // cameras and mirrors get their seconds of the game's clock.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", std::string("3 t_key ") + KEY_CAMERA_2,
                std::string("+0.3s t_key ") + KEY_F2, "+1.2s screenshot", "+0.5s uset g_developer 1",
                std::string("+0.3s t_key ") + KEY_F11, "+0s t_wait system_04 bugreport", "+0s t_text crash here",
                std::string("+0.3s t_key ") + KEY_ENTER, std::string("+0.5s t_key ") + KEY_R,
                "+0s t_wait hud radio radio_hdl", "+0.4s screenshot", "+0.4s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_FALSE(has(log, "[hud] The gauge needles are not there yet")) << log;
    EXPECT_FALSE(has(log, "[hud] The radio window is not there yet")) << log;
    EXPECT_FALSE(has(log, "Failed to load ui script")) << log;

    host_run_image_t shot;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &shot)) << log;
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    const unsigned needle = count_in(shot, SPEEDOMETER, needle_red);
    RecordProperty("speedometer_needle_pixels", int(needle));
    EXPECT_GT(needle, 20u) << "the speedometer's needle";
    for (const box_t* mirror : {&LEFT_MIRROR, &RIGHT_MIRROR}) {
        const unsigned area = (mirror->right - mirror->left) * (mirror->bottom - mirror->top);
        EXPECT_GT(count_in(shot, *mirror, sky_blue), area / 10) << "the mirror's picture over its frame";
        // The mirror cameras stand 2 m up looking back and a little down: the lower half of
        // each mirror is ground behind the truck, not sky.
        const box_t below{mirror->left, mirror->right, (mirror->top + mirror->bottom) / 2, mirror->bottom};
        const unsigned ground_pixels = count_in(shot, below, ground);
        RecordProperty(mirror == &LEFT_MIRROR ? "left_mirror_ground_pixels" : "right_mirror_ground_pixels",
                       int(ground_pixels));
        EXPECT_GT(ground_pixels, area / 4) << "the ground below the mirror's horizon";
        // The truck's own side fills the mirror's half toward the truck: the right half of
        // the left mirror, the left half of the right one.
        const unsigned middle = (mirror->left + mirror->right) / 2;
        const box_t inner = mirror == &LEFT_MIRROR ? box_t{middle, mirror->right, mirror->top, mirror->bottom}
                                                   : box_t{mirror->left, middle, mirror->top, mirror->bottom};
        const box_t outer = mirror == &LEFT_MIRROR ? box_t{mirror->left, middle, mirror->top, mirror->bottom}
                                                   : box_t{middle, mirror->right, mirror->top, mirror->bottom};
        EXPECT_GT(count_in(shot, inner, paint_red), area / 20) << "the truck's side in the mirror";
        EXPECT_LT(count_in(shot, outer, paint_red), area / 100) << "left and right not swapped";
    }

    const std::string reports = run.home_file("bugs.txt");
    EXPECT_EQ(reports.rfind(" crash here ; [", 0), 0u) << reports << "\n" << log;
    EXPECT_EQ(reports.find("\r\n"), reports.size() - 2) << "one line: " << reports;
    EXPECT_TRUE(has(log, "t_wait: window 'radio' of class 'hud' is visible")) << log;
    // The radio window lists the sample music: both tracks, a row each.
    host_run_image_t radio;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &radio)) << log;
    for (unsigned row : {0u, 1u}) {
        const unsigned letters = count_in(radio, track_row(row), letter);
        RecordProperty(row ? "second_track_letters" : "first_track_letters", int(letters));
        EXPECT_GT(letters, 20u) << "track row " << row;
    }
}

}  // namespace
