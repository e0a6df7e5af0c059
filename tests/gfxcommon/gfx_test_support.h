// graphics test support: the real host started in the test program with its "mm" process on a small pool, render contexts on windows
#pragma once
#include "tests/morvane/host_test_support.h"

namespace morva {
class mm_manager_t;
class r_context_t;
class r_device_t;
struct oswindow_t;
}

// A host test with the memory manager running and the render driver base library bound to
// the host. TearDown ends every process, the render process and "mm" included.
class gfx_host_test_t : public host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    morva::mm_manager_t& manager();

    // Through the host's front end: the first device of the driver started as the rendering
    // device, and a double-buffered render context of 32-bit colour with a 24-bit depth
    // buffer on the window. The test fails at the first step that does not work; what was
    // made is left in device and context for close_render_context.
    void open_render_context(const char* driver, morva::oswindow_t* window, morva::r_device_t** device,
                             morva::r_context_t** context);
    // Destroys the context (when made), shuts the device down (when made) and the front
    // end's devices.
    void close_render_context(morva::r_device_t* device, morva::r_context_t* context);
};
