// options host run: a player with a joystick of seven axes chooses it on the controller page and sets the throttle axis by pushing it
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"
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

}  // namespace
