// graphics front end: the render cvars, frames and swaps, the desktop mode and screen captures
#include <cstdlib>
#include <cstring>

#include "drivers/gfxcommon/r_context_base.h"
#include "drivers/gfxcommon/r_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"
#include "platform/gl/gl_display.h"

using namespace morva;

namespace {

// Texture items of the memory manager.
constexpr int32_t HW_KIND_TEXTURES = 5;
constexpr uint32_t CAPTURES_MAX = 4;

// Set by the cvar validators and cleared by the next swap, so the textures are freed at a frame
// boundary and several changes in one frame cost a single pass.
bool texture_settings_changed = false;

// Texture detail and anisotropy changes make every texture upload again at the next swap.
bool texture_setting_validate(cvar_t*, const char*)
{
    texture_settings_changed = true;
    return true;
}

cvar_t r_texture_detail = {"r_texture_detail", "0", CVAR_INT, texture_setting_validate};
cvar_t r_anisotropy_factor = {"r_anisotropy_factor", "0.25", CVAR_FLOAT, texture_setting_validate};
cvar_t r_quirks = {"r_quirks", "0", CVAR_INT, nullptr};

r_display_mode_t desktop_mode = {};
// Whether the display answered: the graphics start-up may come before the window system's,
// and then the first look after it asks again.
bool desktop_mode_known = false;
bool rendering_active = false;

// Used as a stack: gfx_screen_capture pushes and gfx_try_capture pops, with capture_count as the
// top.
gfx_capture_callback_t captures[CAPTURES_MAX];
uint32_t capture_count = 0;

// Leaves desktop_mode usable either way: the display's answer, or a fixed fallback with
// desktop_mode_known still false, which lets gfx_get_desktop_mode ask again.
void read_desktop_mode()
{
    plat::display_mode_t mode;
    desktop_mode_known = false;
    if (plat::display_mode_current(&mode)) {
        desktop_mode = {mode.width, mode.height, mode.bits, mode.refresh, 0};
        desktop_mode_known = true;
    } else {
        // No display to ask.
        desktop_mode = {1600, 1200, 32, 75, 0};
    }
}

}  // namespace

namespace morva {

void gfx_settings_startup()
{
    _cvar_register_variable(&r_texture_detail, false);
    _cvar_register_variable(&r_anisotropy_factor, false);
    _cvar_register_variable(&r_quirks, false);
    // Cleared after the registrations, so a mark left by a validator before this point does not
    // cause a texture pass at the first swap.
    texture_settings_changed = false;
    capture_count = 0;
    read_desktop_mode();
}

void gfx_settings_teardown()
{
    cvar_unregister_variable(&r_anisotropy_factor);
    cvar_unregister_variable(&r_texture_detail);
    cvar_unregister_variable(&r_quirks);
}

void gfx_startup()
{
    gfx_settings_startup();
    gfx_drivers_reset();
    gfx_buffers_startup();
}

void gfx_teardown()
{
    // The driver libraries are gone by now: no buffer is handed to a device any more.
    gfx_drivers_reset();
    gfx_buffers_teardown();
    gfx_settings_teardown();
}

}  // namespace morva

bool gfx_swapbuffers(r_context_t* context)
{
    r_context_base_t* base = static_cast<r_context_base_t*>(context);
    if (!base || !base->get_device())
        return false;
    const bool swapped = base->get_device()->swap_buffers(context);
    // Comes after the swap, so the finished frame is shown before its textures are dropped, and
    // runs whatever the swap returned. The flag stays set when the early return above is taken, so
    // the change waits for a swap that reaches a device.
    if (texture_settings_changed) {
        _mm_hw_free_all(HW_KIND_TEXTURES, nullptr);
        texture_settings_changed = false;
    }
    return swapped;
}

void gfx_hw_flush() { _mm_hw_free_all(HW_KIND_TEXTURES, nullptr); }

// Clamps on reading and leaves the cvar as typed: -1 gives 0, 5 gives 2. Without a rendering
// device the answer is 0 whatever the cvar says.
int32_t gfx_get_texture_detail()
{
    if (!gfx_rendering_device())
        return 0;
    const int32_t detail = r_texture_detail.get_int();
    return detail < 0 ? 0 : detail > 2 ? 2 : detail;
}

float gfx_get_anisotropy_factor()
{
    if (!gfx_rendering_device())
        return 0.0f;
    // Held to the range 0 to 1: the default 0.25 passes unchanged and 1.5 becomes 1.
    const float factor = static_cast<float>(r_anisotropy_factor.get_float());
    return factor < 0.0f ? 0.0f : factor > 1.0f ? 1.0f : factor;
}

bool gfx_quirks_enabled() { return r_quirks.get_int() != 0; }

// The pointer refers to the one static record, which a later call may overwrite in place until the
// display has answered. After that the display is not asked again until gfx_settings_startup runs.
r_display_mode_t const* gfx_get_desktop_mode()
{
    plat::display_mode_t mode;
    if (!desktop_mode_known && plat::display_mode_desktop(&mode)) {
        desktop_mode = {mode.width, mode.height, mode.bits, mode.refresh, 0};
        desktop_mode_known = true;
    }
    return &desktop_mode;
}

bool gfx_is_active() { return rendering_active; }

void gfx_set_active(bool active) { rendering_active = active; }

void gfx_set_win_properties(void*, int32_t width, int32_t height) { oswindow_set_properties(nullptr, width, height); }

bool gfx_mode_current(void*, r_display_mode_t* mode)
{
    if (mode)
        memset(mode, 0, sizeof(*mode));
    return true;
}

// Returns the number of requests waiting, not a success flag. A null callback just reads that
// number, and with four waiting a new one is dropped and the result stays 4.
uint32_t gfx_screen_capture(gfx_capture_callback_t callback)
{
    if (callback && capture_count < CAPTURES_MAX)
        captures[capture_count++] = callback;
    return capture_count;
}

// Serves all waiting requests from one read of the framebuffer, so their callbacks share the same
// image.
int32_t gfx_try_capture(r_context_t* context)
{
    r_context_base_t* base = static_cast<r_context_base_t*>(context);
    if (capture_count == 0 || !base || !base->get_device())
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    context->get_size(&width, &height);
    // The image stores its sides in 16 bits, hence the limit of 65535. The requests are dropped
    // here without their callbacks being run, so the error is not repeated at each later call.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        error("[gfx] Cannot capture a framebuffer of %d x %d pixels.", width, height);
        capture_count = 0;
        return 0;
    }
    // Three bytes a pixel with no row padding: 1600 x 1200 takes 5,760,000 bytes. The casts come
    // first so that the product is not computed in 32-bit signed integers.
    void* pixels = mem_sys_alloc(size_t(width) * size_t(height) * 3);
    if (!pixels) {
        error("[gfx] Out of memory for a screen capture.");
        // Unlike the size error above, this leaves the requests waiting, so the next call tries
        // again.
        return 0;
    }
    base->get_device()->get_image(nullptr, pixels);
    hbmp_t image = {};
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.type = hbmp_rgb;
    image.data = pixels;
    // The last request first; each leaves the queue before it runs.
    while (capture_count > 0) {
        gfx_capture_callback_t callback = captures[--capture_count];
        // The pixels are freed after the loop, so a callback has to copy what it wants to keep. A
        // request made inside a callback is served by this same loop with the same image.
        callback(&image);
    }
    mem_sys_free(pixels);
    return 0;
}
