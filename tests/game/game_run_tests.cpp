// game host runs: the program started as the launcher starts it, timed by the frame script, with and without a display
#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_run.h"

namespace {

TEST(game_run, the_game_starts_in_a_window_and_quits_by_its_command_writing_the_config)
{
    game_run_t run("game_run");
    ASSERT_FALSE(run.folder.empty());
    run.script({"30 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(game_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("[game] Morva init ver.1.02\t(rev. 19323)"), std::string::npos) << log;
    EXPECT_NE(log.find("frame 30: quit"), std::string::npos) << log;
    const std::string config = run.home_file("config.cfg");
    EXPECT_NE(config.find("uset r_mode \"640x480x32x0\""), std::string::npos) << config;
    EXPECT_NE(config.find("uset r_fullscreen \"0\""), std::string::npos) << config;
}

TEST(game_run, without_a_display_the_game_reports_it_shows_no_dialog_and_ends_by_itself)
{
    game_run_t run("game_run_nodisplay");
    ASSERT_FALSE(run.folder.empty());
    run.script({});
    const int status = run.run(false);
    const std::string log = run.log_text();
    ASSERT_NE(status, -1) << "the program did not end by itself\n" << log;
    EXPECT_TRUE(game_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("[game] Morva could not start its graphics."), std::string::npos) << log;
    EXPECT_NE(log.find("[game] No display for the message box 'Morva'"), std::string::npos) << log;
    // The game shutdown ran: the configuration was written.
    EXPECT_NE(run.home_file("config.cfg").find("uset r_mode \"640x480x32x0\""), std::string::npos) << log;
}

}  // namespace
