// OpenGL driver: detection, display modes and gamma of the OpenGL device, and the fixed modes of the 3DfxGL device
#include "drivers/ogldrv/ogl_device.h"

#include <cmath>

#include "drivers/ogldrv/ogl_probe.h"
#include "drivers/ogldrv/ogl_window.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Classification of an implementation by the flags of its pixel format.
bool accept_format(const plat::gl_pfd_t& format)
{
    // The two flags give four cases: neither set is a full vendor driver, both set is an MCD,
    // generic alone is the system's software renderer, and accelerated alone falls through to the
    // last return and is refused without a message.
    bool generic = (format.flags & plat::GL_PFD_GENERIC_FORMAT) != 0;
    bool accelerated = (format.flags & plat::GL_PFD_GENERIC_ACCELERATED) != 0;
    if (!generic && !accelerated) {
        verbose("[ogldrv] ICD OpenGL driver detected.");
        return true;
    }
    if (generic && accelerated) {
        warning("[ogldrv] OpenGL implemented as MCD, expect slow operation and rendering errors.");
        return true;
    }
    if (generic) {
        error("[ogldrv] Software OpenGL detected, refusing to run the game in OpenGL.");
        return false;
    }
    return false;
}

}  // namespace

ogldrv_device_t::ogldrv_device_t(plat::gl_system_t& system) : ogldrv_device_base_t(system)
{
    name = "ogldrv";
}

ogldrv_device_t::~ogldrv_device_t() {}

// Once a device context is held, failures do not return early: they only leave accepted false, so
// the releases at the end run on each of those paths.
bool ogldrv_device_t::detect()
{
    if (!ogldrv_read(this, "opengl32.dll"))
        return false;
    oswindow_t* window = ogl_window_create_test();
    void* native = ogl_window_native(window);
    plat::gl_dc_t* dc = native ? m_system.get_dc(native) : nullptr;
    if (!dc) {
        error("[ogldrv] Unable to open the test window during driver init (0x%x)", m_system.last_error());
        ogl_window_destroy(window);
        return false;
    }
    // Becomes true in one place only, when the described format passes accept_format; a failed
    // step on the way therefore refuses the device.
    bool accepted = false;
    plat::gl_pfd_t wanted;
    wanted.flags = plat::GL_PFD_DRAW_TO_WINDOW | plat::GL_PFD_SUPPORT_OPENGL | plat::GL_PFD_DOUBLEBUFFER;
    wanted.pixel_type = plat::GL_PFD_TYPE_RGBA;
    wanted.color_bits = 16;
    wanted.depth_bits = 16;
    // The format has to be set on the device context before wglCreateContext, which builds the
    // context for the format found there.
    int format = m_system.choose_pixel_format(dc, &wanted);
    if (!format) {
        error("[ogldrv] ChoosePixelFormat during driver init failed (0x%x)", m_system.last_error());
    } else if (!m_system.set_pixel_format(dc, format, &wanted)) {
        error("[ogldrv] SetPixelFormat during driver init failed (0x%x)", m_system.last_error());
    } else {
        // Entry points come from the loaded library by name and may be null, so each is tested
        // before its call.
        plat::wgl_context_t context = gl.wglCreateContext ? gl.wglCreateContext(dc) : nullptr;
        if (!context || !gl.wglMakeCurrent || !gl.wglMakeCurrent(dc, context)) {
            error("[ogldrv] wglCreateContext during driver init failed (0x%x)", m_system.last_error());
        } else {
            plat::gl_pfd_t described;
            if (!m_system.describe_pixel_format(dc, format, sizeof described, &described))
                error("[ogldrv] DescribePixelFormat during driver init failed (0x%x)", m_system.last_error());
            else
                accepted = accept_format(described);
            // Probing has to happen while the test context is current, since OpenGL answers
            // queries only then. It runs even if the format was refused or could not be described.
            ogl_probe(*this, dc);
            gl.wglMakeCurrent(nullptr, nullptr);
        }
        // Also reached when wglMakeCurrent failed, so a context that was created but never became
        // current is deleted too.
        if (context && gl.wglDeleteContext)
            gl.wglDeleteContext(context);
    }
    // The device context belongs to the window, so it is given back before the window goes.
    m_system.release_dc(native, dc);
    ogl_window_destroy(window);
    if (accepted)
        system_swap = true;
    return accepted;
}

// Counts by asking for index 0, 1, 2 and so on until the system has no such mode; the valid
// indices for mode_get are thus 0 to the count minus 1.
uint32_t ogldrv_device_t::mode_count()
{
    plat::display_mode_t mode;
    uint32_t count = 0;
    while (m_system.enum_display_settings(count, &mode))
        ++count;
    return count;
}

// Leaves the caller's structure untouched on failure, as it is filled only after the system has
// found the mode.
bool ogldrv_device_t::mode_get(uint32_t index, r_display_mode_t* mode)
{
    plat::display_mode_t found;
    if (!mode || !m_system.enum_display_settings(index, &found))
        return false;
    mode->width = found.width;
    mode->height = found.height;
    mode->bits_per_pixel = found.bits;
    mode->refresh = found.refresh;
    mode->reserved = 0;
    return true;
}

// A windowed start only clears the flag and ignores index and refresh. For full screen, a failed
// lookup or switch returns false before the flag or the ramp is touched.
bool ogldrv_device_t::mode_init(int32_t index, uint32_t refresh, bool full)
{
    if (!full) {
        fullscreen = false;
        return true;
    }
    r_display_mode_t mode;
    // The sign is tested before the conversion, because -1 would become 4294967295 as an unsigned
    // index.
    if (index < 0 || !mode_get(uint32_t(index), &mode)) {
        error("[ogldrv] Unable to query mode params (%u)", uint32_t(index));
        return false;
    }
    plat::display_mode_t wanted;
    wanted.width = mode.width;
    wanted.height = mode.height;
    wanted.bits = mode.bits_per_pixel;
    // A refresh of 0 means the rate listed with the mode: 0 on a 60 Hz mode asks for 60, while 75
    // asks for 75.
    wanted.refresh = refresh ? refresh : mode.refresh;
    // Zero is the success code here, unlike most calls in this code, where zero means failure.
    if (m_system.change_display_settings(&wanted) != 0) {
        message("[ogldrv] CDS init: FAIL");
        return false;
    }
    message("[ogldrv] CDS init: OK");
    void* native = window_native(OGL_DEFAULT_WINDOW_TYPE);
    plat::gl_dc_t* dc = m_system.get_dc(native);
    if (!dc) {
        error("[ogldrv] Failed to get DC in mode_init (0x%x)", m_system.last_error());
    } else {
        ramp_saved = m_system.get_gamma_ramp(dc, saved_ramp);
        m_system.release_dc(native, dc);
    }
    // Set even if no device context was available: the mode has changed and must be undone, and
    // only the saving of the ramp was skipped.
    fullscreen = true;
    return true;
}

void ogldrv_device_t::mode_shutdown()
{
    if (!fullscreen)
        return;
    // Null asks for the desktop's own mode. On failure the flag stays set, so a later call tries
    // again.
    if (m_system.change_display_settings(nullptr) != 0) {
        message("[ogldrv] CDS shutdown: FAIL");
        return;
    }
    message("[ogldrv] CDS shutdown: OK");
    // The desktop is back: gamma changes from now on would outlive the game.
    fullscreen = false;
    if (!ramp_saved)
        return;
    void* native = window_native(OGL_DEFAULT_WINDOW_TYPE);
    plat::gl_dc_t* dc = m_system.get_dc(native);
    if (!dc) {
        error("[ogldrv] Failed to get DC in mode_shutdown (0x%x)", m_system.last_error());
    } else {
        m_system.set_gamma_ramp(dc, saved_ramp);
        m_system.release_dc(native, dc);
    }
    // The saved ramp is used up, so a later shutdown does not write it again unless a new
    // mode_init has read one.
    ramp_saved = false;
}

// Expects a finite gamma above zero, which set_gamma checks first. Gamma 2.0 gives exponent 0.5,
// so entry 64 is sqrt(64 / 255) * 65535, about 32831.7, stored as 32831.
void ogl_gamma_ramp(float gamma, uint16_t ramp[3][256])
{
    double exponent = 1.0 / double(gamma);
    for (int i = 0; i < 256; ++i) {
        // The small addition keeps entries whose exact value is whole from truncating to
        // the one below (gamma 1.0 gives exactly 0, 257, 514 ... 65535).
        double value = std::pow(double(i) / 255.0, exponent) * 65535.0 + 1e-7;
        // Clamped before the conversion, since a double beyond the range of uint16_t has no
        // defined result. Entry 255 needs this: the small addition puts it just above 65535.
        uint16_t entry = value >= 65535.0 ? 65535 : value > 0.0 ? uint16_t(value) : 0;
        ramp[0][i] = ramp[1][i] = ramp[2][i] = entry;
    }
}

// Has no effect in a window, where the ramp would change the whole desktop. Infinity is refused as
// well, because its exponent of 0 would turn each entry into full brightness.
void ogldrv_device_t::set_gamma(float gamma)
{
    if (!fullscreen)
        return;
    // 1 / gamma must be a number: zero, negative or non-numeric values are refused.
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) {
        warning("[ogldrv] Ignoring gamma %g", double(gamma));
        return;
    }
    uint16_t ramp[3][256];
    ogl_gamma_ramp(gamma, ramp);
    void* native = window_native(OGL_DEFAULT_WINDOW_TYPE);
    plat::gl_dc_t* dc = m_system.get_dc(native);
    if (!dc) {
        error("[ogldrv] Failed to get DC in set_gamma (0x%x)", m_system.last_error());
        return;
    }
    m_system.set_gamma_ramp(dc, ramp);
    m_system.release_dc(native, dc);
}

ogldrv_3dfx_device_t::ogldrv_3dfx_device_t(plat::gl_system_t& system) : ogldrv_device_base_t(system)
{
    name = "3dfxgl";
}

ogldrv_3dfx_device_t::~ogldrv_3dfx_device_t() {}

bool ogldrv_3dfx_device_t::detect()
{
    system_swap = false;
    return ogldrv_read(this, "3dfxgl.dll");
}

// Indices 0 to 3 match the fixed mode_count of 4. The refresh is reported as 0, as this table
// holds no rates.
bool ogldrv_3dfx_device_t::mode_get(uint32_t index, r_display_mode_t* mode)
{
    static const uint32_t sizes[4][2] = {{512, 384}, {640, 480}, {800, 600}, {1024, 768}};
    if (index > 3 || !mode)
        return false;
    mode->width = sizes[index][0];
    mode->height = sizes[index][1];
    mode->bits_per_pixel = 16;
    mode->refresh = 0;
    mode->reserved = 0;
    return true;
}

}  // namespace morva
