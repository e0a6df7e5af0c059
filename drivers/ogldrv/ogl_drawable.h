// OpenGL driver: drawables: off-screen targets over a texture, on the window's back buffer or on a pbuffer
#pragma once

#include "drivers/gfxcommon/r_drawable.h"

namespace morva {

class ogldrv_context_t;

// Updates go to the context: the window's (shared) or the drawable's own pbuffer.
class ogldrv_drawable_t : public r_drawable_t {
public:
    // Holds the texture and loads it on the context.
    ogldrv_drawable_t(ogldrv_context_t* context, c_item_t* texture, bool shared);
    // The width and height of the texture's description.
    void get_size(int32_t* width, int32_t* height) override;
    void begin_update(uint32_t attribute) override;
    void end_update(uint32_t attribute) override;

    const bool shared;
};

}  // namespace morva
