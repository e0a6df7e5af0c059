// graphics front end: the driver table, the devices of each driver and the one device that renders
#include <cstring>

#include "drivers/gfxcommon/r_context_base.h"
#include "drivers/gfxcommon/r_device.h"
#include "drivers/gfxcommon/r_drawable.h"
#include "drivers/gfxcommon/r_driver.h"
#include "drivers/gfxcommon/rend_proc.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

using namespace morva;

namespace {

// Keeps a gap-free table of registered drivers, finds drivers and their devices by index or name,
// and remembers the one device that renders. Drivers have to be registered before
// gfx_init_devices, which makes each one enumerate its devices and then sets up the cache and the
// packets of 2D drawing. gfx_set_rendering_device moves the live buffers from the old device to
// the new one, and gfx_hw_load and gfx_hw_free work through that remembered device. The forwarding
// calls take a device, context or drawable instead and answer a null one with false, zero or null,
// or do nothing.
constexpr uint32_t GFX_DRIVERS_MAX = 4;

// Entries 0 to driver_count - 1 are filled without gaps. Registration appends and removal closes
// the hole, so the loops below use every entry under the count as it is.
r_driver_t* drivers[GFX_DRIVERS_MAX];
uint32_t driver_count = 0;
r_device_t* rendering_device = nullptr;

}  // namespace

namespace morva {

// Only forgets the pointers: no driver or device is called. host_main reaches this through
// gfx_startup before it loads the "-load" libraries, so drivers that those register afterwards are
// kept.
void gfx_drivers_reset()
{
    memset(drivers, 0, sizeof(drivers));
    driver_count = 0;
    rendering_device = nullptr;
}

r_device_t* gfx_rendering_device() { return rendering_device; }

}  // namespace morva

// Appends, so table order is registration order. False means that nothing was stored, either for a
// null driver or because four are already in.
bool gfx_driver_register(r_driver_t* driver)
{
    if (!driver)
        return false;
    if (driver_count >= GFX_DRIVERS_MAX) {
        error("[gfx] Driver table overflow.");
        return false;
    }
    drivers[driver_count++] = driver;
    return true;
}

// Moves the later drivers down one place to keep their order, so an index taken earlier may now
// mean another driver: after removing A from A, B, C, index 0 is B and index 1 is C. The first
// matching entry goes and the search ends there.
bool gfx_driver_unregister(r_driver_t* driver)
{
    for (uint32_t i = 0; i < driver_count; ++i) {
        if (drivers[i] != driver)
            continue;
        for (uint32_t j = i + 1; j < driver_count; ++j)
            drivers[j - 1] = drivers[j];
        drivers[--driver_count] = nullptr;
        return true;
    }
    error("[gfx] Driver not in driver table.");
    return false;
}

uint32_t gfx_driver_count() { return driver_count; }

r_driver_t* gfx_driver_get(uint32_t index)
{
    if (index >= driver_count) {
        error("[gfx] Driver not in driver table.");
        return nullptr;
    }
    return drivers[index];
}

// The comparison is case-sensitive and the first match in registration order wins. A miss is
// logged as an error, so this is a poor way to probe for a driver that may be absent.
r_driver_t* gfx_driver_enum(string const& name)
{
    for (uint32_t i = 0; i < driver_count; ++i)
        if (strcmp(drivers[i]->short_name, name.c_str()) == 0)
            return drivers[i];
    error("[gfx] Driver (%s) not in driver table.", name.c_str());
    return nullptr;
}

const char* gfx_driver_name(r_driver_t* driver) { return driver ? driver->short_name : ""; }

uint32_t gfx_device_count(r_driver_t* driver) { return driver ? driver->device_count() : 0; }

r_device_t* gfx_device_get(r_driver_t* driver, uint32_t index) { return driver ? driver->device_get(index) : nullptr; }

// Walks the driver's own device list rather than the hardware device table, matching the whole
// name with case. A null driver and an unknown name both give null, each with its own message.
r_device_t* gfx_device_enum(r_driver_t* driver, string const& name)
{
    if (!driver) {
        error("[gfx] device enum: NULL driver provided!");
        return nullptr;
    }
    for (unsigned i = 0; i < driver->device_count(); ++i) {
        r_device_t* device = driver->device_get(i);
        if (strcmp(device->device_name(), name.c_str()) == 0)
            return device;
    }
    error("[gfx] Unrecognized device (%s) in driver (%s).", name.c_str(), driver->short_name);
    return nullptr;
}

bool gfx_device_init(r_device_t* device)
{
    if (!device || !device->init()) {
        error("[gfx] failed to create & init device");
        return false;
    }
    return true;
}

void gfx_device_shutdown(r_device_t* device)
{
    if (device)
        device->shutdown();
}

// A null device reads as one not yet initialised, so a caller can test the state without a
// separate null check.
int32_t gfx_device_get_hw_state(r_device_t* device)
{
    return device ? static_cast<int32_t>(device->state) : static_cast<int32_t>(HW_DEVICE_NOT_INITIALISED);
}

uint32_t gfx_available_path_count(r_device_t* device) { return device ? device->path_count : 0; }

int32_t gfx_available_path(r_device_t* device, uint32_t index)
{
    // Two limits apply because path_count is the device's own figure while the array holds
    // R_DEVICE_PATHS_MAX entries; the smaller one decides. An index outside gives 0.
    if (!device || index >= device->path_count || index >= R_DEVICE_PATHS_MAX)
        return 0;
    return device->paths[index];
}

bool gfx_is_path_available(r_device_t* device, int32_t path)
{
    if (!device)
        return false;
    for (uint32_t i = 0; i < device->path_count && i < R_DEVICE_PATHS_MAX; ++i)
        if (device->paths[i] == path)
            return true;
    return false;
}

// Runs after the drivers are registered, since the loop asks just those in the table at this
// moment; one registered later is not enumerated until the next call.
void gfx_init_devices()
{
    rend_proc_init();
    for (uint32_t i = 0; i < driver_count; ++i)
        drivers[i]->enumerate_devices();
    gfx_cache_create();
    gfx_ui_packets_register();
}

void gfx_shutdown_devices()
{
    // Goes through the hardware device table, not the driver table, so it finds a render device by
    // its kind whichever driver made it. Devices of other kinds and those never initialised are
    // passed over.
    for (uint32_t i = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        if (device && device->kind == HW_DEVICE_RENDER && device->state != HW_DEVICE_NOT_INITIALISED)
            device->shutdown();
    }
    // Packets and cache go in the reverse of the order in which gfx_init_devices made them, and
    // after the device shutdowns.
    gfx_ui_packets_release();
    gfx_cache_destroy();
}

// Returns the device that rendered before, so a caller can restore it later. Passing null leaves
// the buffers without a device, and passing the current device again destroys and recreates its
// buffers.
r_device_t* gfx_set_rendering_device(r_device_t* device)
{
    r_device_t* previous = rendering_device;
    // The old device gives up its buffers before the switch, so gfx_rendering_device still names
    // it during this walk and names the new one during the creation below.
    if (previous)
        gfx_for_each_buffer([&](r_buffer_t* buffer) { previous->buffer_destroy(buffer); });
    rendering_device = device;
    if (device)
        gfx_for_each_buffer([&](r_buffer_t* buffer) { device->buffer_create(buffer); });
    return previous;
}

// Forwards to the device.

void gfx_begin_frame(r_device_t* device)
{
    if (device)
        device->begin_frame();
}

void gfx_end_frame(r_device_t* device)
{
    if (device)
        device->end_frame();
}

void gfx_set_gamma(r_device_t* device, float gamma)
{
    if (device)
        device->set_gamma(gamma);
}

bool gfx_get_image(r_device_t* device, rect_t const* rect, void* pixels)
{
    return device && device->get_image(rect, pixels);
}

uint32_t gfx_mode_count(r_device_t* device) { return device ? device->mode_count() : 0; }

bool gfx_mode_get(r_device_t* device, uint32_t index, r_display_mode_t* mode)
{
    return device && device->mode_get(index, mode);
}

bool gfx_mode_init(r_device_t* device, int32_t index, uint32_t refresh, bool fullscreen)
{
    return device && device->mode_init(index, refresh, fullscreen);
}

void gfx_mode_shutdown(r_device_t* device)
{
    if (device)
        device->mode_shutdown();
}

bool gfx_pixelformat_choose(r_device_t* device, r_pixelformat_request_t const* request, int32_t* format)
{
    return device && device->pixelformat_choose(request, format);
}

r_context_t* gfx_fbuffer_create(r_device_t* device, oswindow_t* window, int32_t pixel_format)
{
    return device ? device->fbuffer_create(window, pixel_format) : nullptr;
}

void gfx_fbuffer_destroy(r_context_t* context)
{
    // The cast is unchecked: every context handed in has to be an r_context_base_t, which is where
    // the owning device is found.
    r_context_base_t* base = static_cast<r_context_base_t*>(context);
    if (base && base->get_device())
        base->get_device()->fbuffer_destroy(context);
}

r_drawable_t* gfx_drawable_create(r_device_t* device, bool shared, c_item_t* texture)
{
    return device ? device->drawable_create(shared, texture) : nullptr;
}

void gfx_drawable_destroy(r_drawable_t* drawable)
{
    // A drawable holds no device of its own here; it is reached through the context, and if either
    // link is null nothing is destroyed.
    if (drawable && drawable->get_context() && drawable->get_context()->get_device())
        drawable->get_context()->get_device()->drawable_destroy(drawable);
}

void gfx_drawable_get_size(r_drawable_t* drawable, int32_t* width, int32_t* height)
{
    if (drawable)
        drawable->get_size(width, height);
}

void gfx_drawable_begin_update(r_drawable_t* drawable, uint32_t attribute)
{
    if (drawable)
        drawable->begin_update(attribute);
}

void gfx_drawable_end_update(r_drawable_t* drawable, uint32_t attribute)
{
    if (drawable)
        drawable->end_update(attribute);
}

r_context_t* gfx_drawable_context(r_drawable_t* drawable) { return drawable ? drawable->get_context() : nullptr; }

float gfx_texel_offset(r_device_t* device) { return device ? device->texel_offset : 0.0f; }

void gfx_reset_stats(r_context_t* context)
{
    if (context)
        static_cast<r_context_base_t*>(context)->reset_stats();
}

// Needs both a rendering device and a context current on it, so it returns false before a context
// is made current. The item goes to that context, whichever one it is at the time.
bool gfx_hw_load(c_item_t* item)
{
    if (!rendering_device || !rendering_device->current_context || !item)
        return false;
    return rendering_device->current_context->hw_load(item);
}

bool gfx_hw_free(c_item_t* item)
{
    if (!rendering_device || !rendering_device->current_context || !item)
        return false;
    return rendering_device->current_context->hw_free(item);
}
