// OpenGL driver: the framebuffer context of a host window
#pragma once

#include "drivers/ogldrv/ogl_context.h"

namespace morva {

struct oswindow_t;

class ogldrv_fbuffer_t : public ogldrv_context_t {
public:
    using ogldrv_context_t::ogldrv_context_t;
    ~ogldrv_fbuffer_t() override;

    // Sets the pixel format on the window, makes the GL context, makes it current with its
    // state initialised and the device the rendering device. False, with nothing left
    // behind, on failure.
    bool init(oswindow_t* window, int32_t pixel_format);

    // The window's client size.
    void get_size(int32_t* width, int32_t* height) override;
    c_item_t* get_target_texture() override { return nullptr; }
    bool make_current() override;
    // Frees every hardware copy, stops being the rendering device, deletes the GL context.
    void shutdown() override;
    void begin_update(c_item_t*, uint32_t) override {}
    // Copies the window's colour buffer into the texture's target of the attribute.
    void end_update(c_item_t* texture, uint32_t attribute) override;
    // Copies the colour buffer from (0, 0) into the target, the size of the texture.
    void copy_to_target(c_item_t* texture, GLenum target);

    uint32_t color_bits = 0;

private:
    void release();

    oswindow_t* m_window = nullptr;
    void* m_native = nullptr;
};

}  // namespace morva
