// pause menu host run: Escape pauses a career, a save is named and written, the load page lists it first, the options open on the display page, and the game resumes and quits
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

// The run's window is 640 x 480 pixels over the interface's 1024 x 768 reference units (y up).
unsigned pixel_x(float x) { return unsigned(x * 640.0f / 1024.0f + 0.5f); }
unsigned pixel_y(float y) { return unsigned((768.0f - y) * 480.0f / 768.0f + 0.5f); }

// A click whose pointer rests beside the place some frames before: the button it enters
// takes the focus that its click needs.
std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame - 5) + " t_move " + std::to_string(pixel_x(x) + 2) + " " + std::to_string(pixel_y(y)) +
           "\n" + std::to_string(frame) + " t_click " + std::to_string(pixel_x(x)) + " " + std::to_string(pixel_y(y));
}

// The middles of the sample windows' buttons, in reference units: the pause menu's Save,
// Load, Options and Resume, the pages' Back, the options menu's Back.
constexpr float PAUSE_X = 512, SAVE_Y = 486, LOAD_Y = 436, OPTIONS_Y = 386, RESUME_Y = 286;
constexpr float PAGE_BACK_X = 835, PAGE_BACK_Y = 66;
constexpr float OPTIONS_BACK_X = 115, OPTIONS_BACK_Y = 66;
// The load page's first row (the list runs 40..700 across from 660 down, rows of 28).
constexpr float FIRST_ROW_LEFT = 44, FIRST_ROW_RIGHT = 400, FIRST_ROW_TOP = 660, ROW = 28;

constexpr const char* STANDING = "(120, 0, 69.5) (0; 0, 1, 0)";

bool differ(const unsigned char* p, const unsigned char* q)
{
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
}

// Pixels of the rectangle that differ from the colour at its right edge's middle: text.
unsigned text_pixels(const host_run_image_t& image, float left, float right, float top, float bottom)
{
    const unsigned x0 = pixel_x(left), x1 = pixel_x(right), y0 = pixel_y(top) + 2, y1 = pixel_y(bottom) - 2;
    const unsigned char* ground = image.at(x1, (y0 + y1) / 2);
    unsigned count = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            count += differ(image.at(x, y), ground) ? 1 : 0;
    return count;
}

TEST(pause_run, a_career_pauses_saves_lists_its_save_opens_the_options_and_resumes)
{
    game_run_t run("pause_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(2, STANDING));
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "150 t_key 0x01", "151 t_wait menu pause",
                click_at(170, PAUSE_X, SAVE_Y), "190 t_wait menu save_game", "200 t_key 0xD3 8", "205 t_key 0xD3 8", "220 t_text T 1",
                "240 t_key 0x1C", "260 t_wait menu pause", click_at(280, PAUSE_X, LOAD_Y),
                "300 t_wait menu load_game", "320 screenshot", click_at(330, PAGE_BACK_X, PAGE_BACK_Y),
                "350 t_wait menu pause", click_at(360, PAUSE_X, OPTIONS_Y), "380 t_wait options display",
                "400 screenshot", click_at(410, OPTIONS_BACK_X, OPTIONS_BACK_Y), "430 t_wait menu pause",
                click_at(440, PAUSE_X, RESUME_Y), "470 ui !ls", "480 quit"});
    const int status = run.run(true, {"-map", "/home/save/2"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* shown : {"t_wait: window 'pause' of class 'menu' is visible",
                              "t_wait: window 'save_game' of class 'menu' is visible",
                              "t_wait: window 'load_game' of class 'menu' is visible",
                              "t_wait: window 'display' of class 'options' is visible"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
    EXPECT_EQ(log.find("The pause menu is not there yet"), std::string::npos);
    EXPECT_EQ(log.find("Failed to load ui script"), std::string::npos) << log;

    // The save is slot 1, named as typed.
    const std::string info = run.home_file("save/1/info.vkt");
    EXPECT_NE(info.find("\"T 1\""), std::string::npos) << info << "\n" << log;

    // The load page's first row holds text (the new save, named "T 1"), the row below the
    // last save none.
    host_run_image_t load, options;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &load)) << log;
    ASSERT_EQ(load.width, 640u);
    EXPECT_GT(text_pixels(load, FIRST_ROW_LEFT, FIRST_ROW_RIGHT, FIRST_ROW_TOP, FIRST_ROW_TOP - ROW), 30u);
    EXPECT_LT(text_pixels(load, FIRST_ROW_LEFT, FIRST_ROW_RIGHT, FIRST_ROW_TOP - 3 * ROW, FIRST_ROW_TOP - 4 * ROW), 5u);
    // The options over the display page: the page's panel holds the resolution caption.
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &options)) << log;
    EXPECT_GT(text_pixels(options, 270, 520, 650, 626), 20u);
}

}  // namespace
