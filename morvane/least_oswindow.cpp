// window functions in their least form: no window is ever made
#include "host_api/host_api_exports.h"

using namespace morva;

// Least form until the window subsystem is built: false.
bool oswindow_init(string const&, const char*, int32_t)
{
    return false;
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_shutdown()
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_activate_main_window()
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_process_message_queue()
{
}

// Least form until the window subsystem is built: false.
bool oswindow_is_application_active()
{
    return false;
}

// Least form until the window subsystem is built: false.
bool oswindow_is_monitor_active()
{
    return false;
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_hold_reactions(bool)
{
}

// Least form until the window subsystem is built: null.
oswindow_t* oswindow_get_window(int32_t)
{
    return nullptr;
}

// Least form until the window subsystem is built: null.
oswindow_t* oswindow_create(int32_t, string const&, int32_t, int32_t, int32_t, bool)
{
    return nullptr;
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_destroy(oswindow_t*)
{
}

// Least form until the window subsystem is built: null.
oswindow_t* oswindow_attach(int32_t, void*)
{
    return nullptr;
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_detach(oswindow_t*)
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_show(oswindow_t*)
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_hide(oswindow_t*)
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_set_properties(oswindow_t*, int32_t, int32_t)
{
}

// Least form until the window subsystem is built: a size of 0 by 0.
void oswindow_get_properties(oswindow_t*, int32_t* width, int32_t* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_move_to(oswindow_t*, int32_t, int32_t)
{
}

// Least form until the window subsystem is built: nothing is done.
void oswindow_set_title(oswindow_t*, string const&)
{
}
