// graphics test support: the real host started in the test program with its "mm" process on a small pool, render contexts on windows
#include "tests/gfxcommon/gfx_test_support.h"

#include <cstdlib>

#include "drivers/gfxcommon/gfx_common.h"
#include "drivers/gfxcommon/r_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/mm_process.h"

using namespace morva;

namespace {
// 1 << 20 is 1048576 bytes, one MiB.
constexpr size_t TEST_POOL_SIZE = 1 << 20;
}

void gfx_host_test_t::SetUp()
{
    host_test_t::SetUp();
    gfx_common_init(dll_handle(nullptr));
    mm_pool_memory_t memory;
    memory.memory = malloc(TEST_POOL_SIZE);
    memory.size = TEST_POOL_SIZE;
    // Tells the process that the block came from malloc. No pointer to it is kept in this class,
    // so nothing here frees it later.
    memory.from_heap = true;
    process_add(new mm_proc_t(memory), nullptr);
}

void gfx_host_test_t::TearDown()
{
    host_test_t::TearDown();
}

mm_manager_t& gfx_host_test_t::manager() { return mm_process()->manager(); }

void gfx_host_test_t::open_render_context(const char* driver_name, oswindow_t* window, r_device_t** device,
                                          r_context_t** context)
{
    // When no driver of this name is found the function returns before writing device or context,
    // so callers should set both to null beforehand if they go on to close_render_context.
    r_driver_t* driver = gfx_driver_enum(string(driver_name));
    ASSERT_NE(driver, nullptr) << driver_name;
    *device = gfx_device_get(driver, 0);
    // A failed ASSERT returns from this helper only, not from the calling test, which has to check
    // for a fatal failure itself before using the context.
    ASSERT_TRUE(*device && gfx_device_init(*device)) << m_messages.all();
    gfx_set_rendering_device(*device);
    r_pixelformat_request_t request{};
    request.color_bits = 32;
    request.depth_bits = 24;
    request.draw_to_window = true;
    request.double_buffer = true;
    int32_t format = 0;
    ASSERT_TRUE(gfx_pixelformat_choose(*device, &request, &format));
    *context = gfx_fbuffer_create(*device, window, format);
    ASSERT_NE(*context, nullptr);
}

void gfx_host_test_t::close_render_context(r_device_t* device, r_context_t* context)
{
    // The order is the reverse of opening: the context goes while its device still runs, and the
    // device stops being the rendering device before it is shut down.
    if (context)
        gfx_fbuffer_destroy(context);
    if (device) {
        gfx_set_rendering_device(nullptr);
        gfx_device_shutdown(device);
    }
    // Runs even when both arguments are null, so a failed opening is cleaned up by the same call.
    gfx_shutdown_devices();
}
