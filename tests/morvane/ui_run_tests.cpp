// runs of the host program with the OpenGL driver in which the test module shows an interface window, draws into it and saves a screenshot
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/morvane/host_run.h"
#include "tests/morvane/host_run_image.h"
#include "tests/test_paths.h"

namespace {

// One run of the host with the OpenGL driver and the image loaders, the test module
// playing the frame script; a temporary folder holds the log and the screenshot.
struct run_t : host_run_t {
    std::string shot, text;
    int status = -1;

    explicit run_t(const char* script) : host_run_t("morvane_ui")
    {
        if (folder.empty())
            return;
        shot = folder + "/shot.png";
        status = run(test_path("MORVANE_PROGRAM"), {"-log", log, "-load", "lib/ogldrv", "lib/loaders", "-exec",
                                       "../tests/lib/testmod", "-lenv", std::string("t_script=") + script,
                                       "t_shot=" + shot});
        text = log_text();
    }
    bool exited_cleanly() const { return host_run_clean(status); }
};

TEST(morvane_ui_run, the_test_window_is_inserted_centred_listed_and_drawn)
{
    run_t run("/ui.txt");
    ASSERT_FALSE(run.folder.empty());
    const std::string& text = run.text;
    ASSERT_TRUE(run.exited_cleanly()) << text;
    EXPECT_NE(text.find("[__ui::process] - name ---------- class -------- state - flags - handler name"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[__ui::process]  w               test             AV     ......  [no handler]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[__ui::process] window list: 1 visible 0 hidden 0 self managed"), std::string::npos) << text;
    EXPECT_NE(text.find("screenshot 640x480 saved"), std::string::npos) << text;

    // The panel fills the window with its colour over the cleared frame.
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.shot, &image));
    expect_test_window_panel(image, 26, 26, 51);
}

// A green text drawn with the default font at four times its size: its glyphs show in green
// inside the rectangle the text is laid out in, and nothing green lies outside it.
TEST(morvane_ui_run, marked_up_text_draws_its_glyphs_inside_its_bounds)
{
    run_t run("/text.txt");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.exited_cleanly()) << run.text;
    EXPECT_EQ(run.text.find("[zml]"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("[ogldrv] Unable"), std::string::npos) << run.text;
    // The bounds in reference units (y up, 1024 x 768), turned into pixels of the 640 x 480 shot.
    const size_t at = run.text.find("panel text bounds ");
    ASSERT_NE(at, std::string::npos) << run.text;
    float left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(sscanf(run.text.c_str() + at, "panel text bounds %f %f %f %f", &left, &top, &right, &bottom), 4);
    ASSERT_LT(left, right);
    ASSERT_GT(top, bottom);
    const float sx = 640.0f / 1024.0f, sy = 480.0f / 768.0f;
    const int x0 = int(left * sx) - 1, x1 = int(right * sx) + 1;
    const int y0 = int((768.0f - top) * sy) - 1, y1 = int((768.0f - bottom) * sy) + 1;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.shot, &image));
    ASSERT_EQ(image.width, 640u);
    unsigned inside = 0, full = 0, outside = 0;
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const unsigned char* p = image.at(x, y);
            const bool in = int(x) >= x0 && int(x) <= x1 && int(y) >= y0 && int(y) <= y1;
            if (p[1] < p[0] + 60 || p[1] < p[2] + 60)
                continue;  // not of the text's colour
            (in ? inside : outside) += 1;
            // A glyph's core in the text's colour: plain mip mapping of the glyph texture
            // (the software rasteriser filters without anisotropy) softens it a few levels.
            full += in && p[1] >= 235 && p[0] <= 12 && p[2] <= 12;
        }
    }
    EXPECT_GT(inside, 50u) << "bounds " << x0 << "," << y0 << " " << x1 << "," << y1;
    EXPECT_GT(full, 0u) << "no glyph pixel of the full text colour";
    EXPECT_EQ(outside, 0u);
    // Glyphs, not filled quads: the text's colour covers less than half its rectangle
    // (untextured glyph quads cover more than half of it).
    EXPECT_LT(inside * 2, unsigned((x1 - x0 + 1) * (y1 - y0 + 1))) << inside;
}

}  // namespace
