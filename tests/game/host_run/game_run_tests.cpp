// game host runs: the program started as the launcher starts it, timed by the frame script, with and without a display
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

TEST(game_run, the_game_starts_in_a_window_times_its_frames_and_quits_by_its_command_writing_the_config)
{
    game_run_t run("game_run");
    ASSERT_FALSE(run.folder.empty());
    run.script({"10 t_frame_times logos", "20 t_frame_times", "30 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("[game] Morva init ver.1.02\t(rev. 19323)"), std::string::npos) << log;
    EXPECT_NE(log.find("frame 30: quit"), std::string::npos) << log;
    // The frames from the script's frame 10 to its frame 20 (the measuring process runs
    // before or after the script's in a frame): their line, as the world view benchmark
    // reads it.
    game_run_frame_times_t times;
    ASSERT_TRUE(game_run_read_frame_times(log, "logos", &times)) << log;
    EXPECT_GE(times.frames, 9u);
    EXPECT_LE(times.frames, 10u);
    EXPECT_GT(times.wall_mean, 0.0);
    EXPECT_LE(times.wall_mean, times.wall_max);
    EXPECT_LE(times.cpu_mean, times.cpu_max);
    const std::string config = run.home_file("config.cfg");
    EXPECT_NE(config.find("uset r_mode \"640x480x32x0\""), std::string::npos) << config;
    EXPECT_NE(config.find("uset r_fullscreen \"0\""), std::string::npos) << config;
}

TEST(game_run, the_screenshot_command_writes_the_next_frame_as_a_png_in_the_home_folder)
{
    game_run_t run("game_run_shot");
    ASSERT_FALSE(run.folder.empty());
    // The first logo of the start, once it has faded in; it holds for two seconds.
    run.script({"1 t_wait_log Logo shown: esrb_everyone", "2 screenshot", "10 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Screenshot written: '/home/screenshot/kivr_00000.png'."), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // No world yet: the idle grey around the splash's logo (pixels 160 to 480 across, 120
    // to 360 down), whose middle is the light bar of the first mark.
    const unsigned points[][2] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {100, 240}};
    for (const auto& point : points) {
        const unsigned char* pixel = image.at(point[0], point[1]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixel[c], 46) << point[0] << "," << point[1] << " channel " << c;
    }
    EXPECT_TRUE(host_run_near(image.at(320, 240), 0xF0, 0xF0, 0xF0))
        << int(image.at(320, 240)[0]) << " " << int(image.at(320, 240)[1]) << " " << int(image.at(320, 240)[2]);
}

TEST(game_run, without_a_display_the_game_reports_it_shows_no_dialog_and_ends_by_itself)
{
    game_run_t run("game_run_nodisplay");
    ASSERT_FALSE(run.folder.empty());
    run.script({});
    const int status = run.run(false);
    const std::string log = run.log_text();
    ASSERT_NE(status, -1) << "the program did not end by itself\n" << log;
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("[game] Morva could not start its graphics."), std::string::npos) << log;
    EXPECT_NE(log.find("[game] No display for the message box 'Morva'"), std::string::npos) << log;
    // The game shutdown ran: the configuration was written.
    EXPECT_NE(run.home_file("config.cfg").find("uset r_mode \"640x480x32x0\""), std::string::npos) << log;
}

// A player who starts the game a second time while it runs in full screen: the second copy
// must not take the first's foreground (without a window manager nobody would give it
// back, and a full-screen game that lost it lets its window and graphics go until then), nor
// write the same configuration and saves. Both copies share the player's documents.
TEST(game_run, a_second_copy_started_on_the_same_home_ends_at_once_and_the_first_draws_on)
{
    game_run_t first("game_run_first"), second("game_run_second");
    ASSERT_FALSE(first.folder.empty());
    ASSERT_FALSE(second.folder.empty());
    first.full_screen = second.full_screen = true;
    second.documents = first.documents;
    const std::string second_ended = first.folder + "/second_ended";
    // The first waits at the main menu until the second has ended, then takes a screenshot
    // of its next frame, which only a game that still draws takes.
    first.script({"1 t_wait menu main main_menu_hdl", "2 t_wait_file " + second_ended, "5 screenshot", "15 quit"});
    second.script({"1 t_wait menu main main_menu_hdl", "2 quit"});
    std::atomic<bool> first_done{false};
    int first_status = -1;
    std::thread first_thread([&] {
        first_status = first.run(true);
        first_done = true;
    });
    const std::string at_menu = "t_wait: window 'main' of class 'menu' is visible";
    while (!first_done && first.log_text().find(at_menu) == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int second_status = -1;
    if (!first_done)
        second_status = second.run(true);
    std::ofstream(second_ended) << "\n";
    first_thread.join();
    const std::string first_log = first.log_text(), second_log = second.log_text();
    ASSERT_NE(first_log.find(at_menu), std::string::npos) << first_log;

    EXPECT_TRUE(host_run_clean(second_status)) << second_status << "\n" << second_log;
    EXPECT_NE(second_log.find("[game] Morva is already running"), std::string::npos) << second_log;
    EXPECT_EQ(second_log.find(at_menu), std::string::npos) << second_log;

    EXPECT_TRUE(host_run_clean(first_status)) << first_status << "\n" << first_log;
    EXPECT_NE(first_log.find("t_wait_file: '" + second_ended + "' found"), std::string::npos) << first_log;
    EXPECT_NE(first_log.find("Screenshot written: '/home/screenshot/kivr_00000.png'."), std::string::npos)
        << "the first copy drew no frame after the second\n" << first_log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(first.documents + "/Morva/screenshot/kivr_00000.png", &image)) << first_log;
    EXPECT_GT(run_picture::count(image, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 30; }, 0,
                                 image.height),
              image.width * image.height / 2)
        << "the menu's frame is not black";
    // The first wrote its configuration as it ended, and let its lock go.
    EXPECT_NE(first.home_file("config.cfg").find("uset r_fullscreen \"1\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(first.documents + "/Morva/game.lock"));
}

// The interface's test window opened through the game, a panel over it drawn with the
// interface material (the game's dry effect) in orange, a screenshot, then "quit".
struct window_run_t {
    game_run_t run{"game_run_ui"};
    std::string shot, log;
    int status = -1;

    window_run_t()
    {
        if (run.folder.empty())
            return;
        shot = run.folder + "/shot.png";
        run.script({"5 ui i w:test \"/ui/test.vkt\"", "6 ui s:c w:test",
                    "7 t_panel w \"<img src=/system/ui/default/uidefault.mat xscale=stretch yscale=stretch "
                    "color=ff2080e0>\"",
                    "8 ui !ls", "10 t_shot " + shot, "14 quit"});
        status = run.run(true);
        log = run.log_text();
    }
};

// Lines of the log that report a shader binding the driver or an effect pass did not find.
std::string missing_bindings(const std::string& log)
{
    std::istringstream lines(log);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find("not found") != std::string::npos &&
            (line.find("binding") != std::string::npos || line.find("uniform") != std::string::npos))
            found += line + "\n";
    return found;
}

TEST(game_run, the_interface_test_window_opens_through_the_game_without_effect_or_binding_failures)
{
    window_run_t window;
    ASSERT_FALSE(window.run.folder.empty());
    const std::string& log = window.log;
    EXPECT_TRUE(host_run_clean(window.status)) << window.status << "\n" << log;
    EXPECT_NE(log.find("[__ui::process]  w               test             AV     ......  [no handler]"),
              std::string::npos)
        << log;
    // Beside it the menu's splash window, which shows the logos of the first start, and the
    // message box the game keeps hidden.
    EXPECT_NE(log.find("[__ui::process]  main            menu             AV"), std::string::npos) << log;
    EXPECT_NE(log.find("[__ui::process] window list: 2 visible 1 hidden 0 self managed"), std::string::npos) << log;
    EXPECT_NE(log.find("screenshot 640x480 saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("[r_effect"), std::string::npos) << log;
    EXPECT_EQ(missing_bindings(log), "");
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(window.shot, &image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
}

// The video set-up starts the effects on the chosen render path, so the interface draws.
TEST(game_run, the_interface_test_window_shows_in_the_game_s_screenshot)
{
    window_run_t window;
    ASSERT_FALSE(window.run.folder.empty());
    ASSERT_TRUE(host_run_clean(window.status)) << window.log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(window.shot, &image));
    // The panel fills the window in orange (pixels 195 to 445 across, 146 to 334 down) over
    // the world's grey, away from the splash's logo fading in behind it.
    for (auto [x, y] : {std::pair{320u, 240u}, std::pair{200u, 150u}, std::pair{440u, 330u}})
        EXPECT_TRUE(host_run_near(image.at(x, y), 0xE0, 0x80, 0x20)) << x << "," << y;
    for (auto [x, y] : {std::pair{10u, 10u}, std::pair{100u, 240u}, std::pair{320u, 400u}})
        EXPECT_TRUE(host_run_near(image.at(x, y), 46, 46, 46))
            << x << "," << y << ": " << int(image.at(x, y)[0]) << " " << int(image.at(x, y)[1]) << " "
            << int(image.at(x, y)[2]);
}

// The log's lines (without their "hh:mm:ss : " time) that say something failed, could
// not be done or was not found: each is a fault.
std::string faults_of(const std::string& log)
{
    std::istringstream lines(log);
    std::string line, faults;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t text_at = line.find(" : ");
        const std::string text = text_at == std::string::npos ? line : line.substr(text_at + 3);
        std::string lower;
        std::transform(text.begin(), text.end(), std::back_inserter(lower),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("failed") != std::string::npos || lower.find("unable") != std::string::npos ||
            lower.find("not found") != std::string::npos)
            faults += text + "\n";
    }
    return faults;
}

// A player's start after the first (a configuration kept from before) through the logos to
// the main menu, then into a medium career at Testville as the new game page starts one,
// some seconds of it driven by nobody, and "quit".
TEST(game_run, a_start_to_the_main_menu_and_into_a_career_logs_no_fault)
{
    game_run_t run("game_run_clean");
    ASSERT_FALSE(run.folder.empty());
    std::filesystem::create_directories(run.documents + "/Morva");
    std::ofstream(run.documents + "/Morva/config.cfg") << "# morvane variable config data\n";
    // The career begun 30 frames after the main menu has shown; once its loading window
    // (shown through the start's countdown) is gone, the world runs three seconds of the
    // game's clock.
    run.script({"1 t_wait menu main main_menu_hdl", "31 ui !ls", "32 map /def/economy/initial_saves/medium testville Tester",
                "33 t_wait splash loading", "34 t_await_gone loading", "+3s quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("[__ui::process]  main            menu             AV     ......  main_menu_hdl"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
    EXPECT_EQ(faults_of(log), "") << log;
}

}  // namespace
