// graphics functions in their least form: no driver, no device, nothing drawn
#include "host_api/host_api_exports.h"

using namespace morva;

// Least form until the graphics front end is built: false.
bool gfx_swapbuffers(r_context_t*)
{
    return false;
}

// Least form until the graphics front end is built: false.
bool gfx_get_image(r_device_t*, rect_t const*, void*)
{
    return false;
}

// Least form until the graphics front end is built: null.
r_device_t* gfx_set_rendering_device(r_device_t*)
{
    return nullptr;
}

// Least form until the graphics front end is built: false.
bool gfx_hw_load(c_item_t*)
{
    return false;
}

// Least form until the graphics front end is built: false.
bool gfx_hw_free(c_item_t*)
{
    return false;
}

// Least form until the graphics front end is built: 0.
float gfx_texel_offset(r_device_t*)
{
    return 0.0f;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_begin_frame(r_device_t*)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_end_frame(r_device_t*)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_set_gamma(r_device_t*, float)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_reset_stats(r_context_t*)
{
}

// Least form until the graphics front end is built: 0.
uint32_t gfx_screen_capture(gfx_capture_callback_t)
{
    return 0;
}

// Least form until the graphics front end is built: 0.
int32_t gfx_try_capture(r_context_t*)
{
    return 0;
}

// Least form until the graphics front end is built: 0.
uint32_t gfx_available_path_count(r_device_t*)
{
    return 0;
}

// Least form until the graphics front end is built: 0.
int32_t gfx_available_path(r_device_t*, uint32_t)
{
    return 0;
}

// Least form until the graphics front end is built: false.
bool gfx_is_path_available(r_device_t*, int32_t)
{
    return false;
}

// Least form until the graphics front end is built: false.
bool gfx_pixelformat_choose(r_device_t*, r_pixelformat_request_t const*, int32_t*)
{
    return false;
}

// Least form until the graphics front end is built: null.
r_context_t* gfx_fbuffer_create(r_device_t*, oswindow_t*, int32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_fbuffer_destroy(r_context_t*)
{
}

// Least form until the graphics front end is built: null.
r_drawable_t* gfx_drawable_create(r_device_t*, bool, c_item_t*)
{
    return nullptr;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_drawable_destroy(r_drawable_t*)
{
}

// Least form until the graphics front end is built: a size of 0 by 0.
void gfx_drawable_get_size(r_drawable_t*, int32_t* width, int32_t* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_drawable_begin_update(r_drawable_t*, uint32_t)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_drawable_end_update(r_drawable_t*, uint32_t)
{
}

// Least form until the graphics front end is built: null.
r_context_t* gfx_drawable_context(r_drawable_t*)
{
    return nullptr;
}

// Least form until the graphics front end is built: 0.
uint32_t gfx_mode_count(r_device_t*)
{
    return 0;
}

// Least form until the graphics front end is built: false.
bool gfx_mode_get(r_device_t*, uint32_t, r_display_mode_t*)
{
    return false;
}

// Least form until the graphics front end is built: false.
bool gfx_mode_init(r_device_t*, int32_t, uint32_t, bool)
{
    return false;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_mode_shutdown(r_device_t*)
{
}

// Least form until the graphics front end is built: 0.
uint32_t gfx_device_count(r_driver_t*)
{
    return 0;
}

// Least form until the graphics front end is built: null.
r_device_t* gfx_device_get(r_driver_t*, uint32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
r_device_t* gfx_device_enum(r_driver_t*, string const&)
{
    return nullptr;
}

// Least form until the graphics front end is built: false.
bool gfx_device_init(r_device_t*)
{
    return false;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_device_shutdown(r_device_t*)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_init_devices()
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_shutdown_devices()
{
}

// Least form until the graphics front end is built: false.
bool gfx_is_active()
{
    return false;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_set_active(bool)
{
}

// Least form until the graphics front end is built: false.
bool gfx_driver_register(r_driver_t*)
{
    return false;
}

// Least form until the graphics front end is built: false.
bool gfx_driver_unregister(r_driver_t*)
{
    return false;
}

// Least form until the graphics front end is built: 0.
uint32_t gfx_driver_count()
{
    return 0;
}

// Least form until the graphics front end is built: null.
r_driver_t* gfx_driver_get(uint32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
r_driver_t* gfx_driver_enum(string const&)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
const char* gfx_driver_name(r_driver_t*)
{
    return nullptr;
}

// Least form until the graphics front end is built: 0.
int32_t gfx_device_get_hw_state(r_device_t*)
{
    return 0;
}

// Least form until the graphics front end is built: null.
r_display_mode_t const* gfx_get_desktop_mode()
{
    return nullptr;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_set_win_properties(void*, int32_t, int32_t)
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_hw_flush()
{
}

// Least form until the graphics front end is built: 0.
int32_t gfx_get_texture_detail()
{
    return 0;
}

// Least form until the graphics front end is built: 0.
float gfx_get_anisotropy_factor()
{
    return 0.0f;
}

// Least form until the graphics front end is built: false.
bool gfx_quirks_enabled()
{
    return false;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_cache_push()
{
}

// Least form until the graphics front end is built: nothing is done.
void gfx_cache_pop()
{
}

// Least form until the graphics front end is built: null.
void* gfx_cache_alloc(uint32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
r_proto_t* gfx_cache_data(gfx_cache_data_t const*)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
r_proto_t* gfx_bitmap(c_item_t*, rect_t const*, uint32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
r_proto_t* gfx_sub_bitmap(c_item_t*, rect_t const*, rect_t const*, uint32_t)
{
    return nullptr;
}

// Least form until the graphics front end is built: nothing is done.
void gfx_cache_sweep()
{
}

// Least form until the graphics front end is built: null.
r_proto_t* _gfx_sprite()
{
    return nullptr;
}

// Least form until the graphics front end is built: null.
array_t<parameter_packet_u*>* ui_get_parameter_packet_array()
{
    return nullptr;
}

// Does nothing; kept for the modules that look the name up.
void gfx_line_plain()
{
}

// Does nothing; kept for the modules that look the name up.
void gfx_line_strip()
{
}

// Least form until the graphics front end is built: false.
bool gfx_mode_current(void*, r_display_mode_t*)
{
    return false;
}
