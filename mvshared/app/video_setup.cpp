// application process: choosing driver, device, display mode and pixel format, and making the main window
#include <strings.h>

#include "drivers/gfxcommon/r_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "mvshared/app/common_proc.h"
#include "mvshared/render/r_context.h"

namespace morva {

namespace {

// Without a desktop refresh rate, modes up to this rate are taken.
constexpr uint32_t DEFAULT_REFRESH_LIMIT = 85;
// The main window kinds and the placeholder's, as the host's window functions know them.
constexpr int32_t WINDOW_KIND_MAIN = 2;
constexpr int32_t WINDOW_KIND_MAIN_FOCUS = 3;
// Every memory-manager item, of any class.
constexpr int32_t ALL_ITEMS = -1;
// Pixel-format request values: full hardware acceleration, RGBA pixels.
constexpr uint32_t ACCELERATION_FULL = 2;
constexpr uint32_t PIXEL_TYPE_RGBA = 0;

bool same_name(const char* a, const char* b)
{
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}

r_driver_t* find_driver(const char* name)
{
    const uint32_t count = gfx_driver_count();
    for (uint32_t i = 0; i < count; ++i) {
        r_driver_t* driver = gfx_driver_get(i);
        if (driver && same_name(gfx_driver_name(driver), name))
            return driver;
    }
    return nullptr;
}

// The device of that name, else the driver's first device; null for a driver without any.
r_device_t* find_device(r_driver_t* driver, const char* name)
{
    const uint32_t count = gfx_device_count(driver);
    for (uint32_t i = 0; i < count; ++i) {
        r_device_t* device = gfx_device_get(driver, i);
        if (device && same_name(static_cast<hw_device_t*>(device)->name, name))
            return device;
    }
    return count > 0 ? gfx_device_get(driver, 0) : nullptr;
}

}  // namespace

bool common_proc_t::setup_video()
{
    driver = find_driver(mode.driver);
    if (!driver) {
        morva::error("[vid] There is no rendering driver '%s'", mode.driver);
        return false;
    }
    device = find_device(driver, mode.device);
    if (!device) {
        morva::error("[vid] There is no rendering device '%s'", mode.device);
        driver = nullptr;
        return false;
    }
    // A device that does not come up is not used (the host has reported it).
    if (!gfx_device_init(device)) {
        device = nullptr;
        driver = nullptr;
        return false;
    }

    int32_t index = -1;
    if (mode.full_screen) {
        index = find_video_mode();
        if (index < 0) {
            abandon_video(false);
            return false;
        }
    }
    if (!init_video_mode(index)) {
        abandon_video(false);
        return false;
    }

    r_pixelformat_request_t request{};
    request.present = R_PF_COLOR_BITS | R_PF_DEPTH_BITS | R_PF_DRAW_TO_WINDOW | R_PF_ACCELERATION | R_PF_PIXEL_TYPE |
                      R_PF_DOUBLE_BUFFER | R_PF_SUPPORT_OPENGL;
    request.color_bits = mode.depth >= 32 ? 32 : 16;
    request.depth_bits = 24;
    request.draw_to_window = true;
    request.acceleration = ACCELERATION_FULL;
    request.pixel_type = PIXEL_TYPE_RGBA;
    request.double_buffer = true;
    request.support_opengl = true;
    int32_t format = 0;
    bool chosen = gfx_pixelformat_choose(device, &request, &format);
    if (!chosen) {
        request.color_bits = 16;
        chosen = gfx_pixelformat_choose(device, &request, &format);
    }
    if (!chosen) {
        request.depth_bits = 16;
        chosen = gfx_pixelformat_choose(device, &request, &format);
    }
    if (!chosen) {
        morva::error("[vid] Unable to select pixelformat!");
        abandon_video(true);
        return false;
    }

    // The host makes a window of kind 2 or 3 its main window and titles it itself.
    oswindow_t* window = oswindow_create(main_window_kind ? WINDOW_KIND_MAIN : WINDOW_KIND_MAIN_FOCUS, string(""),
                                         format, int32_t(mode.width), int32_t(mode.height), mode.full_screen);
    if (!window) {
        morva::error("[vid] Unable to create the main window.");
        abandon_video(true);
        return false;
    }
    context = gfx_fbuffer_create(device, window, format);
    if (!context) {
        morva::error("[vid] Unable to create the framebuffer context of the main window.");
        oswindow_destroy(window);
        abandon_video(true);
        return false;
    }
    context->make_current();
    context->init_state();
    oswindow_show(window);
    return true;
}

void common_proc_t::abandon_video(bool mode_set)
{
    // A display mode that was set goes back before the device goes.
    if (mode_set)
        gfx_mode_shutdown(device);
    gfx_device_shutdown(device);
    device = nullptr;
    driver = nullptr;
}

int32_t common_proc_t::match_video_mode()
{
    const r_display_mode_t* desktop = gfx_get_desktop_mode();
    uint32_t limit = desktop ? desktop->refresh : 0;
    if (limit < 1)
        limit = DEFAULT_REFRESH_LIMIT;
    int32_t found = -1;
    const uint32_t count = gfx_mode_count(device);
    for (uint32_t i = 0; i < count; ++i) {
        r_display_mode_t offered{};
        if (!gfx_mode_get(device, i, &offered))
            continue;
        // The last matching mode of the list wins.
        if (offered.width == mode.width && offered.height == mode.height && offered.bits_per_pixel == mode.depth &&
            offered.refresh <= limit)
            found = int32_t(i);
    }
    return found;
}

int32_t common_proc_t::find_video_mode()
{
    int32_t index = match_video_mode();
    if (index >= 0)
        return index;
    morva::warning("[vid] Can not set the video mode to %dx%d %d bpp, trying to fall back to 640x480 16bpp",
                   int(mode.width), int(mode.height), int(mode.depth));
    mode.width = 640;
    mode.height = 480;
    mode.depth = 16;
    mode.refresh = 0;
    index = match_video_mode();
    if (index >= 0)
        return index;
    if (gfx_mode_count(device) > 0) {
        morva::warning("[vid] Can not find suitable video mode, falling back to default one");
        return 0;
    }
    morva::error("[vid] Can not set any video mode.");
    return -1;
}

bool common_proc_t::init_video_mode(int32_t index)
{
    if (gfx_mode_init(device, index, mode.refresh, mode.full_screen))
        return true;
    morva::error("[vid] Trying default refresh rate.");
    mode.refresh = 0;
    if (gfx_mode_init(device, index, mode.refresh, mode.full_screen))
        return true;
    if (!mode.full_screen) {
        morva::error("[vid] Trying fullscreen video mode.");
        mode.full_screen = true;
        if (gfx_mode_init(device, index, mode.refresh, mode.full_screen))
            return true;
    }
    morva::error("[vid] Could not set requested video mode.");
    return false;
}

void common_proc_t::shutdown_video()
{
    if (!device)
        return;
    _mm_hw_free_all(ALL_ITEMS, nullptr);
    if (context) {
        gfx_fbuffer_destroy(context);
        context = nullptr;
    }
    // An empty window is the main window to the host.
    oswindow_destroy(nullptr);
    gfx_mode_shutdown(device);
    gfx_device_shutdown(device);
    device = nullptr;
    driver = nullptr;
}

}  // namespace morva
