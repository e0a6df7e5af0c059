// platform OpenGL: a scripted window system for tests of the OpenGL driver (software formats, failing calls, recorded ramps and modes)
#pragma once
#include <cstdint>

#include "platform/gl/gl_system.h"

namespace plat {

// Every answer is a field the test sets; every effect is counted or kept for the test
// to read. Nothing touches a display.
class gl_fake_system_t : public gl_system_t {
public:
    gl_fake_system_t();

    void* library_load(const char* name) override;
    void* library_symbol(void* library, const char* name) override;
    void library_free(void* library) override;
    gl_dc_t* get_dc(void* native_window) override;
    void release_dc(void* native_window, gl_dc_t* dc) override;
    int choose_pixel_format(gl_dc_t* dc, const gl_pfd_t* wanted) override;
    bool set_pixel_format(gl_dc_t* dc, int format, const gl_pfd_t* wanted) override;
    int describe_pixel_format(gl_dc_t* dc, int format, uint32_t size, gl_pfd_t* out) override;
    bool swap_buffers(gl_dc_t* dc) override;
    bool get_gamma_ramp(gl_dc_t* dc, uint16_t ramp[3][256]) override;
    bool set_gamma_ramp(gl_dc_t* dc, const uint16_t ramp[3][256]) override;
    bool enum_display_settings(uint32_t index, display_mode_t* mode) override;
    int32_t change_display_settings(const display_mode_t* mode) override;
    uint32_t last_error() override { return error_code; }

    // The one library name that loads (null: none does) and its exported names.
    const char* library_name = "opengl32.dll";
    void* (*symbol)(const char* name) = nullptr;
    int libraries_loaded = 0;
    int libraries_freed = 0;

    // Device contexts: given for every non-null window while dc_available holds.
    bool dc_available = true;
    int dcs_got = 0;
    int dcs_released = 0;

    // Pixel formats: the index choose answers, whether set succeeds, what describe fills.
    int chosen_format = 1;
    bool set_succeeds = true;
    bool describe_succeeds = true;
    gl_pfd_t described;
    gl_pfd_t last_wanted;
    int chooses = 0;

    int swaps = 0;

    // Gamma: the ramp the display has; sets are counted and the last one kept.
    bool ramp_readable = true;
    uint16_t display_ramp[3][256] = {};
    int ramp_sets = 0;

    // Display modes: the list enumerated, the result of a change, and the changes made
    // (restore_calls counts the changes back to the desktop).
    static constexpr int MODES_MAX = 8;
    display_mode_t modes[MODES_MAX];
    int mode_count = 0;
    int32_t change_result = 0;
    int change_calls = 0;
    int restore_calls = 0;
    display_mode_t last_change;

    uint32_t error_code = 0x57;

private:
    int m_library_token = 0;
};

}  // namespace plat
