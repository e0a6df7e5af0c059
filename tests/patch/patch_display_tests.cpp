// patch display tests: the patch window on a fake installation, patched through its button
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "patch/patch_window.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_image.h"
#include "platform/dialog/dialog_script.h"
#include "tests/patch/patch_fixture.h"

using namespace morva;

namespace {

// Template 100's places in pixels: the picture at 9,10 132x71 and the bar at 9,100 229x7
// dialog units.
constexpr int PICTURE_X = 9 * 3 / 2, PICTURE_Y = 10 * 13 / 8;
constexpr int BAR_X = 9 * 3 / 2, BAR_Y = 100 * 13 / 8 + 5, BAR_W = 229 * 3 / 2;

const uint8_t* pixel(const plat::dialog_image_t& image, int x, int y)
{
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

// The darkest grey level of a button's label (its middle, left of the default button's
// return arrow): black on an active button, a lighter grey on an inactive one. Template
// 100's buttons in dialog units.
int darkest_label(const plat::dialog_image_t& image, int x, int y, int w, int h)
{
    const int left = x * 3 / 2, top = y * 13 / 8, width = w * 3 / 2, height = h * 13 / 8;
    int darkest = 255;
    for (int py = top + height / 2 - 6; py <= top + height / 2 + 6; ++py)
        for (int px = left + width / 10; px < left + width * 3 / 5; ++px) {
            const uint8_t* p = pixel(image, px, py);
            darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3);
        }
    return darkest;
}

// Share of the bar's middle row in the fill colour (blue).
double bar_filled(const plat::dialog_image_t& image)
{
    int filled = 0, total = 0;
    for (int x = BAR_X + 3; x < BAR_X + BAR_W - 3; ++x, ++total) {
        const uint8_t* p = pixel(image, x, BAR_Y);
        filled += p[2] > 150 && p[0] < 80 && p[1] < 80;
    }
    return double(filled) / total;
}

struct seen_t {
    int calls = 0;
    plat::dialog_image_t opened, patched, icon, installing;
    bool has_icon = false;
    std::string text;
    bool pressed = false;
};

// First call: the window is up; it is looked at and "Patch !" pressed. Second call (inside
// the press): the message box over the patched window, which is looked at and answered.
void on_shown(void* user)
{
    seen_t* seen = static_cast<seen_t*>(user);
    if (++seen->calls == 1) {
        plat::dialog_widget_snapshot(&seen->opened);
        seen->has_icon = plat::dialog_widget_icon(&seen->icon);
        seen->text = plat::dialog_widget_text(1100);
        seen->pressed = plat::dialog_widget_click(1200);
    } else {
        plat::dialog_widget_snapshot(&seen->patched);
        plat::message_box_press(plat::dialog_answer_t::ok);
    }
}

// While it installs: the window as it shows the first file's progress.
void on_progress(void* user, plat::dialog_t&)
{
    seen_t* seen = static_cast<seen_t*>(user);
    if (seen->installing.width == 0)
        plat::dialog_widget_snapshot(&seen->installing);
}

TEST_F(patch_fixture, the_window_shows_picture_text_and_an_empty_bar_and_fills_the_bar_when_patching)
{
    if (!plat::dialog_display_available())
        GTEST_SKIP() << "no display";
    make_installation();
    write_user_settings(install + "morva");
    const std::string picture = read_file(std::string(std::getenv("PATCH_GEN_DIR")) + "/picture.png");
    const std::string icon = read_file(std::string(std::getenv("PATCH_GEN_DIR")) + "/icon.png");
    ASSERT_FALSE(picture.empty());
    ASSERT_FALSE(icon.empty());
    const uint16_t expected[] = {patch_crc16(reinterpret_cast<const uint8_t*>(host_bytes.data()), host_bytes.size())};
    patch_setup_t setup;
    setup.files = files.data();
    setup.expected = expected;
    setup.expected_count = 1;
    setup.game_name = "Morva";
    setup.picture_png = reinterpret_cast<const uint8_t*>(picture.data());
    setup.picture_size = picture.size();
    setup.icon_png = reinterpret_cast<const uint8_t*>(icon.data());
    setup.icon_size = icon.size();
    seen_t seen;
    setup.progress_shown = on_progress;
    setup.progress_user = &seen;
    plat::dialog_set_shown_hook(on_shown, &seen);
    EXPECT_EQ(patch_run(setup), patch_outcome_t::done);
    plat::dialog_set_shown_hook(nullptr, nullptr);

    ASSERT_EQ(seen.calls, 2);
    EXPECT_TRUE(seen.pressed);
    EXPECT_EQ(seen.text, PATCH_TEXT_VERSION);
    ASSERT_GT(seen.opened.width, BAR_X + BAR_W);
    // The picture's sky (5a8cc8) near its top left and the road (303034) across its lower part.
    const uint8_t* sky = pixel(seen.opened, PICTURE_X + 10, PICTURE_Y + 8);
    EXPECT_NEAR(sky[0], 0x5a, 12);
    EXPECT_NEAR(sky[2], 0xc8, 12);
    // The picture is drawn inside the box's 2-pixel frame, scaled from 264 x 142 to
    // 194 x 111: the road at (240, 108) of the picture lands at (176, 84).
    const uint8_t* road = pixel(seen.opened, PICTURE_X + 2 + 176, PICTURE_Y + 2 + 84);
    EXPECT_NEAR(road[0], 0x30, 12);
    EXPECT_NEAR(road[2], 0x34, 12);
    // The window's icon as the window manager gets it: the 32 x 32 truck, its blue ground
    // at the corner and its orange box at (10, 18).
    ASSERT_TRUE(seen.has_icon);
    ASSERT_EQ(seen.icon.width, 32);
    ASSERT_EQ(seen.icon.height, 32);
    const uint8_t* ground = pixel(seen.icon, 1, 1);
    EXPECT_NEAR(ground[0], 0x2c, 12);
    EXPECT_NEAR(ground[2], 0x94, 12);
    const uint8_t* box = pixel(seen.icon, 10, 18);
    EXPECT_NEAR(box[0], 0xe0, 12);
    EXPECT_NEAR(box[1], 0x70, 12);
    EXPECT_LT(bar_filled(seen.opened), 0.05) << "empty before patching";
    // "Patch !" and Exit: black labels before the click, greyed while it installs.
    ASSERT_GT(seen.installing.width, BAR_X + BAR_W);
    EXPECT_LT(darkest_label(seen.opened, 163, 18, 65, 34), 40);
    EXPECT_LT(darkest_label(seen.opened, 163, 57, 65, 15), 40);
    EXPECT_GT(darkest_label(seen.installing, 163, 18, 65, 34), 90) << "Patch ! greyed";
    EXPECT_GT(darkest_label(seen.installing, 163, 57, 65, 15), 90) << "Exit greyed";
    EXPECT_GT(bar_filled(seen.patched), 0.9) << "full after 13 of 13";
    EXPECT_EQ(read_file(install + "morvane"), contents[2]);
}

}  // namespace
