// options host runs: a player with a joystick of seven axes chooses it on the controller page and sets the throttle axis by pushing it; a new display mode applied and reverted
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"
#include "tests/game/host_run/virtual_joystick.h"

namespace {

using run_script::pixel_x;
using run_script::pixel_y;

// A click whose pointer rests beside the place some frames before: the button it enters
// takes the focus that its click needs.
std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame - 5) + " t_move " + std::to_string(pixel_x(x) + 2) + " " + std::to_string(pixel_y(y)) +
           "\n" + std::to_string(frame) + " t_click " + std::to_string(pixel_x(x)) + " " + std::to_string(pixel_y(y));
}

// The middles of the sample windows' views, in reference units: the pause menu's Options,
// the options menu's controller tab and Back, the controller page's joystick list and its
// second row (rows of 24 hang below the list's field), and its throttle axis button.
constexpr float PAUSE_X = 512, OPTIONS_Y = 386;
constexpr float TAB_X = 115, CONTROLLER_TAB_Y = 566, OPTIONS_BACK_Y = 66;
constexpr float LIST_X = 690, LIST_Y = 638, SECOND_ROW_Y = 590;
constexpr float THROTTLE_X = 650, THROTTLE_Y = 278;

constexpr const char* STANDING = "(120, 0, 69.5) (0; 0, 1, 0)";

TEST(options_run, a_joystick_is_chosen_and_its_pushed_axis_becomes_the_throttle)
{
    game_run_t run("options_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(2, STANDING));
    ASSERT_EQ(setenv(game_script::VIRTUAL_JOYSTICK_AXES, "7", 1), 0);
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "150 t_key 0x01", "151 t_wait menu pause",
                click_at(170, PAUSE_X, OPTIONS_Y), "190 t_wait options display",
                click_at(210, TAB_X, CONTROLLER_TAB_Y), "230 t_wait options joystick", click_at(250, LIST_X, LIST_Y),
                click_at(270, LIST_X, SECOND_ROW_Y), click_at(290, THROTTLE_X, THROTTLE_Y),
                // A push of another axis by less than half chooses nothing; pushing the pedal down does.
                "300 t_joy_axis 5 0.4", "310 t_joy_axis 5 0", "320 t_joy_axis 3 1", "330 t_joy_axis 3 0",
                click_at(350, TAB_X, OPTIONS_BACK_Y), "370 t_wait menu pause", "380 quit"});
    const int status = run.run(true, {"-map", "/home/save/2"});
    unsetenv(game_script::VIRTUAL_JOYSTICK_AXES);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* seen : {"virtual joystick 0 attached with 7 axes", "Joystick/GamePad device: \bvirtual wheel",
                             "t_wait: window 'joystick' of class 'options' is visible",
                             "t_wait: window 'pause' of class 'menu' is visible"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;

    // The display page, shown first, found the device the game renders on.
    EXPECT_EQ(log.find("Unrecognized device"), std::string::npos) << log;

    // Leaving the page stored the choices.
    const std::string config = run.home_file("config.cfg");
    EXPECT_NE(config.find("i_joystick1 \"0\""), std::string::npos) << config << "\n" << log;
    EXPECT_NE(config.find("g_joy_axis_throttle \"3\""), std::string::npos) << config;
    EXPECT_EQ(config.find("g_joy_axis_combine \"1\""), std::string::npos) << config;
}

// The main menu's buttons (their rectangles in reference units) and the display page's
// resolution list, its second row, Apply, and the mode test's Revert.
struct menu_button_t {
    const char* name;
    float left, right, bottom, top;
};
constexpr menu_button_t MAIN_MENU_BUTTONS[] = {{"New game", 80, 230, 532, 560},  {"Load game", 80, 230, 492, 520},
                                               {"Options", 80, 230, 452, 480},   {"Showroom", 80, 230, 412, 440},
                                               {"Credits", 80, 230, 372, 400},   {"Quit", 80, 230, 332, 360}};
constexpr float MAIN_OPTIONS_X = 155, MAIN_OPTIONS_Y = 466;
constexpr float RESOLUTION_X = 650, RESOLUTION_Y = 638, SECOND_MODE_Y = 590;
constexpr float APPLY_X = 615, APPLY_Y = 516;
constexpr float REVERT_X = 609, REVERT_Y = 336;

// Light pixels (text) inside a rectangle of the picture.
unsigned light_pixels(const host_run_image_t& image, unsigned left, unsigned top, unsigned right, unsigned bottom)
{
    unsigned light = 0;
    for (unsigned y = top; y < bottom && y < image.height; ++y)
        for (unsigned x = left; x < right && x < image.width; ++x) {
            const unsigned char* c = image.at(x, y);
            light += c[0] > 180 && c[1] > 180 && c[2] > 180;
        }
    return light;
}

TEST(options_run, a_mode_applied_and_reverted_leaves_the_menus_and_the_pointer_laid_out_for_the_window)
{
    // The configured 1024 x 768 is not among the test screen's modes: in full screen the
    // fall-back runs and the window stays 640 x 480 on the 1280 x 1024 screen. The list
    // offers that size in use, then the screen's own 1280 x 1024, which Apply takes; Revert
    // goes back to the size in use.
    game_run_t run("options_mode_run");
    ASSERT_FALSE(run.folder.empty());
    run.full_screen = true;
    run.mode = "1024x768x32x0";
    run.time_limit = 150;
    const std::string shot = run.folder + "/reverted.png", asked = run.folder + "/asked.png";
    // Revert's pixel in the 1280 x 1024 window of the applied mode.
    const unsigned revert_x = unsigned(REVERT_X * 1280.0f / 1024.0f), revert_y = unsigned((768.0f - REVERT_Y) * 1024.0f / 768.0f);
    constexpr unsigned POINTER_X = 200, POINTER_Y = 300;
    run.script({"1 t_wait menu main main_menu_hdl", click_at(20, MAIN_OPTIONS_X, MAIN_OPTIONS_Y),
                "30 t_wait options display", click_at(50, RESOLUTION_X, RESOLUTION_Y),
                click_at(70, RESOLUTION_X - 58, SECOND_MODE_Y), click_at(90, APPLY_X, APPLY_Y),
                "100 t_wait dialog gfx_test", "110 t_shot " + asked,
                "115 t_move " + std::to_string(revert_x + 2) + " " + std::to_string(revert_y),
                "120 t_click " + std::to_string(revert_x) + " " + std::to_string(revert_y),
                "130 t_await_gone dialog gfx_test", "140 t_key 0x01", "150 t_wait menu main main_menu_hdl",
                "160 t_move " + std::to_string(POINTER_X) + " " + std::to_string(POINTER_Y), "180 t_shot " + shot,
                "190 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* seen : {"g_mode \"ogldrv\" \"ogldrv\" \"1280x1024x32x0\" 1",
                             "g_mode \"ogldrv\" \"ogldrv\" \"640x480x32x0\" 1",
                             "t_wait: window 'main' of class 'menu' is visible"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;

    // The question's box hides the page behind it: between its countdown and its buttons,
    // where the texture detail's value lies behind, every pixel is the box's own colour (ff201810: blue 20, green 18, red 10).
    host_run_image_t box;
    ASSERT_TRUE(host_run_read_png(asked, &box)) << log;
    ASSERT_EQ(box.width, 1280u);
    unsigned other = 0;
    std::string first;
    for (unsigned y = unsigned((768.0f - 372.0f) * 1024.0f / 768.0f); y < unsigned((768.0f - 355.0f) * 1024.0f / 768.0f); ++y)
        for (unsigned x = unsigned(550.0f * 1.25f); x < unsigned(700.0f * 1.25f); ++x) {
            const unsigned char* c = box.at(x, y);
            const bool differs = std::abs(c[0] - 0x10) > 6 || std::abs(c[1] - 0x18) > 6 || std::abs(c[2] - 0x20) > 6;
            if (differs && first.empty())
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c[0]) + " " +
                        std::to_string(c[1]) + " " + std::to_string(c[2]);
            other += differs;
        }
    EXPECT_EQ(other, 0u) << "first at " << first;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(shot, &image)) << log;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // Every button's label where the 640 x 480 window puts the button.
    for (const menu_button_t& button : MAIN_MENU_BUTTONS)
        EXPECT_GT(light_pixels(image, pixel_x(button.left), pixel_y(button.top), pixel_x(button.right),
                               pixel_y(button.bottom)),
                  15u)
            << button.name;
    // The menu's backdrop along the top, no black left of a drawing for a larger window.
    unsigned black = 0;
    for (unsigned x = 0; x < image.width; ++x) {
        const unsigned char* c = image.at(x, 2);
        black += c[0] < 8 && c[1] < 8 && c[2] < 8;
    }
    EXPECT_EQ(black, 0u);
    // The pointer where the motion took it; its place in the larger window was scaled to
    // this one, which may round it by a pixel.
    bool pointer = false;
    for (unsigned y = POINTER_Y - 2; y <= POINTER_Y + 2; ++y)
        for (unsigned x = POINTER_X - 2; x <= POINTER_X + 2; ++x)
            pointer = pointer || game_run_pointer_at(image, x, y);
    EXPECT_TRUE(pointer);
}

}  // namespace
