// OpenGL driver: the off-screen context of a pixel buffer that renders for a texture
#pragma once

#include "drivers/ogldrv/ogl_context.h"

namespace morva {

// Shares textures and lists with the window's context. Without render-to-texture (the case
// on this platform) its picture reaches the texture by copies at the end of each update.
class ogldrv_pbuffer_t : public ogldrv_context_t {
public:
    using ogldrv_context_t::ogldrv_context_t;
    ~ogldrv_pbuffer_t() override;

    // Chooses a pixel format for the texture's depth, makes the pbuffer the size of the
    // texture's description with its own context sharing with the parent's, makes it
    // current with its state initialised, and loads the texture. False, reported, on
    // failure; what was made is taken down by the destructor.
    bool init(ogldrv_context_t* parent, c_item_t* texture);

    // The size the pbuffer reported.
    void get_size(int32_t* width, int32_t* height) override;
    void begin_scene(gfx_path_t path) override;
    // Marks the texture's contents present.
    void end_scene() override;
    // The texture, with one more reference for the caller.
    c_item_t* get_target_texture() override;
    bool make_current() override;
    // Back to the window's context, the texture freed, the pbuffer and its context gone.
    void shutdown() override;
    // Attributes 2 to 7 select the cube face rendered to (only with render-to-texture).
    void begin_update(c_item_t* texture, uint32_t attribute) override;
    // Copies the pbuffer into the texture's target of the attribute (0 two-dimensional,
    // 1 rectangle, 2 to 7 the cube faces), unless it renders into the texture directly.
    void end_update(c_item_t* texture, uint32_t attribute) override;

    plat::wgl_pbuffer_t pbuffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;

private:
    void release();

    c_item_t* m_texture = nullptr;
};

}  // namespace morva
