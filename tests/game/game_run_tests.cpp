// game host runs: the program started as the launcher starts it, timed by the frame script, with and without a display
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "tests/game/game_run.h"

namespace {

// Each test plays a short frame script in a real run of the game, waits for the process to end,
// and only then reads its log and the files in its home folder. The log is printed with most
// failures, since it is the main trace of what the process did.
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
    // The mode was passed in as a word of the command line, so finding it here shows that it
    // reached the game and was saved on quitting.
    EXPECT_NE(config.find("uset r_mode \"640x480x32x0\""), std::string::npos) << config;
    EXPECT_NE(config.find("uset r_fullscreen \"0\""), std::string::npos) << config;
}

TEST(game_run, the_screenshot_command_writes_the_next_frame_as_a_png_in_the_home_folder)
{
    game_run_t run("game_run_shot");
    ASSERT_FALSE(run.folder.empty());
    // The shot is taken of the next frame, so quitting waits ten frames to let it be written.
    run.script({"30 screenshot", "40 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(game_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Screenshot written: '/home/screenshot/kivr_00000.png'."), std::string::npos) << log;

    const std::string file = run.documents + "/Morva/screenshot/kivr_00000.png";
    // libpng's simplified API needs the structure zeroed and its version set before the read
    // begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << file;
    // Set after the header is read, which fills in the file's own format, and before the size is
    // worked out: 640 x 480 x 3 = 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // No world yet: the frame is the idle grey everywhere.
    const unsigned points[][2] = {{320, 240}, {0, 0}, {639, 0}, {0, 479}, {639, 479}};
    for (const auto& point : points) {
        // Rows are packed from the top. For (639,479) the offset is (479 * 640 + 639) * 3 =
        // 921597, the last pixel.
        const unsigned char* pixel = &rgb[(size_t(point[1]) * 640 + point[0]) * 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixel[c], 46) << point[0] << "," << point[1] << " channel " << c;
    }
}

TEST(game_run, without_a_display_the_game_reports_it_shows_no_dialog_and_ends_by_itself)
{
    game_run_t run("game_run_nodisplay");
    ASSERT_FALSE(run.folder.empty());
    // The empty script has no quit command, so the process has to end of its own accord.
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
