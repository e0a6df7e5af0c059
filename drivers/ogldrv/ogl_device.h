// OpenGL driver: the two render devices: "Default" over the system's OpenGL and "3DfxGL" over its own library
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_device_base.h"

namespace morva {

// The device over the system's OpenGL library.
class ogldrv_device_t : public ogldrv_device_base_t {
public:
    explicit ogldrv_device_t(plat::gl_system_t& system);
    ~ogldrv_device_t() override;
    // Loads the library, makes a test context on a 1 x 1 window, classifies the
    // implementation by its pixel format and probes its extensions. Software renderers that
    // the window system itself provides are refused.
    bool detect() override;
    const char* device_name() override { return "Default"; }
    uint32_t mode_count() override;
    bool mode_get(uint32_t index, r_display_mode_t* mode) override;
    // Switches the display only for full screen, keeping the gamma ramp it had.
    bool mode_init(int32_t index, uint32_t refresh, bool fullscreen) override;
    // Back to the desktop's mode and the ramp kept by mode_init (only after a full-screen
    // mode_init).
    void mode_shutdown() override;
    // Only in full screen: the ramp i -> (i / 255)^(1 / gamma) on all three colours.
    void set_gamma(float gamma) override;

    bool ramp_saved = false;
    uint16_t saved_ramp[3][256] = {};
};

// The device over "3dfxgl.dll": four fixed 16-bit modes, no probing, no gamma.
class ogldrv_3dfx_device_t : public ogldrv_device_base_t {
public:
    explicit ogldrv_3dfx_device_t(plat::gl_system_t& system);
    ~ogldrv_3dfx_device_t() override;
    bool detect() override;
    const char* device_name() override { return "3DfxGL"; }
    uint32_t mode_count() override { return 4; }
    bool mode_get(uint32_t index, r_display_mode_t* mode) override;
    bool mode_init(int32_t, uint32_t, bool) override { return true; }
    void mode_shutdown() override {}
    void set_gamma(float) override {}
};

// The gamma ramp for a gamma value, the same on the three colours.
void ogl_gamma_ramp(float gamma, uint16_t ramp[3][256]);

}  // namespace morva

// Loads the OpenGL library of that file name for the device and resolves its core entry
// points by name (missing names stay null). False when the library does not load.
extern "C" bool ogldrv_read(morva::ogldrv_device_base_t* device, const char* library_name);
