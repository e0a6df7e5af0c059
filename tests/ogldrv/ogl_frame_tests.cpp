// OpenGL frame tests on a display: a window's framebuffer context clears, draws an indexed triangle from buffer objects, and immediate lines reach a PNG
#include <gtest/gtest.h>
#include <png.h>

#include <dlfcn.h>

#include <vector>

#include "drivers/ogldrv/ogl_buffer.h"
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_device.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/math/shapes.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/r_lines.h"
#include "platform/window/window.h"
#include "tests/mvcore/image/memory_file.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_test_window.h"

using namespace morva;

namespace {

// Draws into a real 64 by 64 window through the driver, reads the framebuffer back and checks
// single pixels. The window system and the math kernels come up once for the suite, while each
// test gets its own device and context and gives them back in reverse order. One test follows the
// path of buffer objects, streams and an indexed draw; the other draws a line, encodes the picture
// into memory and decodes it again with libpng. Both call glFinish before they read pixels.
constexpr int SIDE = 64;

struct ogl_frame_test_t : ::testing::Test {
    static void SetUpTestSuite()
    {
        ASSERT_EQ(plat::window_system_init("ogl frame tests"), plat::window_result_t::ok);
        // The plain kernels: the lines transform their points through them.
        matrix_kernels_set_generic();
        mm_memcpy_set_generic();
        mvshared_init(dlopen(nullptr, RTLD_NOW));
    }

    void SetUp() override
    {
        ogl_host_reset();
        ogl_host_real_windows = true;
        ogl_host_bind();
        ASSERT_TRUE(device.detect()) << capture.all();
        ASSERT_TRUE(device.init());
        context = ogl_open_test_window(device, "frame", SIDE, &platform_window, &window);
        ASSERT_NE(context, nullptr) << capture.all();
        EXPECT_EQ(ogl_host_rendering_device, &device);
    }

    // Runs even when an assertion in SetUp failed half way, so the context and the window are
    // tested for null first. The context goes before its window and before the device shuts down.
    void TearDown() override
    {
        if (context)
            device.fbuffer_destroy(context);
        EXPECT_EQ(ogl_host_rendering_device, nullptr);
        ogl_staging_release();
        if (platform_window)
            plat::window_destroy(platform_window);
        device.shutdown();
    }

    // The framebuffer, top row first.
    std::vector<uint8_t> image()
    {
        std::vector<uint8_t> pixels(SIDE * SIDE * 3);
        rect_t rect{0.0f, float(SIDE), float(SIDE), 0.0f};
        EXPECT_TRUE(device.get_image(&rect, pixels.data()));
        return pixels;
    }
    // Rows are packed with three bytes a pixel: (32, 40) starts at byte (40 * 64 + 32) * 3 = 7776.
    // The pointer is good only as long as the vector lives.
    static const uint8_t* at(const std::vector<uint8_t>& pixels, int x, int y_from_top)
    {
        return &pixels[(size_t(y_from_top) * SIDE + x) * 3];
    }

    void orthographic()
    {
        ogl_pixel_view(context, SIDE);
    }

    // Declared before the device, so it is built first and destroyed last.
    message_capture_t capture;
    ogldrv_device_t device{plat::gl_system_native()};
    plat::window_t* platform_window = nullptr;
    oswindow_t window{};
    ogldrv_context_t* context = nullptr;
};

// The tolerance of 1 absorbs rounding between float and 8-bit colours. The pointer expression is
// evaluated three times, so it must have no side effects.
#define EXPECT_RGB(p, r, g, b)        \
    do {                              \
        EXPECT_NEAR((p)[0], (r), 1); \
        EXPECT_NEAR((p)[1], (g), 1); \
        EXPECT_NEAR((p)[2], (b), 1); \
    } while (0)

TEST_F(ogl_frame_test_t, an_indexed_triangle_from_buffer_objects_shows_over_the_clear_colour)
{
    ASSERT_TRUE(device.caps.vbo);
    context->begin_scene(1);
    context->clear_color(vec_t<float, 4>(0.2f, 0.4f, 0.6f, 1.0f));
    context->clear(true, true, false);
    orthographic();

    // Coordinates are pixels counted from the bottom left. The centroid is ((8 + 56 + 32) / 3, (8
    // + 8 + 56) / 3) = (32, 24), well inside the triangle.
    const float corners[9] = {8.0f, 8.0f, 0.0f, 56.0f, 8.0f, 0.0f, 32.0f, 56.0f, 0.0f};
    const uint16_t order[3] = {0, 1, 2};
    r_buffer_t vertices{};
    vertices.size = sizeof corners;
    vertices.flags = R_BUFFER_VERTEX;
    r_buffer_t indices{};
    indices.size = sizeof order;
    indices.flags = R_BUFFER_INDEX;
    ASSERT_TRUE(device.buffer_create(&vertices));
    ASSERT_TRUE(device.buffer_create(&indices));
    EXPECT_NE(static_cast<ogldrv_buffer_t*>(vertices.base)->object(), 0u);
    void* block = vertices.base->open();
    ASSERT_NE(block, nullptr);
    std::memcpy(block, corners, sizeof corners);
    vertices.base->close();
    indices.base->fill(order);

    const uint8_t colour[4] = {250, 10, 20, 255};
    r_vertex_streams_t streams{};
    streams.stream_count = R_STREAMS_BY_FIBRE;
    streams.vertex_count = 3;
    streams.streams[0].buffer = &vertices;
    streams.streams[0].format = packet_float3;
    // The colour comes from client memory, not from a buffer object: one constant value serves the
    // three vertices, and its address must stay good until the draw is done.
    streams.streams[3].buffer = gfx_get_default_buffer();
    streams.streams[3].data = reinterpret_cast<uintptr_t>(colour);
    streams.streams[3].format = packet_ubyte4_const;
    // Zeroed after the clear, so the counts checked below belong to this one draw.
    context->reset_stats();
    context->commit_state();
    context->vertex_stream(&streams);
    r_index_stream_t index{};
    index.buffer = &indices;
    index.format = packet_ushort1;
    index.count = 3;
    context->index_stream(&index);
    context->draw(0);
    context->vertex_stream(nullptr);
    context->end_scene();
    device.gl.glFinish();

    EXPECT_EQ(context->stats[0], 1u);
    EXPECT_EQ(context->stats[2], 3u);
    EXPECT_EQ(context->stats[3], 3u);
    EXPECT_EQ(context->stats[4], 1u);
    std::vector<uint8_t> pixels = image();
    // The centroid (32, 24 from the bottom) is 40 rows from the top.
    EXPECT_RGB(at(pixels, 32, SIDE - 24), 250, 10, 20);
    // The pixel near the top left corner lies outside the triangle and keeps the clear colour: 0.2
    // * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
    EXPECT_RGB(at(pixels, 1, 1), 51, 102, 153);
    EXPECT_EQ(device.check_errors("frame", __FILE__, __LINE__), false) << capture.all();
    device.buffer_destroy(&vertices);
    device.buffer_destroy(&indices);
}

TEST_F(ogl_frame_test_t, immediate_lines_reach_a_saved_png)
{
    context->begin_scene(1);
    context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
    context->clear(true, true, false);
    orthographic();
    // A height of 20.5 runs through the centres of pixel row 20, so the line does not sit on the
    // border between two rows.
    const vec_t<float, 3> line[2] = {vec_t<float, 3>(0.0f, 20.5f, 0.0f), vec_t<float, 3>(64.0f, 20.5f, 0.0f)};
    const mat_sq_t<float, 4> identity(1.0f);
    gfx_line_strip(context, line, 2, 0xFF00FF00u, &identity);  // opaque green
    context->end_scene();
    device.gl.glFinish();

    std::vector<uint8_t> pixels = image();
    hbmp_t bitmap{SIDE, SIDE, 1, 1, hbmp_rgb, pixels.data()};
    memory_file_t file;
    ASSERT_TRUE(png_save(&file, &bitmap));

    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, file.bytes.data(), file.bytes.size()));
    // Must be set before PNG_IMAGE_SIZE, which depends on it: 64 * 64 * 3 = 12288 bytes.
    decoded.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> read(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, read.data(), 0, nullptr));
    ASSERT_EQ(decoded.width, uint32_t(SIDE));
    // Row 20 from the bottom is row 43 from the top.
    EXPECT_RGB(&read[(size_t(SIDE - 21) * SIDE + 32) * 3], 0, 255, 0);
    EXPECT_RGB(&read[(size_t(5) * SIDE + 32) * 3], 0, 0, 0);
}

}  // namespace
