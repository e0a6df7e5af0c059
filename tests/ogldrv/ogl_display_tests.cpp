// OpenGL driver tests on a display: detection on the system's OpenGL, its capabilities and render paths, pixel formats and image capture
#include <gtest/gtest.h>

#include <vector>

#include "drivers/ogldrv/ogl_device.h"
#include "mvcore/math/shapes.h"
#include "platform/gl/gl_context.h"
#include "platform/window/window.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_test_host.h"

using namespace morva;

namespace {

// Runs the device on the system's own OpenGL with real windows, so the expected values describe
// the renderer at hand and not a script. The window system starts once for the suite, and each
// test resets and rebinds the host with real windows switched on. Detection fills the entry table
// and the capabilities that the pixel-format choice then depends on, while image capture needs the
// table and a current context. Tests that open a window of their own destroy its context before
// the window.
struct ogl_display_test_t : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_EQ(plat::window_system_init("ogl display tests"), plat::window_result_t::ok); }

    void SetUp() override
    {
        ogl_host_reset();
        ogl_host_real_windows = true;
        ogl_host_bind();
    }


    message_capture_t capture;
};

TEST_F(ogl_display_test_t, the_system_opengl_is_detected_with_its_capabilities_and_paths)
{
    ogldrv_device_t device(plat::gl_system_native());
    ASSERT_TRUE(device.detect()) << capture.all();
    EXPECT_TRUE(device.system_swap);
    EXPECT_TRUE(capture.has("[ogldrv] ICD OpenGL driver detected.", message_t::VERBOSE));
    // Compares the complete list, so a path that is added, dropped or moved fails the test.
    EXPECT_EQ(std::vector<int32_t>(device.paths, device.paths + device.path_count),
              (std::vector<int32_t>{1, 3, 13, 14, 4, 5, 2}));
    EXPECT_EQ(device.texture_units, 8);
    EXPECT_EQ(device.max_texture_size[0], 16384);
    // Mesa's software rasteriser offers 16 and filters without anisotropy here.
    EXPECT_TRUE(capture.has("[ogldrv] max anisotropy factor : 16", message_t::MESSAGE));
    EXPECT_TRUE(capture.has("[ogldrv] software rasteriser: anisotropic filtering off", message_t::MESSAGE));
    // The driver's reported factor of 16 is logged, but the stored capability is 1 because
    // anisotropic filtering is turned off for this rasteriser. Code that filters should read the
    // capability, not the logged number.
    EXPECT_FLOAT_EQ(device.caps.max_anisotropy[0], 1.0f);
    // The NV capabilities are separate flags: combine4 is on while the register combiners, texture
    // shader and NV programs are off.
    EXPECT_TRUE(device.caps.nv_combine4);
    EXPECT_FALSE(device.caps.register_combiners);
    EXPECT_FALSE(device.caps.register_combiners2);
    EXPECT_FALSE(device.caps.texture_shader);
    EXPECT_FALSE(device.caps.nv_fragment_program);
    EXPECT_FALSE(device.caps.nv_vertex_program);
    EXPECT_TRUE(device.caps.wgl_pbuffer);
    // The attributes for binding a pbuffer to a texture belong to WGL_ARB_render_texture. Its
    // absence agrees with the next test, where a request for such a format finds none.
    EXPECT_FALSE(device.caps.wgl_render_texture);
    EXPECT_NE(device.gl.glBindBufferARB, nullptr);
    EXPECT_NE(device.gl.glMapBufferARB, nullptr);
    EXPECT_NE(device.gl.glDrawRangeElements, nullptr);
    EXPECT_NE(device.gl.glCompressedTexImage2DARB, nullptr);
    EXPECT_NE(device.gl.glGetCompressedTexImageARB, nullptr);
    // Detection opens a window of its own to get a context and has to close it again before
    // returning.
    EXPECT_EQ(ogl_host_windows_open, 0) << "the test window is gone";
}

TEST_F(ogl_display_test_t, both_pixel_format_branches_find_a_pbuffer_capable_format)
{
    ogldrv_device_t device(plat::gl_system_native());
    ASSERT_TRUE(device.detect()) << capture.all();
    ASSERT_TRUE(device.caps.wgl_pixel_format);
    ASSERT_NE(device.gl.wglGetPixelFormatAttribivARB, nullptr);
    plat::gl_dc_t* dc = device.system().get_dc(plat::window_native(plat::window_default()));
    ASSERT_NE(dc, nullptr);
    // Asks for one attribute of one format on layer plane 0. The value starts at -1, so a query
    // that writes nothing cannot pass for 0 or 1.
    auto drawable = [&](int format, int attribute) {
        int value = -1;
        EXPECT_TRUE(device.gl.wglGetPixelFormatAttribivARB(dc, format, 0, 1, &attribute, &value));
        return value;
    };

    // The present field stays 0 for this first request. The descriptor branch finds a format all
    // the same, whereas the attribute branch lists flagged fields only and gets its flags below.
    r_pixelformat_request_t request{};
    request.color_bits = 24;
    request.depth_bits = 16;
    request.draw_to_window = true;
    request.double_buffer = true;
    int32_t format = 0;
    ASSERT_TRUE(device.caps.ati_fragment_shader) << "the descriptor branch is taken on this renderer";
    ASSERT_TRUE(device.pixelformat_choose(&request, &format)) << capture.all();
    EXPECT_GT(format, 0);
    EXPECT_EQ(drawable(format, plat::WGL_DRAW_TO_WINDOW_ARB), 1);
    EXPECT_EQ(drawable(format, plat::WGL_DRAW_TO_PBUFFER_ARB), 1);

    // Switching the ATI capabilities off by hand sends the same device down the
    // wglChoosePixelFormatARB branch, so both branches run on one renderer.
    device.caps.ati_fragment_shader.set(false);
    device.caps.ati_combine3.set(false);
    device.caps.atix_env_route.set(false);
    // The flags are assigned afresh. The request still holds true for draw_to_window and
    // double_buffer, but without their flags they are not asked for.
    request.present = R_PF_COLOR_BITS | R_PF_DEPTH_BITS | R_PF_DRAW_TO_PBUFFER | R_PF_ACCELERATION |
                      R_PF_SUPPORT_OPENGL;
    request.draw_to_pbuffer = true;
    request.support_opengl = true;
    request.acceleration = 2;
    // Clears the first branch's answer, so that it cannot be mistaken for a result of the second.
    format = 0;
    ASSERT_TRUE(device.pixelformat_choose(&request, &format)) << capture.all();
    EXPECT_EQ(drawable(format, plat::WGL_DRAW_TO_PBUFFER_ARB), 1);
    EXPECT_GE(drawable(format, plat::WGL_COLOR_BITS_ARB), 24);

    // The hidden window is there to provide a context. The device context and the format passed to
    // the pbuffer call come from the default window.
    plat::window_desc_t desc;
    desc.width = 16;
    desc.height = 16;
    desc.hidden = true;
    plat::window_t* window = plat::window_create(desc);
    ASSERT_NE(window, nullptr);
    plat::gl_context_t* context = plat::gl_context_create(window);
    ASSERT_NE(context, nullptr);
    // Creating a pbuffer goes further than reading the attribute: it shows that the chosen format
    // really works for one, and the width read back must be the 32 asked for.
    plat::wgl_pbuffer_t pbuffer = device.gl.wglCreatePbufferARB(dc, format, 32, 16, nullptr);
    ASSERT_NE(pbuffer, nullptr);
    int width = 0;
    EXPECT_TRUE(device.gl.wglQueryPbufferARB(pbuffer, plat::WGL_PBUFFER_WIDTH_ARB, &width));
    EXPECT_EQ(width, 32);
    EXPECT_TRUE(device.gl.wglDestroyPbufferARB(pbuffer));
    plat::gl_context_destroy(context);
    plat::window_destroy(window);

    // Asking for binding to textures finds nothing: the system does not offer it.
    request.present |= R_PF_BIND_TO_TEXTURE_RGBA;
    request.bind_to_texture_rgba = true;
    // The request differs from the one that succeeded only in the texture binding, so that alone
    // causes the failure.
    EXPECT_FALSE(device.pixelformat_choose(&request, &format));
    EXPECT_TRUE(capture.has("[ogldrv] wglChoosePixelFormatARB returned zero pixelformats", message_t::MESSAGE));
}

TEST_F(ogl_display_test_t, a_cleared_window_reads_back_exactly_with_rows_top_first)
{
    ogldrv_device_t device(plat::gl_system_native());
    ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
    // The odd width matters: a row takes 101 * 3 = 303 bytes, which an alignment of 4 would pad to
    // 304. Any padding would shift the following rows and show up as wrong pixels.
    const int width = 101, height = 37, band = 5;
    plat::window_desc_t desc;
    desc.title = "capture";
    desc.width = width;
    desc.height = height;
    plat::window_t* window = plat::window_create(desc);
    ASSERT_NE(window, nullptr);
    plat::gl_context_t* context = plat::gl_context_create(window);
    ASSERT_NE(context, nullptr) << plat::gl_failure_detail();
    const ogl_entry_table_t& gl = device.gl;
    gl.glViewport(0, 0, width, height);
    // A clear obeys the scissor box, so the test is switched off to let the first colour reach the
    // whole window.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // The bottom rows of the window in another colour.
    gl.glEnable(GL_SCISSOR_TEST);
    // The scissor box is measured from the lower left corner, so this covers the lowest 5 rows.
    gl.glScissor(0, 0, width, band);
    gl.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glFinish();

    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    // The order is left, right, top, bottom. With y counted upwards, top is the full height and
    // bottom is 0.
    rect_t rect{0.0f, float(width), float(height), 0.0f};
    ASSERT_TRUE(device.get_image(&rect, pixels.data()));
    GLint alignment = 0;
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the pack alignment is restored";
    // The clear colours times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    const uint8_t top[3] = {51, 102, 153};
    const uint8_t bottom[3] = {255, 0, 0};
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        // OpenGL delivers the lowest row first, but get_image returns the top row first. The red
        // band must therefore be the last five rows, y from 32 to 36.
        const uint8_t* expected = y >= height - band ? bottom : top;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            if (p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2])
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(device.check_errors("capture", __FILE__, __LINE__), false);
    plat::gl_context_destroy(context);
    plat::window_destroy(window);
}

}  // namespace
