// OpenGL driver: the extension probe that fills a device's capabilities, entry points, quirks and render paths
#pragma once

#include "platform/gl/gl_system.h"

namespace morva {

class ogldrv_device_base_t;

// Whether name is one whole word of the space-separated list: a word that merely starts
// with name does not count. False for a null list or name.
bool ogl_has_extension(const char* list, const char* name);

// With the device's test context current: reads the implementation's strings, decides
// each extension, fetches their entry points through the table's wglGetProcAddress,
// applies the vendor work-arounds (when the host's quirks are on) and lists the render
// paths. dc is the test window's device context (for the window-system extensions).
void ogl_probe(ogldrv_device_base_t& device, plat::gl_dc_t* dc);

// The render paths a device with these capabilities offers, in the order listed.
void ogl_build_paths(ogldrv_device_base_t& device);

}  // namespace morva
