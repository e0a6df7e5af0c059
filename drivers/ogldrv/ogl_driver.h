// OpenGL driver: the render driver "ogldrv" and the devices it offers
#pragma once

#include "drivers/gfxcommon/r_driver.h"
#include "platform/gl/gl_system.h"

namespace morva {

class ogldrv_driver_t : public r_driver_t {
public:
    // Devices work through the window system given (the native one in the engine).
    explicit ogldrv_driver_t(plat::gl_system_t& system);
    // Destroys the devices it registered.
    ~ogldrv_driver_t() override;
    const char* display_name() override { return "OpenGL"; }
    // Detects the OpenGL device, then the 3DfxGL device, and registers those found, the
    // OpenGL device first; a device not found is destroyed.
    void enumerate_devices() override;

private:
    plat::gl_system_t& m_system;
};

}  // namespace morva
