// game start host runs: the plain start to the main menu, and "-map" restoring a save folder of the home into a world
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// When the scripts act, in seconds of the host's frame times (the game's clock): the logo
// sequence takes about 12.4 s and the start countdown 3 s, each after its loading. Real
// time follows them at any frame rate above 2 a second, so a slow machine takes no more
// frames to get there than it can draw.
constexpr double MENU_SECONDS = 20.0;
constexpr double GAME_SECONDS = 8.0;

// A script line run once the host's clock has reached the seconds.
std::string at(double seconds, const char* command)
{
    return std::to_string(seconds) + "s " + command;
}

TEST(game_start_run, the_plain_start_reaches_the_main_menu_and_quits)
{
    game_run_t run("game_start_menu");
    ASSERT_FALSE(run.folder.empty());
    run.script({at(MENU_SECONDS, "ui !ls"), at(MENU_SECONDS + 0.5, "screenshot"), at(MENU_SECONDS + 1.0, "quit")});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    // The main menu: window "main" of class "menu" shown, and hidden the splash window
    // (listed under the same name and class), the menu's credits, showroom and new game
    // pages and the message box.
    EXPECT_NE(log.find("[__ui::process]  main            menu             AV     ......  main_menu_hdl"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[__ui::process] window list: 1 visible 5 hidden"), std::string::npos) << log;
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    // The menu covers the grey: the backdrop's gradient from a blue grey at the top to
    // nearly black at the bottom, and the small logo's blue disc at the top.
    const unsigned char* top = image.at(2, 2);
    EXPECT_GT(int(top[2]), int(top[0]) + 15) << int(top[0]) << " " << int(top[1]) << " " << int(top[2]);
    const unsigned char* corner = image.at(2, 477);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 40) << int(corner[0]) << " " << int(corner[1]) << " " << int(corner[2]);
    const unsigned char* ring = image.at(271, 83);
    EXPECT_GT(int(ring[2]), int(ring[0]) + 40) << int(ring[0]) << " " << int(ring[1]) << " " << int(ring[2]);
}

TEST(game_start_run, map_restores_a_save_folder_of_the_home_and_hides_the_loading_window_after_the_countdown)
{
    game_run_t run("game_start_map");
    ASSERT_FALSE(run.folder.empty());
    const std::string save = run.documents + "/Morva/save/1";
    write_text(save + "/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n"
                                   " map_path: \"/map/sample.mbd\"\n economy_path: \"/home/save/1/game.vkt\"\n"
                                   " time: 0\n file_time: 0\n}\n}\n");
    write_text(save + "/game.vkt", "VktNunit\n{\neconomy : _nameless.0000.0001 {\n game_time: 600\n}\n}\n");
    run.script({at(GAME_SECONDS, "ui !ls"), at(GAME_SECONDS + 0.5, "quit")});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/home/save/1)..."), std::string::npos) << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    const size_t listing = log.find("window list:", log.find("ui !ls"));
    ASSERT_NE(listing, std::string::npos) << log;
    EXPECT_EQ(log.find(" loading ", log.find("ui !ls")), std::string::npos) << "the loading window is gone\n" << log;
}

TEST(game_start_run, map_restores_the_easy_template_save_on_the_sample_map)
{
    game_run_t run("game_start_easy");
    ASSERT_FALSE(run.folder.empty());
    run.script({"100 quit"});
    const int status = run.run(true, {"-map", "/def/economy/initial_saves/easy"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)..."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to restore game state"), std::string::npos) << log;
    // The sample cargos are produced and absorbed, and the police controller is read.
    EXPECT_EQ(log.find("[cargo_permanent_u]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to load the police unit file"), std::string::npos) << log;
    // The player's box truck is set up in the actor with every part fitted, and its camera
    // draws the world.
    for (const char* fault : {"[Actor]", "[phys] The vehicle 'Box truck' is not put on the ground",
                              "[phys] The vehicle 'Box truck' has no", "No active camera present"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
}

}  // namespace
