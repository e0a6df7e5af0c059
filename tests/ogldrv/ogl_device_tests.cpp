// OpenGL driver tests: error checks, display modes and gamma in and out of full screen, pixel-format choice and image capture
#include <gtest/gtest.h>

#include <vector>

#include "mvcore/math/shapes.h"
#include "tests/ogldrv/ogl_driver_fixture.h"

using namespace morva;

namespace {

// Runs the OpenGL device classes against a fake window system and a recording twin of the OpenGL
// library. Device tests put answers into ogl_script or system, call the device, then check its
// results, the fake system's counters, the twin's call log and the captured messages. Tests that
// call through the device's entry table fill it first, with ogldrv_read or probe. mode_fixture_t
// adds two display modes and a recognisable gamma ramp for the mode tests, while the gamma ramp
// and attribute list functions are called directly.
TEST_F(ogl_driver_test_t, check_errors_ends_at_the_second_invalid_operation)
{
    ogldrv_device_t device(system);
    ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
    // The scripted glGetError hands these out front first. Reading stops at the second
    // GL_INVALID_OPERATION, so four of the five codes are taken and GL_INVALID_VALUE is the one
    // left.
    ogl_script.errors = {GL_INVALID_ENUM, GL_INVALID_OPERATION, GL_OUT_OF_MEMORY, GL_INVALID_OPERATION,
                         GL_INVALID_VALUE};
    EXPECT_TRUE(device.check_errors("upload", "drivers\\ogldrv\\x.cpp", 12));
    EXPECT_EQ(ogl_script.errors.size(), 1u) << "the error after the second invalid operation stays unread";
    // The file name is logged with forward slashes although the call passes backslashes.
    EXPECT_TRUE(capture.has("[ogldrv]  drivers/ogldrv/x.cpp:12 upload - error 0x500 (invalid_enum)"))
        << capture.all();
    EXPECT_TRUE(capture.has("error 0x505 (out_of_memory)"));
    EXPECT_EQ(capture.count_of("(invalid_operation)"), 2u);

    // Drops the messages of the first call, so the checks below can only match the second.
    capture.entries.clear();
    ogl_script.errors = {GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW, 0x9999};
    // Without two invalid operations the queue is read until GL_NO_ERROR. The result is false
    // although three errors are logged, so false does not mean that no error was found.
    EXPECT_FALSE(device.check_errors(nullptr, "f.cpp", 3));
    EXPECT_TRUE(ogl_script.errors.empty());
    // The null title prints as nothing, which leaves two spaces before the dash.
    EXPECT_TRUE(capture.has("[ogldrv]  f.cpp:3  - error 0x503 (stack overflow)")) << capture.all();
    EXPECT_TRUE(capture.has("error 0x504 (stack_underflow)"));
    // A code without a known name is still logged, by its number alone.
    EXPECT_TRUE(capture.has("error 0x9999")) << capture.all();
}

// Gamma 1 spreads the 8-bit index evenly over 16 bits by multiplying by 257, so entry 255 becomes
// 255 * 257 = 65535, the full range.
TEST_F(ogl_driver_test_t, gamma_one_gives_the_identity_ramp)
{
    uint16_t ramp[3][256];
    ogl_gamma_ramp(1.0f, ramp);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ramp[c][i], 257 * i) << i;
    // Another gamma keeps both end points and bends the curve between them: at gamma 2, entry 64
    // lies above its identity value of 64 * 257 = 16448.
    ogl_gamma_ramp(2.0f, ramp);
    EXPECT_EQ(ramp[0][0], 0);
    EXPECT_EQ(ramp[0][255], 65535);
    EXPECT_GT(ramp[0][64], 257 * 64);
}

// The display's ramp starts at 100 + i, which differs from an identity ramp: entry 0 is 100 here
// and 0 there. Reading entry 0 therefore tells whether the display's own ramp is in place.
struct mode_fixture_t : ogl_driver_test_t {
    void SetUp() override
    {
        ogl_driver_test_t::SetUp();
        system.modes[0] = {800, 600, 32, 60};
        system.modes[1] = {1024, 768, 16, 75};
        system.mode_count = 2;
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                system.display_ramp[c][i] = uint16_t(100 + i);
    }
};

TEST_F(mode_fixture_t, windowed_mode_changes_neither_the_display_nor_its_gamma)
{
    ogldrv_device_t device(system);
    EXPECT_EQ(device.mode_count(), 2u);
    // The last argument selects full screen. With false, the mode index is accepted but nothing
    // reaches the display, and the later gamma and shutdown calls have nothing to apply or undo.
    EXPECT_TRUE(device.mode_init(1, 0, false));
    device.set_gamma(1.0f);
    device.mode_shutdown();
    EXPECT_EQ(system.change_calls, 0);
    EXPECT_EQ(system.restore_calls, 0);
    EXPECT_EQ(system.ramp_sets, 0);
    EXPECT_EQ(system.display_ramp[0][0], 100);
}

// Follows one full cycle: mode_init changes the mode and saves the ramp, set_gamma writes a new
// ramp, and mode_shutdown restores the mode and writes the saved ramp. That makes two ramp writes,
// one for the gamma and one for the restore.
TEST_F(mode_fixture_t, full_screen_sets_the_mode_and_gamma_and_restores_both)
{
    ogldrv_device_t device(system);
    r_display_mode_t mode;
    ASSERT_TRUE(device.mode_get(1, &mode));
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.refresh, 75u);
    // Two modes exist, so index 2 is the first one out of range.
    EXPECT_FALSE(device.mode_get(2, &mode));

    EXPECT_TRUE(device.mode_init(1, 0, true));
    EXPECT_EQ(system.last_change.width, 1024u);
    EXPECT_EQ(system.last_change.refresh, 75u) << "refresh 0 takes the mode's own";
    EXPECT_TRUE(capture.has("[ogldrv] CDS init: OK", message_t::MESSAGE));
    device.set_gamma(1.0f);
    EXPECT_EQ(system.ramp_sets, 1);
    // Identity values again, 255 * 257 = 65535 and 1 * 257 = 257, looked up in different colour
    // channels.
    EXPECT_EQ(system.display_ramp[1][255], 65535);
    EXPECT_EQ(system.display_ramp[2][1], 257);
    device.mode_shutdown();
    EXPECT_EQ(system.restore_calls, 1);
    EXPECT_EQ(system.ramp_sets, 2);
    EXPECT_EQ(system.display_ramp[0][0], 100) << "the ramp read at mode_init is back";

    // Back on the desktop, gamma stays alone.
    device.set_gamma(2.0f);
    EXPECT_EQ(system.ramp_sets, 2);

    // A refresh other than 0 overrides the mode's own rate, here 85 instead of 60.
    EXPECT_TRUE(device.mode_init(0, 85, true));
    EXPECT_EQ(system.last_change.refresh, 85u);
}

TEST_F(mode_fixture_t, full_screen_failures_are_reported)
{
    ogldrv_device_t device(system);
    // Both ends of the index range are checked: 5 lies past the two modes and -1 before the first.
    EXPECT_FALSE(device.mode_init(5, 0, true));
    EXPECT_TRUE(capture.has("[ogldrv] Unable to query mode params (5)"));
    EXPECT_FALSE(device.mode_init(-1, 0, true));

    // A mode change that returns -1 fails mode_init and leaves fullscreen false. The value 0 set
    // further down counts as success.
    system.change_result = -1;
    EXPECT_FALSE(device.mode_init(0, 0, true));
    EXPECT_TRUE(capture.has("[ogldrv] CDS init: FAIL", message_t::MESSAGE));
    EXPECT_FALSE(device.fullscreen);

    // The ramp cannot be read: the mode still changes, and shutting down writes no ramp.
    system.change_result = 0;
    system.ramp_readable = false;
    EXPECT_TRUE(device.mode_init(0, 0, true));
    // Gamma 0 is refused with a warning, so no ramp is written before the shutdown either.
    device.set_gamma(0.0f);
    EXPECT_TRUE(capture.has("[ogldrv] Ignoring gamma 0", message_t::WARNING));
    EXPECT_EQ(system.ramp_sets, 0);
    device.mode_shutdown();
    EXPECT_EQ(system.restore_calls, 1);
    EXPECT_EQ(system.ramp_sets, 0);

    // No default window: the mode change stands, the ramp is not read.
    system.ramp_readable = true;
    // Without a host window there is no device context to read the ramp through. That is logged
    // but does not fail mode_init, and ramp_saved stays false.
    ogl_host_windows = false;
    EXPECT_TRUE(device.mode_init(0, 0, true));
    EXPECT_TRUE(capture.has("[ogldrv] Failed to get DC in mode_init (0x57)")) << capture.all();
    EXPECT_FALSE(device.ramp_saved);
}

// The modes come from the device itself: no mode is put into the fake system, yet four are listed.
// Starting one in full screen makes no mode change call on the system.
TEST_F(ogl_driver_test_t, the_3dfx_device_has_four_fixed_modes)
{
    ogldrv_3dfx_device_t device(system);
    EXPECT_EQ(device.mode_count(), 4u);
    r_display_mode_t mode;
    EXPECT_FALSE(device.mode_get(4, &mode));
    ASSERT_TRUE(device.mode_get(3, &mode));
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.height, 768u);
    EXPECT_EQ(mode.bits_per_pixel, 16u);
    EXPECT_EQ(mode.refresh, 0u);
    EXPECT_TRUE(device.mode_init(0, 0, true));
    EXPECT_EQ(system.change_calls, 0);
}

// A field counts only when its flag is in present. The stencil bits are filled in but not flagged,
// which is why they are missing from the attribute list expected further down.
r_pixelformat_request_t window_request()
{
    r_pixelformat_request_t request{};
    request.color_bits = 32;
    request.depth_bits = 24;
    request.stencil_bits = 8;
    request.draw_to_window = true;
    request.double_buffer = true;
    request.support_opengl = true;
    request.acceleration = 2;
    request.present = R_PF_COLOR_BITS | R_PF_DEPTH_BITS | R_PF_DRAW_TO_WINDOW | R_PF_ACCELERATION |
                      R_PF_DOUBLE_BUFFER | R_PF_SUPPORT_OPENGL;
    return request;
}

TEST_F(ogl_driver_test_t, pixel_format_choice_takes_the_branch_the_extensions_decide)
{
    // Both extensions are offered together, so the test shows which one wins: the ATI one sends
    // the choice to the system's descriptor call instead of wglChoosePixelFormatARB.
    ogl_script.extensions = "GL_ATI_fragment_shader";
    ogl_script.wgl_extensions = "WGL_ARB_pixel_format";
    {
        ogldrv_device_t device(system);
        probe(device);
        ASSERT_TRUE(device.caps.wgl_pixel_format);
        system.chosen_format = 7;
        r_pixelformat_request_t request = window_request();
        int32_t format = -1;
        EXPECT_TRUE(device.pixelformat_choose(&request, &format));
        EXPECT_EQ(format, 7);
        EXPECT_EQ(system.chooses, 1) << "an ATI fragment shader ignores the pixel-format extension";
        EXPECT_EQ(system.last_wanted.color_bits, 32);
        // The descriptor flags come from the three booleans set in window_request.
        EXPECT_EQ(system.last_wanted.flags, plat::GL_PFD_SUPPORT_OPENGL | plat::GL_PFD_DOUBLEBUFFER |
                                                plat::GL_PFD_DRAW_TO_WINDOW);
        EXPECT_TRUE(ogl_twin_calls_of("wglChoosePixelFormatARB").empty());
    }
    // The WGL extension string stays as it was, so the missing ATI extension alone moves the
    // choice to wglChoosePixelFormatARB.
    ogl_script.extensions = "";
    {
        ogldrv_device_t device(system);
        probe(device);
        system.chooses = 0;
        r_pixelformat_request_t request = window_request();
        int32_t format = -1;
        // The twin finds no format.
        EXPECT_FALSE(device.pixelformat_choose(&request, &format));
        // The output is overwritten even on failure: it started at -1 and comes back as 0.
        EXPECT_EQ(format, 0);
        EXPECT_EQ(system.chooses, 0);
        EXPECT_EQ(ogl_twin_calls_of("wglChoosePixelFormatARB").size(), 1u);
        EXPECT_TRUE(capture.has("[ogldrv] Failed wglChoosePixelFormatARB (0x57)", message_t::MESSAGE));
    }
    // Every device context obtained so far has been released, including the one used by the failed
    // choice.
    EXPECT_EQ(system.dcs_got, system.dcs_released);
    ogl_host_windows = false;
    ogldrv_device_t device(system);
    r_pixelformat_request_t request = window_request();
    int32_t format = -1;
    EXPECT_FALSE(device.pixelformat_choose(&request, &format));
    EXPECT_TRUE(capture.has("[ogldrv] Failed to get DC in pixelformat_choose (0x57)"));
}

TEST(ogl_pixelformat_attributes, lists_present_entries_in_order)
{
    r_pixelformat_request_t request = window_request();
    request.draw_to_pbuffer = true;
    request.swap_method = 1;
    request.pixel_type = 0;
    // Binding to RGB textures is flagged as present while its value stays false. It must then be
    // listed with 0, which differs from being left out.
    request.present |= R_PF_DRAW_TO_PBUFFER | R_PF_SWAP_METHOD | R_PF_PIXEL_TYPE | R_PF_BIND_TO_TEXTURE_RGB;
    int list[64];
    unsigned n = ogldrv_device_base_t::pixelformat_attributes(request, list, 64);
    // Names and values alternate, and request codes are translated: acceleration 2 becomes full,
    // swap method 1 becomes copy and pixel type 0 becomes RGBA. The ten pairs make n equal to 20.
    std::vector<int> expected = {plat::WGL_COLOR_BITS_ARB, 32, plat::WGL_DEPTH_BITS_ARB, 24,
                                 plat::WGL_DRAW_TO_WINDOW_ARB, 1, plat::WGL_ACCELERATION_ARB,
                                 plat::WGL_FULL_ACCELERATION_ARB, plat::WGL_PIXEL_TYPE_ARB, plat::WGL_TYPE_RGBA_ARB,
                                 plat::WGL_SWAP_METHOD_ARB, plat::WGL_SWAP_COPY_ARB, plat::WGL_DOUBLE_BUFFER_ARB, 1,
                                 plat::WGL_SUPPORT_OPENGL_ARB, 1, plat::WGL_DRAW_TO_PBUFFER_ARB, 1,
                                 plat::WGL_BIND_TO_TEXTURE_RGB_ARB, 0};
    EXPECT_EQ(std::vector<int>(list, list + n), expected);

    // An unknown acceleration adds nothing; a short list is never overrun.
    request.acceleration = 7;
    n = ogldrv_device_base_t::pixelformat_attributes(request, list, 64);
    // The first three pairs are unchanged. Index 6, where the acceleration stood, now holds the
    // pixel type, so the unknown value drops its name as well.
    EXPECT_EQ(std::vector<int>(list, list + 6), std::vector<int>(expected.begin(), expected.begin() + 6));
    EXPECT_EQ(list[6], plat::WGL_PIXEL_TYPE_ARB);
    // The array has five elements but the call is told four, so the last one is a guard that must
    // keep its -1. One pair, two integers, is reported as written.
    int short_list[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(ogldrv_device_base_t::pixelformat_attributes(request, short_list, 4), 2u);
    EXPECT_EQ(short_list[4], -1);
}

TEST_F(ogl_driver_test_t, get_image_reads_rows_packed_tight_and_restores_the_alignment)
{
    ogldrv_device_t device(system);
    ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
    // Width is 7.9 - 2 with the fraction dropped, 5, and height is 13 - 10 = 3. Reading starts at
    // left 2 and bottom 10, because OpenGL counts rows upwards.
    rect_t rect{2.0f, 7.9f, 13.0f, 10.0f};  // left, right, top, bottom
    // A row takes 5 * 3 = 15 bytes. With a pack alignment of 4 each row would be padded to 16 and
    // the data would no longer fit this layout, hence the switch to 1.
    std::vector<uint8_t> pixels(5 * 3 * 3);
    ASSERT_TRUE(device.get_image(&rect, pixels.data()));
    std::vector<std::string> order;
    for (const ogl_twin_call_t& call : ogl_twin_calls)
        order.push_back(call.name + (call.name == "glPixelStorei" ? " " + std::to_string(call.args[1].word) : ""));
    // The whole log is compared, so the alignment must be set before the read and put back after
    // it, with no other recorded call.
    EXPECT_EQ(order, (std::vector<std::string>{"glPixelStorei 1", "glReadPixels", "glPixelStorei 4"}));
    auto read = ogl_twin_calls_of("glReadPixels");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].args[0].word, 2u);
    EXPECT_EQ(read[0].args[1].word, 10u);
    EXPECT_EQ(read[0].args[2].word, 5u);
    EXPECT_EQ(read[0].args[3].word, 3u);
    EXPECT_EQ(read[0].args[4].word, uint64_t(GL_RGB));
}

}  // namespace
