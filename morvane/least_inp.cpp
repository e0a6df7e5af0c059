// input functions in their least form: no device, no trigger, no impulse
#include "host_api/host_api_exports.h"

using namespace morva;

// Least form until the input subsystem is built: nothing is done.
void inp_init_devices()
{
}

// Least form until the input subsystem is built: nothing is done.
void inp_shutdown_devices()
{
}

// Least form until the input subsystem is built: nothing is done.
void inp_init_input(inp_impulse_name_t const*)
{
}

// Least form until the input subsystem is built: false.
bool inp_thaw_input()
{
    return false;
}

// Least form until the input subsystem is built: nothing is done.
void inp_freeze_input()
{
}

// Least form until the input subsystem is built: false.
bool inp_is_active()
{
    return false;
}

// Least form until the input subsystem is built: nothing is done.
void inp_set_active(bool)
{
}

// Least form until the input subsystem is built: nothing is done.
void inp_handle_impulses(bool)
{
}

// Least form until the input subsystem is built: false.
bool inp_mouse_reports_delta()
{
    return false;
}

// Least form until the input subsystem is built: false.
bool inp_set_mouse_reports_delta(bool)
{
    return false;
}

// Least form until the input subsystem is built: nothing is done.
void inp_set_mouse_sensitivity(float)
{
}

// Least form until the input subsystem is built: 0.
float inp_get_mouse_sensitivity()
{
    return 0.0f;
}

// Least form until the input subsystem is built: null.
inp_trigger_t* _inp_get_trigger_name(const char*)
{
    return nullptr;
}

// Least form until the input subsystem is built: null.
inp_trigger_t* _inp_get_trigger_code(int32_t)
{
    return nullptr;
}

// Least form until the input subsystem is built: 0.
float inp_impulse_value(int32_t)
{
    return 0.0f;
}

// Least form until the input subsystem is built: false.
bool inp_impulse_is_activated(int32_t)
{
    return false;
}

// Least form until the input subsystem is built: null.
inp_impulse_t* _inp_get_impulse_name(const char*)
{
    return nullptr;
}

// Least form until the input subsystem is built: null.
inp_impulse_t* _inp_get_impulse_code(int32_t)
{
    return nullptr;
}

// Least form until the input subsystem is built: nothing is done.
void _inp_name_impulse(inp_impulse_t*, const char*)
{
}

// Least form until the input subsystem is built: nothing is done.
void _inp_bind_command(inp_trigger_t*, const char*, bool, int32_t)
{
}

// Least form until the input subsystem is built: nothing is done.
void _inp_bind_impulse(inp_trigger_t*, inp_impulse_t*, int32_t)
{
}

// Least form until the input subsystem is built: nothing is done.
void _inp_unbind_impulse(inp_impulse_t*)
{
}

// Least form until the input subsystem is built: nothing is done.
void inp_unbind_command(const char*)
{
}

// Least form until the input subsystem is built: null.
inp_trigger_t* _inp_search_trigger_impulse(inp_impulse_t*, inp_trigger_t*)
{
    return nullptr;
}

// Least form until the input subsystem is built: null.
inp_trigger_t* _inp_search_trigger_command(const char*, inp_trigger_t*)
{
    return nullptr;
}

// Least form until the input subsystem is built: nothing is done.
void inp_reset_impulses()
{
}

// Least form until the input subsystem is built: false.
bool inp_joy_switch(int32_t, int32_t)
{
    return false;
}

// Least form until the input subsystem is built: no joystick: an empty name.
bool inp_joy_get_name(int32_t, char* buffer, int32_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    return false;
}

// Least form until the input subsystem is built: no joystick: an empty name.
bool inp_joy_get_axis_name(int32_t, int32_t, char* buffer, int32_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    return false;
}

// Least form until the input subsystem is built: 0.
int32_t inp_joy_get_count()
{
    return 0;
}

// Least form until the input subsystem is built: false.
bool _inp_joy_set_dead_zone(int32_t, float, int32_t, bool)
{
    return false;
}

// Least form until the input subsystem is built: no joystick present: -1.
float inp_joy_get_dead_zone(int32_t, int32_t)
{
    return -1.0f;
}

// Least form until the input subsystem is built: the cursor at 0, 0.
void inp_cursor_info(float* x, float* y)
{
    if (x)
        *x = 0.0f;
    if (y)
        *y = 0.0f;
}

// Least form until the input subsystem is built: nothing is done.
void inp_cursor_info_set(float, float)
{
}

// Least form until the input subsystem is built: null.
inp_keycode_t const* inp_fetch_keycode()
{
    return nullptr;
}

// Least form until the input subsystem is built: nothing is done.
void inp_reset_keycode_queue()
{
}

// Least form until the input subsystem is built: nothing is done.
void inp_event(inp_event_t const*)
{
}

// Least form until the input subsystem is built: no input device: true.
bool inp_force_stop(int32_t, int32_t)
{
    return true;
}

// Least form until the input subsystem is built: no input device: -1.
int32_t inp_force_create(int32_t, uint8_t)
{
    return -1;
}

// Least form until the input subsystem is built: no input device: true.
bool inp_force_destroy(int32_t, int32_t)
{
    return true;
}

// Least form until the input subsystem is built: false.
bool inp_force_play(int32_t, int32_t, int32_t, bool)
{
    return false;
}

// Least form until the input subsystem is built: false.
bool inp_force_change(int32_t, int32_t, effect_str_t*)
{
    return false;
}

// Least form until the input subsystem is built: false.
bool inp_store_bindings(def_pool_t*)
{
    return false;
}

// Least form until the input subsystem is built: false.
bool _inp_restore_bindings(def_pool_t*, def_pool_t*, def_pool_t*)
{
    return false;
}
