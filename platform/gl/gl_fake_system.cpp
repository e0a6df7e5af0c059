// platform OpenGL: the scripted window system of the driver's tests
#include "platform/gl/gl_fake_system.h"

#include <cstring>

namespace plat {

namespace {

// The one device context the fake hands out; only its address is used.
struct fake_dc_t {
    int unused;
} fake_dc;

}  // namespace

// The starting format is a double-buffered window format with 24 colour and 24 depth bits and
// neither generic flag, so a test of software formats has to add GL_PFD_GENERIC_FORMAT to
// described.
gl_fake_system_t::gl_fake_system_t() {
    described.flags = GL_PFD_DRAW_TO_WINDOW | GL_PFD_SUPPORT_OPENGL | GL_PFD_DOUBLEBUFFER;
    described.color_bits = 24;
    described.depth_bits = 24;
}

// The address of m_library_token serves as the handle, which lets the symbol and free calls
// recognise it by comparison. Refused loads are not counted, so loads and frees match when each
// handle is freed once.
void* gl_fake_system_t::library_load(const char* name) {
    if (!name || !library_name || std::strcmp(name, library_name) != 0) return nullptr;
    ++libraries_loaded;
    return &m_library_token;
}

void* gl_fake_system_t::library_symbol(void* library, const char* name) {
    return library == &m_library_token && symbol ? symbol(name) : nullptr;
}

void gl_fake_system_t::library_free(void* library) {
    if (library == &m_library_token) ++libraries_freed;
}

// Each successful call returns the same address, so two windows cannot be told apart by it;
// compare dcs_got with dcs_released to find a context that was not given back.
gl_dc_t* gl_fake_system_t::get_dc(void* native_window) {
    if (!native_window || !dc_available) return nullptr;
    ++dcs_got;
    return reinterpret_cast<gl_dc_t*>(&fake_dc);
}

void gl_fake_system_t::release_dc(void*, gl_dc_t* dc) {
    if (dc) ++dcs_released;
}

// The call is counted and the request kept before dc is checked, so a test can read both even
// after a refused choice.
int gl_fake_system_t::choose_pixel_format(gl_dc_t* dc, const gl_pfd_t* wanted) {
    ++chooses;
    if (wanted) last_wanted = *wanted;
    return dc ? chosen_format : 0;
}

bool gl_fake_system_t::set_pixel_format(gl_dc_t* dc, int format, const gl_pfd_t*) {
    return dc && format > 0 && set_succeeds;
}

// Each positive format gets the same descriptor. It is written only when size covers all 40 bytes,
// but the result is non-zero either way.
int gl_fake_system_t::describe_pixel_format(gl_dc_t* dc, int format, uint32_t size, gl_pfd_t* out) {
    if (!dc || format <= 0 || !describe_succeeds) return 0;
    if (out && size >= sizeof(gl_pfd_t)) *out = described;
    return format;
}

bool gl_fake_system_t::swap_buffers(gl_dc_t* dc) {
    if (!dc) return false;
    ++swaps;
    return true;
}

bool gl_fake_system_t::get_gamma_ramp(gl_dc_t* dc, uint16_t ramp[3][256]) {
    if (!dc || !ramp_readable) return false;
    // The size is taken from the member because the ramp parameter is only a pointer here; 3 * 256
    // entries of 2 bytes make 1536.
    std::memcpy(ramp, display_ramp, sizeof display_ramp);
    return true;
}

bool gl_fake_system_t::set_gamma_ramp(gl_dc_t* dc, const uint16_t ramp[3][256]) {
    if (!dc) return false;
    std::memcpy(display_ramp, ramp, sizeof display_ramp);
    ++ramp_sets;
    return true;
}

bool gl_fake_system_t::enum_display_settings(uint32_t index, display_mode_t* mode) {
    // The second test keeps the read inside modes when a test sets mode_count too high: with a
    // count of 10, index 8 stops here.
    if (index >= uint32_t(mode_count) || index >= uint32_t(MODES_MAX) || !mode) return false;
    *mode = modes[index];
    return true;
}

// Calls are counted whatever change_result says, so a change scripted to fail still shows in
// change_calls and last_change.
int32_t gl_fake_system_t::change_display_settings(const display_mode_t* mode) {
    if (mode) {
        ++change_calls;
        last_change = *mode;
    } else {
        ++restore_calls;
    }
    return change_result;
}

}  // namespace plat
