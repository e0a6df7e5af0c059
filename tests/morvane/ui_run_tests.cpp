// a run of the host program with the OpenGL driver in which the test module shows an interface window and saves a screenshot
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct image_t {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(unsigned x, unsigned y_from_top) const { return &rgb[(size_t(y_from_top) * width + x) * 3]; }
};

bool read_png(const std::string& path, image_t* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

bool near(const uint8_t* p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
}

TEST(morvane_ui_run, the_test_window_is_inserted_centred_listed_and_drawn)
{
    char pattern[] = "/tmp/morvane_ui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string log = folder + "/run.log";
    std::string shot = folder + "/shot.png";
    std::vector<std::string> words = {MORVANE_PROGRAM, "-log", log, "-load", "lib/ogldrv", "-exec", "../tests/lib/testmod",
                                      "-lenv", "t_script=/ui.txt", "t_shot=" + shot};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, MORVANE_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(log, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("[__ui::process] - name ---------- class -------- state - flags - handler name"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[__ui::process]  w               test             AV     ......  [no handler]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[__ui::process] window list: 1 visible 0 hidden 0 self managed"), std::string::npos) << text;
    EXPECT_NE(text.find("screenshot 640x480 saved"), std::string::npos) << text;

    // The window, 400 x 300 reference units centred on 1024 x 768, covers pixels 195 to
    // 445 across and 146 to 334 down; the panel fills it with its colour.
    image_t image;
    ASSERT_TRUE(read_png(shot, &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    for (auto [x, y] : {std::pair{320u, 240u}, std::pair{200u, 150u}, std::pair{440u, 330u}})
        EXPECT_TRUE(near(image.at(x, y), 0xE0, 0x80, 0x20))
            << x << "," << y << ": " << int(image.at(x, y)[0]) << " " << int(image.at(x, y)[1]) << " "
            << int(image.at(x, y)[2]);
    for (auto [x, y] : {std::pair{10u, 10u}, std::pair{190u, 240u}, std::pair{320u, 340u}})
        EXPECT_TRUE(near(image.at(x, y), 26, 26, 51))
            << x << "," << y << ": " << int(image.at(x, y)[0]) << " " << int(image.at(x, y)[1]) << " "
            << int(image.at(x, y)[2]);
    std::filesystem::remove_all(folder);
}

}  // namespace
