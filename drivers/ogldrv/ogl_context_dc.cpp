// OpenGL driver: the device context behind a render context of this driver
#include "drivers/ogldrv/ogl_device_base.h"

namespace morva {

// The driver makes no render context of its own yet, so no context has a device context.
plat::gl_dc_t* ogl_context_dc(r_context_t*)
{
    return nullptr;
}

}  // namespace morva
