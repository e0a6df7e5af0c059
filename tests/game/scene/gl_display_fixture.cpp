// test support: the real host drawing through the OpenGL driver plug-in into a small window with the shader library, read back
#include "tests/game/scene/gl_display_fixture.h"

#include <cstdlib>

#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/test_paths.h"

using namespace morva;

std::string text(const colour_t& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

void gl_display_test_t::SetUp()
{
    gfx_host_test_t::SetUp();
    // The host's start-up chooses the matrix kernels; these test programs start the host
    // without it.
    matrix_kernels_set_generic();
    // The last argument 0 keeps a driver already chosen in the environment; x11 is just the
    // fallback.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    data = std::make_unique<dir_device_t>(test_path("MORVA_DATA_DIR"), false);
    ASSERT_TRUE(ufs_mount_device(data.get(), "", 50));
    generated = std::make_unique<dir_device_t>(test_path("MORVA_GEN_DIR"), false);
    ASSERT_TRUE(ufs_mount_device(generated.get(), "", 51));
    mvshared_startup();
    gfx_startup();
    ASSERT_TRUE(oswindow_init(string(m_title), "", 0));
    ASSERT_NE(dll_register(string("../run/lib/ogldrv")), nullptr) << m_messages.all();
    ASSERT_NE(dll_register(string("../run/lib/loaders")), nullptr) << m_messages.all();
    gfx_init_devices();
    window = oswindow_create(OSWINDOW_MAIN, string(""), 0, SIZE, SIZE, false);
    ASSERT_NE(window, nullptr);
    open_render_context("ogldrv", window, &device, &context);
    // A failed ASSERT inside open_render_context returns from that function alone, so SetUp must
    // check and stop here itself.
    if (HasFatalFailure())
        return;

    game_bind_host(plat::dl_program());
    ASSERT_TRUE(common_create_usystem());
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_TRUE(shaderlib_init());
    ASSERT_TRUE(shaderlib_register_units());
    view.rect = rect_t{0.0f, float(SIZE), float(SIZE), 0.0f};
}

void gl_display_test_t::TearDown()
{
    // Flushed first, while the drawn objects, effects and library still exist, so that no queue
    // holds entries for things the next steps let go.
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            gfx_queue_flush(queue);
    drop_drawn();
    r_effect_shutdown();
    shaderlib_unregister_units();
    shaderlib_free_queues();
    close_render_context(device, context);
    process_terminate_all();
    run_until_empty();
    mvshared_shutdown();
    oswindow_shutdown();
    gfx_teardown();
    common_destroy_usystem();
    // TearDown also runs when SetUp stopped at a failed ASSERT, so either device may never have
    // been made.
    if (generated)
        ufs_unmount_device(generated.get());
    if (data)
        ufs_unmount_device(data.get());
    gfx_host_test_t::TearDown();
}

// A test calls this before its first frame, as SetUp starts no effects and leaves path at 0. An
// unavailable path returns early and keeps the current one; otherwise the old effects end before
// the new path's start.
bool gl_display_test_t::use_path(gfx_path_t wanted)
{
    if (!gfx_is_path_available(device, wanted))
        return false;
    path = wanted;
    r_effect_shutdown();
    r_effect_init(context, path);
    return true;
}

void gl_display_test_t::begin_frame()
{
    context->make_current();
    gfx_begin_frame(device);
    context->begin_scene(path);
}

std::vector<uint8_t> gl_display_test_t::read_back_frame()
{
    std::vector<uint8_t> pixels(SIZE * SIZE * 3);
    context->end_scene();
    rect_t all{0.0f, float(SIZE), float(SIZE), 0.0f};
    // The image is read after the scene ends and before the swap. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_TRUE(gfx_get_image(device, &all, pixels.data()));
    gfx_end_frame(device);
    gfx_swapbuffers(context);
    return pixels;
}

void gl_display_test_t::begin_camera_frame(const placement_t& camera)
{
    begin_frame();
    scene_set_projection(&view, context);
    gfx_view_push(&view);
    scene_apply_camera(camera, context, false, false, false);
    context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
    context->clear(true, true, false);
}

std::vector<uint8_t> gl_display_test_t::end_camera_frame()
{
    // The queues are drawn while the view is still pushed; popping it first would take away the
    // view they were filled for.
    shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    return read_back_frame();
}

bool gl_display_test_t::is_background(const colour_t& c)
{
    // The clear colour in bytes: 0.1 × 255 = 25.5, 0.2 × 255 = 51, 0.6 × 255 = 153. The margin of
    // 3 allows for rounding and limited colour depth.
    return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 153) <= 3;
}

colour_t gl_display_test_t::at(const std::vector<uint8_t>& pixels, int x, int y)
{
    // Rows follow each other without padding: (3, 2) starts at (2 × 64 + 3) × 3 = 393. Both
    // coordinates must lie in 0 to SIZE - 1.
    const size_t i = (size_t(y) * SIZE + size_t(x)) * 3;
    return colour_t{pixels[i], pixels[i + 1], pixels[i + 2]};
}
