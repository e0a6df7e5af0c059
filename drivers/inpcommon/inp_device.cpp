// input device base: the interface the host's input process drives, with harmless defaults
#include "drivers/inpcommon/inp_device.h"

namespace morva {

// Gives every input operation a default that does nothing or answers with a "not available" value,
// and marks the object as an input device for the host.
inp_device_t::inp_device_t()
{
    kind = HW_DEVICE_INPUT;
}

inp_device_t::~inp_device_t() {}

void inp_device_t::set_active(bool) {}

void inp_device_t::process_input() {}

// Effect numbers start at 0, so failure has to be a negative number.
int32_t inp_device_t::create_force(int32_t, uint8_t)
{
    return -1;
}

bool inp_device_t::change_force(int32_t, int32_t, effect_str_t*)
{
    return false;
}

bool inp_device_t::destroy_force(int32_t, int32_t)
{
    return false;
}

bool inp_device_t::stop_force(int32_t, int32_t)
{
    return false;
}

bool inp_device_t::start_force(int32_t, int32_t, int32_t, bool)
{
    return false;
}

bool inp_device_t::joy_switch(int32_t)
{
    return false;
}

bool inp_device_t::joy_get_name(int32_t, char*, int32_t)
{
    return false;
}

bool inp_device_t::joy_get_axis_name(int32_t, int32_t, char*, int32_t)
{
    return false;
}

// Callers keep joystick numbers below this count, so with 0 there is no valid number to pass to
// the other joystick methods.
int32_t inp_device_t::joy_get_count()
{
    return 0;
}

bool inp_device_t::joy_set_dead_zone(int32_t, float, int32_t, bool)
{
    return false;
}

// A zone is a fraction of the axis range, so a negative value cannot be mistaken for a real one
// such as 0.
float inp_device_t::joy_get_dead_zone(int32_t, int32_t)
{
    return -1.0f;
}

uint8_t inp_device_t::get_force_caps(int32_t)
{
    return 0;
}

}  // namespace morva
