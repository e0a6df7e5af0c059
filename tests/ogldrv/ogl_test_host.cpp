// the test host of the OpenGL driver tests: windows, loaders, processes and drivers behind the host's names
#include "tests/ogldrv/ogl_test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "host_api/host_api_exports.h"
#include "drivers/gfxcommon/r_context_base.h"
#include "drivers/gfxcommon/r_device.h"
#include "host_api/oswindow.h"
#include "mvcore/units/unit_types.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/window/window.h"

// Plays the host for the driver: functions with the host's names answer from global switches and
// note what they were asked in global lists and counters, which tests then inspect.
// ogl_host_bind() connects the driver to these functions, so it has to run before the driver needs
// them. Windows are either plain records or hidden platform windows, depending on
// ogl_host_real_windows. Hardware loads and frees are passed on to the current context of the
// rendering device.
bool ogl_host_quirks = true;
bool ogl_host_real_windows = false;
bool ogl_host_windows = true;
int ogl_host_windows_open = 0;
std::vector<std::string> ogl_host_registered;
std::vector<std::string> ogl_host_unregistered;
std::vector<std::string> ogl_host_freed;
std::vector<morva::vprocess_t*> ogl_host_processes;
std::vector<morva::r_driver_t*> ogl_host_drivers;
int ogl_host_mm_holds = 0;
morva::c_item_t* (*ogl_host_obtain)(const morva::unit_descriptor_t* type) = nullptr;

namespace {

// Only the address matters: it gives windows without a platform window a native handle that is not
// null.
int fake_native;

}  // namespace

// Leaves ogl_host_real_windows, ogl_host_rendering_device and ogl_host_hw_free_all_calls as they
// are, so a test that depends on one of them sets it itself.
void ogl_host_reset()
{
    ogl_host_quirks = true;
    ogl_host_windows = true;
    ogl_host_windows_open = 0;
    ogl_host_registered.clear();
    ogl_host_unregistered.clear();
    ogl_host_freed.clear();
    ogl_host_processes.clear();
    ogl_host_drivers.clear();
    ogl_host_mm_holds = 0;
    ogl_host_obtain = nullptr;
}

void ogl_host_bind()
{
    // A null path opens the running program itself, so the binders look the names up among this
    // program's exported symbols.
    void* host = dlopen(nullptr, RTLD_NOW);
    morva::host_api_bind_gfx(host);
    morva::host_api_bind_oswindow(host);
    morva::host_api_bind_mm(host);
    morva::host_api_bind_process(host);
}

bool gfx_quirks_enabled()
{
    return ogl_host_quirks;
}

morva::oswindow_t* oswindow_create(int32_t type, morva::string const& title, int32_t, int32_t width, int32_t height,
                                   bool)
{
    if (!ogl_host_windows)
        return nullptr;
    morva::oswindow_t* window = new morva::oswindow_t{};
    // Cuts a long title to the size of the array and still ends it with a zero.
    std::snprintf(window->title, sizeof window->title, "%s", title.c_str());
    window->type = type;
    window->width = width;
    window->height = height;
    if (ogl_host_real_windows) {
        plat::window_desc_t desc;
        desc.title = window->title;
        desc.width = width;
        desc.height = height;
        desc.hidden = true;
        plat::window_t* made = plat::window_create(desc);
        if (!made) {
            // The record is freed here because the caller gets null and has nothing to destroy;
            // the count of open windows has not been raised yet.
            delete window;
            return nullptr;
        }
        window->platform = made;
        window->native = plat::window_native(made);
    } else {
        window->native = &fake_native;
    }
    // Counted only once creation has succeeded, so the counter returns to zero when each window
    // handed out has been destroyed.
    ++ogl_host_windows_open;
    return window;
}

void oswindow_destroy(morva::oswindow_t* window)
{
    if (!window)
        return;
    // Only windows made through the platform layer carry this pointer; the others have just the
    // record to delete.
    if (window->platform)
        plat::window_destroy(static_cast<plat::window_t*>(window->platform));
    --ogl_host_windows_open;
    delete window;
}

morva::oswindow_t* oswindow_get_window(int32_t type)
{
    // The hidden default window: the platform's own with real windows.
    static morva::oswindow_t default_window{};
    if (type != morva::OSWINDOW_DEFAULT || !ogl_host_windows)
        return nullptr;
    // One static record serves each call and is filled in again, so its handle follows the current
    // switch. It is not counted as open and must not be passed to oswindow_destroy(), which would
    // delete it.
    default_window.type = type;
    default_window.native = ogl_host_real_windows ? plat::window_native(plat::window_default()) : &fake_native;
    return &default_window;
}

bool mm_register_loader(morva::resource_loader_t* loader)
{
    ogl_host_registered.push_back(loader->get_extension());
    return true;
}

bool mm_unregister_loader(morva::resource_loader_t* loader)
{
    ogl_host_unregistered.push_back(loader->get_extension());
    return true;
}

morva::c_item_t* _mm_obtain_resource(uint32_t, morva::string const&, morva::unit_descriptor_t const* type, int32_t)
{
    return ogl_host_obtain ? ogl_host_obtain(type) : nullptr;
}

void _mm_hw_free_unreferenced(int32_t, morva::unit_descriptor_t const* type)
{
    // The three kinds of freeing share one list, told apart by their prefix, so a test can also
    // check their order.
    ogl_host_freed.push_back(std::string("hw ") + type->class_name->c_str());
}

void _mm_mem_free_unreferenced(int32_t, morva::unit_descriptor_t const* type)
{
    ogl_host_freed.push_back(std::string("mem ") + type->class_name->c_str());
}

void _mm_remove_unreferenced(int32_t, morva::unit_descriptor_t const* type)
{
    ogl_host_freed.push_back(std::string("remove ") + type->class_name->c_str());
}

morva::vprocess_t* process_add(morva::vprocess_t* process, morva::vprocess_t*)
{
    if (process)
        ogl_host_processes.push_back(process);
    return process;
}

void process_mm_lock()
{
    // Goes up with each lock and down with each unlock, so zero means the two are balanced.
    ++ogl_host_mm_holds;
}

void process_mm_unlock()
{
    --ogl_host_mm_holds;
}

bool dll_ready_to_unload(void*)
{
    return true;
}

bool gfx_driver_register(morva::r_driver_t* driver)
{
    ogl_host_drivers.push_back(driver);
    return true;
}

bool gfx_driver_unregister(morva::r_driver_t* driver)
{
    // Registering does not look for duplicates and this removes the first match only, so a driver
    // registered twice needs two calls. An unknown driver gives false.
    auto found = std::find(ogl_host_drivers.begin(), ogl_host_drivers.end(), driver);
    if (found == ogl_host_drivers.end())
        return false;
    ogl_host_drivers.erase(found);
    return true;
}

morva::r_device_t* ogl_host_rendering_device = nullptr;
int ogl_host_hw_free_all_calls = 0;

morva::r_device_t* gfx_set_rendering_device(morva::r_device_t* device)
{
    // The previous device is returned so that a caller can put it back.
    morva::r_device_t* previous = ogl_host_rendering_device;
    ogl_host_rendering_device = device;
    return previous;
}

void _mm_hw_free_all(int32_t, morva::unit_descriptor_t const*)
{
    ++ogl_host_hw_free_all_calls;
}

void oswindow_get_properties(morva::oswindow_t* window, int32_t* width, int32_t* height)
{
    if (width)
        *width = window ? window->width : 0;
    if (height)
        *height = window ? window->height : 0;
}

morva::r_buffer_t* gfx_get_default_buffer()
{
    static morva::r_buffer_t buffer{};
    // Set on each call, so a change a test makes to the flags of the shared buffer does not last.
    buffer.flags = morva::R_BUFFER_KIND_MASK;
    return &buffer;
}

// The hardware copies of resources are made and freed by the rendering device's current context.
bool gfx_hw_load(morva::c_item_t* item)
{
    morva::r_device_t* device = ogl_host_rendering_device;
    // Evaluation stops at the first null, so without a device, a current context or an item the
    // answer is false and nothing is called.
    return device && device->current_context && item && device->current_context->hw_load(item);
}

bool gfx_hw_free(morva::c_item_t* item)
{
    morva::r_device_t* device = ogl_host_rendering_device;
    return device && device->current_context && item && device->current_context->hw_free(item);
}
