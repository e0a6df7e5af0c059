// the test host of the OpenGL driver tests: the host names the driver calls, recording what it is asked
#pragma once
#include <string>
#include <vector>

namespace morva {
class c_item_t;
struct unit_descriptor_t;
class r_device_t;
class r_driver_t;
class vprocess_t;
}  // namespace morva

// What gfx_quirks_enabled answers.
extern bool ogl_host_quirks;
// Windows: with real windows, oswindow_create makes hidden OpenGL windows through the
// platform layer (a display is needed); otherwise it hands out records with a made-up
// native handle, or none while ogl_host_windows is false.
extern bool ogl_host_real_windows;
extern bool ogl_host_windows;
extern int ogl_host_windows_open;

// Loader extensions registered and unregistered, in order; unit type names freed.
extern std::vector<std::string> ogl_host_registered;
extern std::vector<std::string> ogl_host_unregistered;
extern std::vector<std::string> ogl_host_freed;
extern std::vector<morva::vprocess_t*> ogl_host_processes;
extern std::vector<morva::r_driver_t*> ogl_host_drivers;
extern int ogl_host_mm_holds;

// The device gfx_set_rendering_device was last given, and the calls of _mm_hw_free_all.
extern morva::r_device_t* ogl_host_rendering_device;
extern int ogl_host_hw_free_all_calls;

// What _mm_obtain_resource answers for a type (null while not set).
extern morva::c_item_t* (*ogl_host_obtain)(const morva::unit_descriptor_t* type);

void ogl_host_reset();
// Binds this program's host names into the driver code linked into it.
void ogl_host_bind();
