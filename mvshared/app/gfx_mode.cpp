// video modes: the record that names a render driver, device and display mode, and its "WxHxDxR" text form
#include "mvshared/app/gfx_mode.h"

#include <cstdio>
#include <cstdlib>

#include "mvshared/text/arg.h"

namespace morva {

namespace {

void copy_name(char (&to)[GFX_MODE_NAME_SIZE], const char* from)
{
    snprintf(to, sizeof to, "%s", from ? from : "");
}

}  // namespace

void gfx_mode_t::parse(const char* driver_name, const char* device_name, const char* mode, bool full)
{
    copy_name(driver, driver_name);
    copy_name(device, device_name);
    full_screen = full;
    width = 640;
    height = 480;
    depth = 16;
    refresh = 60;
    arg_t fields;
    fields.do_separate(mode ? mode : "", 'x', -1, false);
    uint32_t* const targets[4] = {&width, &height, &depth, &refresh};
    for (unsigned i = 0; i < fields.count() && i < 4; ++i)
        *targets[i] = static_cast<uint32_t>(strtoul(fields[i], nullptr, 0));
}

void gfx_mode_t::format_mode(char* out, unsigned size) const
{
    if (!out || size == 0)
        return;
    snprintf(out, size, "%ux%ux%ux%u", width, height, depth, refresh);
}

}  // namespace morva
