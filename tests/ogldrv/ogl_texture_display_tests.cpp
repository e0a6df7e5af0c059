// OpenGL texture tests on a display: a PNG and a DXT1 .dds drawn on a quad, cube faces, off-screen and shared drawables copied into textures
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_device.h"
#include "drivers/ogldrv/ogl_drawable.h"
#include "host_api/oswindow.h"
#include "mvcore/math/shapes.h"
#include "platform/window/window.h"
#include "tests/loaders/image_fixtures.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_test_window.h"
#include "tests/ogldrv/ogl_test_textures.h"

using namespace morva;

namespace {

// Uploads textures through the driver and compares the pixels that come back. The fixture opens a
// 64 x 64 window with a context for each test; draw_texture() covers it with a quad and returns
// the image, and at() picks single pixels out. The drawable tests first fill a texture by copying
// from a pbuffer or from the window's back buffer, then draw it in the same way. Textures have to
// be freed before the context goes, which the tear-down checks through the render process's hold
// count.
constexpr int SIDE = 64;

// Members are released in dependency order: the context before its window, and the device last. A
// test that stops early in set-up leaves the pointers null, and the tear-down skips them.
struct ogl_texture_display_test_t : ::testing::Test {
    static void SetUpTestSuite()
    {
        ASSERT_EQ(plat::window_system_init("ogl texture tests"), plat::window_result_t::ok);
    }

    void SetUp() override
    {
        ogl_host_reset();
        ogl_host_textures_reset();
        ogl_host_real_windows = true;
        ogl_host_bind();
        ASSERT_TRUE(device.detect()) << capture.all();
        ASSERT_TRUE(device.init());
        context = ogl_open_test_window(device, "textures", SIDE, &platform_window, &window);
        ASSERT_NE(context, nullptr) << capture.all();
    }

    void TearDown() override
    {
        if (context)
            device.fbuffer_destroy(context);
        if (platform_window)
            plat::window_destroy(platform_window);
        device.shutdown();
        // Textures hold the render process while they are loaded, so a count other than zero means
        // a test left one behind.
        EXPECT_EQ(ogl_host_render_process.hold_count, 0) << "every texture freed";
    }

    // The framebuffer, top row first.
    std::vector<uint8_t> image()
    {
        // Waits until the drawing is complete before the pixels are read.
        device.gl.glFinish();
        std::vector<uint8_t> pixels(SIDE * SIDE * 3);
        rect_t rect{0.0f, float(SIDE), float(SIDE), 0.0f};
        EXPECT_TRUE(device.get_image(&rect, pixels.data()));
        return pixels;
    }
    static std::vector<int> at(const std::vector<uint8_t>& pixels, int x, int y_from_top)
    {
        // Three bytes a pixel, rows from the top: x 16, y 48 is at (48 * 64 + 16) * 3 = 9264.
        const uint8_t* p = &pixels[(size_t(y_from_top) * SIDE + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // A quad over the whole target in device coordinates, the texture's first row at the
    // top, in white or the colour given.
    void quad(const float* colour = nullptr)
    {
        // These calls go to whichever context is current, so the same quad serves the window and
        // the off-screen drawable.
        const ogl_entry_table_t& gl = device.gl;
        if (colour)
            gl.glColor3fv(colour);
        else
            gl.glColor3f(1.0f, 1.0f, 1.0f);
        gl.glBegin(GL_QUADS);
        // The bottom edge takes t = 1 and the top edge t = 0. OpenGL places the first row of
        // uploaded data at t = 0, so the image appears upright.
        gl.glTexCoord2f(0.0f, 1.0f);
        gl.glVertex2f(-1.0f, -1.0f);
        gl.glTexCoord2f(1.0f, 1.0f);
        gl.glVertex2f(1.0f, -1.0f);
        gl.glTexCoord2f(1.0f, 0.0f);
        gl.glVertex2f(1.0f, 1.0f);
        gl.glTexCoord2f(0.0f, 0.0f);
        gl.glVertex2f(-1.0f, 1.0f);
        gl.glEnd();
    }

    // Draws the texture over the window and reads the window back.
    std::vector<uint8_t> draw_texture(c_item_t* texture)
    {
        context->begin_scene(1);
        context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
        context->clear(true, true, false);
        context->disable(R_STATE_DEPTH_TEST);
        context->texture_object(0, texture);
        // quad() calls OpenGL directly, so the context's state is committed before it.
        context->commit_state();
        quad();
        // Read before the scene ends, so nothing end_scene() does to the buffers can change the
        // result.
        std::vector<uint8_t> pixels = image();
        context->end_scene();
        return pixels;
    }

    message_capture_t capture;
    ogldrv_device_t device{plat::gl_system_native()};
    plat::window_t* platform_window = nullptr;
    oswindow_t window{};
    ogldrv_context_t* context = nullptr;
};

using rgb_t = std::vector<int>;
const rgb_t red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255}, white = {255, 255, 255};

TEST_F(ogl_texture_display_test_t, a_png_texture_shows_its_four_pixels)
{
    // A 2 x 2 PNG made here and decoded as any PNG file would be.
    image_fixtures::bytes_t file =
        image_fixtures::make_png({2, 2, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, {}, {}});
    png_image decoded{};
    // libpng checks the version field before it reads anything, so it is set first.
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, file.data(), file.size()));
    // The size below depends on the format, so the format is chosen before it is computed: 2 * 2 *
    // 3 = 12 bytes.
    decoded.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgb.data(), 0, nullptr));

    ogl_test_texture_t texture(TOBJ_MAP_2D, "/quad.tobj");
    // Replaces the constructor's linear filters, which would blend neighbours: the centre of pixel
    // 16 lies at 16.5 / 64 * 2 = 0.516 texels, slightly past the first texel's centre at 0.5.
    texture.texobj.header.min_filter = texture.texobj.header.mag_filter = 0;
    texture.set_map(0, 2, 2, hbmp_rgb, 1, rgb);
    std::vector<uint8_t> pixels = draw_texture(&texture.item);
    // Each texel covers 32 x 32 pixels, so these four points lie in the middle of the quadrants.
    EXPECT_EQ(at(pixels, 16, 16), red) << capture.all();
    EXPECT_EQ(at(pixels, 48, 16), green);
    EXPECT_EQ(at(pixels, 16, 48), blue);
    EXPECT_EQ(at(pixels, 48, 48), white);
    EXPECT_TRUE(texture.item.has(CI_HW_VALID));
    EXPECT_EQ(device.check_errors("png", __FILE__, __LINE__), false) << capture.all();
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_display_test_t, a_dxt1_dds_shows_its_block_colours_with_and_without_s3tc)
{
    // An 8 x 8 .dds of four DXT1 blocks, each all colour 0: red, green, blue, white.
    image_fixtures::bytes_t file = image_fixtures::make_dds("DXT1", 8, 8, 1, 32);
    // Colours in 5-6-5 bits: 0xF800 sets the five red bits, 0x07E0 the six green ones and 0x001F
    // the five blue ones.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int b = 0; b < 4; ++b) {
        // The pixel data follows the 4-byte magic and the 124-byte header, and a DXT1 block takes
        // 8 bytes, so block 2, the bottom left one, starts at 144.
        uint8_t* block = file.data() + 128 + 8 * b;
        // Zero index bits make each texel of the block use colour 0.
        std::memset(block, 0, 8);
        // The colour is stored low byte first, so 0xF800 becomes 00 F8.
        block[0] = uint8_t(colours[b]);
        block[1] = uint8_t(colours[b] >> 8);
    }
    const std::vector<uint8_t> blocks(file.begin() + 128, file.end());
    const bool s3tc = bool(device.caps.s3tc);
    // The second round hides the extension from the driver to test its path without it. Where the
    // display lacks s3tc, both rounds take that path.
    for (bool offered : {s3tc, false}) {
        device.caps.s3tc.set(offered);
        // A new texture each round, so the upload happens again under the changed capability.
        ogl_test_texture_t texture(TOBJ_MAP_2D, "/blocks.tobj");
        texture.texobj.header.min_filter = texture.texobj.header.mag_filter = 0;
        texture.set_map(0, 8, 8, hbmp_dxt1, 1, blocks);
        std::vector<uint8_t> pixels = draw_texture(&texture.item);
        EXPECT_EQ(at(pixels, 16, 16), red) << "s3tc " << offered << capture.all();
        EXPECT_EQ(at(pixels, 48, 16), green) << "s3tc " << offered;
        EXPECT_EQ(at(pixels, 16, 48), blue) << "s3tc " << offered;
        EXPECT_EQ(at(pixels, 48, 48), white) << "s3tc " << offered;
        context->texture_free(&texture.item);
    }
    // Puts the detected capability back before the device is used further.
    device.caps.s3tc.set(s3tc);
    EXPECT_EQ(device.check_errors("dxt1", __FILE__, __LINE__), false) << capture.all();
}

TEST_F(ogl_texture_display_test_t, a_cube_map_uploads_six_faces)
{
    ASSERT_TRUE(device.caps.cube_map);
    const uint8_t colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    ogl_test_texture_t texture(TOBJ_MAP_CUBE, "/sky.tobj");
    for (unsigned face = 0; face < 6; ++face) {
        std::vector<uint8_t> bytes;
        // Sixteen texels of one colour fill a 4 x 4 face.
        for (int i = 0; i < 16; ++i)
            bytes.insert(bytes.end(), colours[face], colours[face] + 3);
        texture.set_map(face, 4, 4, hbmp_rgb, 1, bytes);
    }
    context->begin_scene(1);
    context->texture_object(0, &texture.item);
    // glGetTexImage below reads the texture that is bound, so the upload must have worked and the
    // binding must stay until the loop ends.
    ASSERT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT)) << capture.all();
    for (unsigned face = 0; face < 6; ++face) {
        uint8_t read[4 * 4 * 3] = {};
        // The six face targets have consecutive values, so adding the index selects the face. A
        // row is 4 * 3 = 12 bytes, a multiple of the default pack alignment of 4, so the rows have
        // no padding.
        device.gl.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB, GL_UNSIGNED_BYTE, read);
        EXPECT_EQ(std::memcmp(read, colours[face], 3), 0) << "face " << face;
        // Byte 45 is 15 * 3, the last texel; with the first one checked above, this covers both
        // ends of the face.
        EXPECT_EQ(std::memcmp(read + 45, colours[face], 3), 0) << "face " << face;
    }
    context->end_scene();
    EXPECT_EQ(device.check_errors("cube", __FILE__, __LINE__), false) << capture.all();
    context->texture_free(&texture.item);
}

TEST_F(ogl_texture_display_test_t, an_off_screen_drawable_renders_into_its_texture)
{
    // Without render-to-texture the drawing has to reach the texture by a copy, which is the path
    // tested here.
    EXPECT_FALSE(device.caps.wgl_render_texture) << "render-to-texture is not offered here";
    bool pbuffers = false;
    ASSERT_TRUE(context->get_attribute(2, &pbuffers));
    ASSERT_TRUE(pbuffers) << "pbuffers are offered";

    ogl_test_texture_t texture(TOBJ_MAP_2D, "/mirror.tobj");
    // No map is set; the drawable takes its size from the description.
    texture.texobj.width = texture.texobj.height = 32;
    r_drawable_t* drawable = device.drawable_create(false, &texture.item);
    ASSERT_NE(drawable, nullptr) << capture.all();
    EXPECT_TRUE(capture.has("[ogldrv] Created pbuffer", message_t::MESSAGE));
    int32_t width = 0, height = 0;
    drawable->get_size(&width, &height);
    EXPECT_EQ(width, 32);
    r_context_t* off_screen = drawable->get_context();
    ASSERT_NE(off_screen, context);
    off_screen->get_size(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    c_item_t* target = off_screen->get_target_texture();
    EXPECT_EQ(target, &texture.item);
    // get_target_texture() hands out a counted reference, and the reference count checked at the
    // end is right only if it is given back.
    target->release();

    // A red quad over a black clear, then copied into the texture.
    off_screen->begin_scene(1);
    off_screen->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
    off_screen->clear(true, true, false);
    off_screen->disable(R_STATE_DEPTH_TEST);
    off_screen->commit_state();
    const float colour[3] = {1.0f, 0.0f, 0.0f};
    quad(colour);
    // The copy is made while the off-screen scene is still open.
    drawable->end_update(0);
    off_screen->end_scene();
    EXPECT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT));

    off_screen->begin_scene(1);
    drawable->end_update(8);
    EXPECT_TRUE(capture.has("[ogldrv] pbuffer_end_update: invalid attribute"));
    off_screen->end_scene();

    std::vector<uint8_t> pixels = draw_texture(&texture.item);
    EXPECT_EQ(at(pixels, 32, 32), red) << capture.all();
    // A point near the bottom left corner as well as the middle, since the whole texture must have
    // been filled: pixel (2, 61) shows texel (1, 30) of the 32 x 32 texture.
    EXPECT_EQ(at(pixels, 2, 61), red);
    EXPECT_EQ(device.check_errors("pbuffer", __FILE__, __LINE__), false) << capture.all();

    // Destroying the drawable also frees the texture's hardware copy, so this test needs no
    // texture_free().
    device.drawable_destroy(drawable);
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
    // The one reference left is the one the test item starts with.
    EXPECT_EQ(texture.item.ref_count, 1u) << "the drawable and its pbuffer let go";
    EXPECT_EQ(device.current_context, context) << "the window's context is current again";
}

TEST_F(ogl_texture_display_test_t, a_shared_drawable_must_fit_the_window_and_copies_its_back_buffer)
{
    ogl_test_texture_t large(TOBJ_MAP_2D, "/large.tobj");
    // Twice the window's side of 64, so a drawable that shares the window's framebuffer cannot
    // hold it.
    large.texobj.width = large.texobj.height = 128;
    EXPECT_EQ(device.drawable_create(true, &large.item), nullptr);
    EXPECT_TRUE(capture.has(
        "[ogldrv] Shared drawable must fit within framebuffer - can not create drawable of 128x128 pixels."));
    EXPECT_FALSE(large.item.has(CI_HW_VALID));

    ogl_test_texture_t texture(TOBJ_MAP_2D, "/shared.tobj");
    texture.texobj.width = texture.texobj.height = 16;
    r_drawable_t* drawable = device.drawable_create(true, &texture.item);
    ASSERT_NE(drawable, nullptr) << capture.all();
    // A shared drawable has no context of its own; drawing goes to the window's.
    EXPECT_EQ(drawable->get_context(), context);
    context->begin_scene(1);
    context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 1.0f, 1.0f));
    context->clear(true, true, false);
    // Copies the back buffer before the scene ends, while it still holds the blue clear.
    drawable->end_update(0);
    context->end_scene();
    std::vector<uint8_t> pixels = draw_texture(&texture.item);
    // draw_texture() clears to black first, so blue here can only have come from the texture.
    EXPECT_EQ(at(pixels, 32, 32), blue) << capture.all();
    drawable->end_update(8);
    EXPECT_TRUE(capture.has("[ogldrv] ogldrv_fbuffer: surface_end_update(): invalid attribute."));
    device.drawable_destroy(drawable);
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
}

}  // namespace
