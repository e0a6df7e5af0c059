// OpenGL shader tests on a display: the window fixture's set-up, tear-down, items, scene start and read-back
#include "tests/ogldrv/ogl_shader_window.h"

#include <dlfcn.h>

#include "drivers/ogldrv/ogl_buffer.h"
#include "drivers/ogldrv/ogl_context.h"
#include "mvcore/math/shapes.h"
#include "mvshared/mvshared_init.h"
#include "platform/window/window.h"
#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_test_window.h"

using namespace morva;

// Runs shader tests against a real window and reads one pixel back as the result. The window
// system starts once for the suite, while host, device, window and context are made anew for each
// test. A test makes its items with make(), opens a scene with begin(), draws, and checks
// centre(); the scene is ended by the tear-down, not by the test.
void ogl_shader_window_test_t::SetUpTestSuite()
{
    ASSERT_EQ(plat::window_system_init("ogl shader tests"), plat::window_result_t::ok);
    mvshared_init(dlopen(nullptr, RTLD_NOW));
}

void ogl_shader_window_test_t::SetUp()
{
    // The reset leaves ogl_host_real_windows alone, so it is set here. prepare_host() must follow
    // the reset, which would wipe what a fixture adds, and precede the bind.
    ogl_host_reset();
    ogl_host_real_windows = true;
    prepare_host();
    ogl_host_bind();
    ASSERT_TRUE(device.detect()) << capture.all();
    ASSERT_TRUE(device.init());
    context = ogl_open_test_window(device, "shaders", SIDE, &platform_window, &window);
    ASSERT_NE(context, nullptr) << capture.all();
}

void ogl_shader_window_test_t::TearDown()
{
    // Tear-down also runs after a failed set-up, when the context can still be null. Hardware
    // copies are freed first, while the context that frees them exists.
    if (context) {
        context->end_scene();
        for (c_item_t* item : loaded)
            if (item->has(CI_HW_VALID))
                context->hw_free(item);
        for (std::unique_ptr<ogl_test_texture_t>& texture : textures)
            context->texture_free(&texture->item);
        device.fbuffer_destroy(context);
    }
    ogl_staging_release();
    if (platform_window)
        plat::window_destroy(platform_window);
    device.shutdown();
}

c_item_t* ogl_shader_window_test_t::make(const unit_descriptor_t& type, const char* name, const char* text)
{
    c_item_t* item = items.make(type, name, text);
    loaded.push_back(item);
    return item;
}

void ogl_shader_window_test_t::begin()
{
    context->begin_scene(1);
    context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
    context->clear(true, true, false);
    ogl_pixel_view(context, SIDE);
    context->disable(R_STATE_DEPTH_TEST);
}

std::vector<int> ogl_shader_window_test_t::centre()
{
    device.gl.glFinish();
    std::vector<uint8_t> pixels(SIDE * SIDE * 3);
    rect_t rect{0.0f, float(SIDE), float(SIDE), 0.0f};
    EXPECT_TRUE(device.get_image(&rect, pixels.data()));
    // With SIDE 32 this is column 16 of row 16, at byte (16 * 32 + 16) * 3 = 1584.
    const uint8_t* p = &pixels[(size_t(SIDE / 2) * SIDE + SIDE / 2) * 3];
    return {p[0], p[1], p[2]};
}
