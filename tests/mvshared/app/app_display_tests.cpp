// application process tests on a display: video set up through the OpenGL driver plug-in, frames drawn, the foreground lost and regained
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec.h"
#include "mvshared/app/common_proc.h"
#include "mvshared/render/r_context.h"
#include "tests/gfxcommon/gfx_test_support.h"

using namespace morva;

namespace {

// Draws through the OpenGL driver plug-in on a display and checks pixels, windows and process
// flags as the foreground goes and comes back. The fixture loads the plug-in and adds the process
// to the host; init() sets up the video, and draw_frame() steps the host until handler() has
// drawn, read back and swapped a frame. In a window a lost foreground leaves the graphics in
// place, while in full screen they are released and have to be set up again.
constexpr int SAMPLE = 4;

// An application process that clears the main window every frame and reads back a corner
// of what it drew before it swaps.
class test_app_proc_t : public common_proc_t {
public:
    test_app_proc_t() : common_proc_t(50) { set_name("app"); }

    void handler() override
    {
        // Without a context there is nothing to draw into, as before init() or after full screen
        // lost the foreground. Returning here also leaves frames unchanged, which the full-screen
        // test relies on.
        if (!context || frozen)
            return;
        gfx_begin_frame(device);
        context->begin_scene(1);
        context->clear_color(vec_t<float, 4>(0.2f, 0.4f, 0.6f, 1.0f));
        context->clear(true, true, false);
        context->end_scene();
        rect_t corner{0.0f, float(SAMPLE), float(SAMPLE), 0.0f};
        // The read comes before the swap because OpenGL leaves the back buffer undefined after
        // one. The 4 by 4 corner at three bytes a pixel fills the 48 bytes of pixels exactly.
        read_back = gfx_get_image(device, &corner, pixels);
        gfx_end_frame(device);
        swapped = gfx_swapbuffers(context);
        // Counted last, so a higher count tells draw_frame() that read_back, swapped and pixels
        // belong to a finished frame.
        ++frames;
    }

    unsigned frames = 0;
    bool read_back = false;
    bool swapped = false;
    uint8_t pixels[SAMPLE * SAMPLE * 3] = {};
};

// The host with its memory manager, windows and graphics front end, the OpenGL driver
// plug-in loaded and its devices detected, and the test application process added.
class app_display_test_t : public gfx_host_test_t {
protected:
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        // The X server of the tests only: no probing for other display servers.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        gfx_startup();
        ASSERT_TRUE(oswindow_init(string("app display tests"), "", 0));
        ASSERT_NE(dll_register(string("../run/lib/ogldrv")), nullptr) << m_messages.all();
        gfx_init_devices();
        // The fixture does not delete the process; once added to the host it ends through
        // process_terminate_all() in TearDown.
        proc = new test_app_proc_t;
        process_add(proc, nullptr);
    }

    void TearDown() override
    {
        // proc is still null when a failed assertion ended SetUp early. The graphics of the
        // process go first, while the devices they were made on are still up.
        if (proc)
            proc->shutdown_gfx2();
        gfx_shutdown_devices();
        process_terminate_all();
        run_until_empty();
        oswindow_shutdown();
        gfx_teardown();
        gfx_host_test_t::TearDown();
    }

    bool init(const char* text, bool full)
    {
        gfx_mode_t mode;
        mode.parse("OGLDRV", "ogldrv", text, full);
        return proc->init_gfx2(mode, true);
    }

    // Runs frames until the process has drawn one more.
    void draw_frame()
    {
        const unsigned before = proc->frames;
        // One host frame need not reach the handler, so up to five are tried. The bound turns a
        // process that never draws into a failed assertion instead of an endless loop.
        for (int i = 0; i < 5 && proc->frames == before; ++i)
            host_frame();
        ASSERT_GT(proc->frames, before);
        EXPECT_TRUE(proc->read_back);
        EXPECT_TRUE(proc->swapped);
        for (int i = 0; i < SAMPLE * SAMPLE; ++i) {
            // The clear colour as bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153, with
            // one step allowed for rounding.
            EXPECT_NEAR(proc->pixels[i * 3 + 0], 51, 1) << i;
            EXPECT_NEAR(proc->pixels[i * 3 + 1], 102, 1) << i;
            EXPECT_NEAR(proc->pixels[i * 3 + 2], 153, 1) << i;
        }
    }

    // A missing "init" process counts as not awake, so a true result proves both that it exists
    // and that its sleep count is zero.
    static bool init_awake()
    {
        vprocess_t* idle = process_get("init");
        return idle && idle->sleeping == 0;
    }

    test_app_proc_t* proc = nullptr;
};

TEST_F(app_display_test_t, a_640_by_480_window_gets_a_context_and_shows_a_drawn_frame)
{
    ASSERT_TRUE(init("640x480x32", false)) << m_messages.all();
    ASSERT_NE(proc->driver, nullptr);
    ASSERT_NE(proc->device, nullptr);
    ASSERT_NE(proc->context, nullptr);
    oswindow_t* main = oswindow_get_window(OSWINDOW_MAIN);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->type, OSWINDOW_MAIN);
    EXPECT_EQ(main->width, 640);
    EXPECT_EQ(main->height, 480);
    EXPECT_EQ(main->fullscreen, 0);
    // The placeholder is a second window beside the main one, minimised and one pixel wide;
    // shutdown_gfx2() has to drop both.
    ASSERT_NE(proc->placeholder, nullptr);
    EXPECT_EQ(proc->placeholder->type, OSWINDOW_MINIMISED);
    EXPECT_EQ(proc->placeholder->width, 1);
    draw_frame();
    EXPECT_FALSE(m_messages.has("[vid]")) << m_messages.all();

    proc->shutdown_gfx2();
    EXPECT_EQ(proc->device, nullptr);
    EXPECT_EQ(proc->context, nullptr);
    EXPECT_EQ(proc->placeholder, nullptr);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), nullptr);
}

TEST_F(app_display_test_t, losing_the_foreground_in_a_window_keeps_the_graphics)
{
    ASSERT_TRUE(init("640x480x32", false)) << m_messages.all();
    r_context_t* context = proc->context;
    // Set by hand, so that the check after the loss shows the flag was left alone.
    gfx_set_active(true);

    EXPECT_TRUE(proc->change_application_active(false));
    EXPECT_FALSE(proc->active);
    EXPECT_FALSE(proc->frozen);
    // The same pointer as before means the context was kept, not released and made again.
    EXPECT_EQ(proc->context, context);
    EXPECT_NE(oswindow_get_window(OSWINDOW_MAIN), nullptr);
    EXPECT_TRUE(gfx_is_active());
    EXPECT_TRUE(init_awake());  // the host idles while in the background

    EXPECT_TRUE(proc->change_application_active(true));
    EXPECT_TRUE(proc->active);
    EXPECT_FALSE(init_awake());
    EXPECT_EQ(proc->context, context);
    draw_frame();
}

TEST_F(app_display_test_t, losing_the_foreground_in_full_screen_releases_the_graphics_until_it_comes_back)
{
    ASSERT_TRUE(init("640x480x32", true)) << m_messages.all();
    oswindow_t* main = oswindow_get_window(OSWINDOW_MAIN);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->fullscreen, 1);
    draw_frame();

    EXPECT_TRUE(proc->change_application_active(false));
    EXPECT_FALSE(proc->active);
    EXPECT_TRUE(proc->frozen);
    EXPECT_EQ(proc->driver, nullptr);
    EXPECT_EQ(proc->device, nullptr);
    EXPECT_EQ(proc->context, nullptr);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), nullptr);
    // Only the main window goes with the graphics; the placeholder stays while the process is
    // frozen.
    EXPECT_NE(proc->placeholder, nullptr);
    EXPECT_FALSE(gfx_is_active());
    EXPECT_TRUE(init_awake());
    const unsigned frames = proc->frames;
    host_frame();
    EXPECT_EQ(proc->frames, frames);

    EXPECT_TRUE(proc->change_application_active(true)) << m_messages.all();
    EXPECT_TRUE(proc->active);
    EXPECT_FALSE(proc->frozen);
    EXPECT_NE(proc->context, nullptr);
    EXPECT_NE(oswindow_get_window(OSWINDOW_MAIN), nullptr);
    EXPECT_TRUE(gfx_is_active());
    EXPECT_FALSE(init_awake());
    draw_frame();
}

TEST_F(app_display_test_t, a_thaw_that_fails_keeps_the_process_inactive_and_frozen)
{
    ASSERT_TRUE(init("640x480x32", true)) << m_messages.all();
    ASSERT_TRUE(proc->change_application_active(false));
    ASSERT_TRUE(proc->frozen);

    // Coming back sets the video up again from proc->mode, so an unknown driver name written there
    // makes the thaw fail.
    std::strcpy(proc->mode.driver, "nodrv");
    EXPECT_FALSE(proc->change_application_active(true));
    EXPECT_TRUE(m_messages.has("[vid] There is no rendering driver 'nodrv'"));
    EXPECT_FALSE(proc->active);
    EXPECT_TRUE(proc->frozen);
    EXPECT_EQ(proc->device, nullptr);
    EXPECT_FALSE(gfx_is_active());

    // The next try with a driver that exists brings everything back.
    std::strcpy(proc->mode.driver, "ogldrv");
    EXPECT_TRUE(proc->change_application_active(true)) << m_messages.all();
    EXPECT_TRUE(proc->active);
    EXPECT_FALSE(proc->frozen);
    draw_frame();
}

}  // namespace
