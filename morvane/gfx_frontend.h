// graphics front end: the host's own calls into its render drivers, buffers and immediate cache
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvshared/render/r_buffer.h"

namespace morva {


// Graphics set-up of the host's start-up: the render cvars registered, the driver table
// emptied, the buffer list with its default buffer made and the desktop mode read.
void gfx_startup();
// Graphics teardown of the host's shutdown: the default buffer released, the list
// deleted, the render cvars unregistered.
void gfx_teardown();

class r_device_t;

// Drivers (gfx_drivers.cpp): the table emptied and no device rendering; the device that
// renders, or null.
void gfx_drivers_reset();
r_device_t* gfx_rendering_device();

// Buffers (gfx_alloc.cpp): the default buffer into the list at the set-up and out of it at
// the teardown, and a walk over every live buffer, the default one included.
void gfx_buffers_startup();
void gfx_buffers_teardown();
template <typename F>
void gfx_for_each_buffer(F work);
r_buffer_t* gfx_buffer_list_first();
r_buffer_t* gfx_buffer_list_end();

// Settings (gfx_settings.cpp).
void gfx_settings_startup();
void gfx_settings_teardown();

// Immediate cache (gfx_cache.cpp): made by gfx_init_devices, freed by
// gfx_shutdown_devices. Its start size and growth step.
constexpr size_t GFX_CACHE_START_SIZE = 524288;
void gfx_cache_create();
void gfx_cache_destroy();
size_t gfx_cache_size();
// The parameter packets of 2D drawing (gfx_bitmap.cpp): the unit class registered by
// gfx_init_devices, the array emptied by gfx_shutdown_devices.
void gfx_ui_packets_register();
void gfx_ui_packets_release();

template <typename F>
void gfx_for_each_buffer(F work)
{
    for (r_buffer_t* b = gfx_buffer_list_first(); b != gfx_buffer_list_end();) {
        r_buffer_t* next = b->next;
        work(b);
        b = next;
    }
}

}  // namespace morva
