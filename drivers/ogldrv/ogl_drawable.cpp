// OpenGL driver: drawables over the window's back buffer or a pbuffer, and the device's creation and destruction of them
#include "drivers/ogldrv/ogl_drawable.h"

#include <new>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_pbuffer.h"
#include "host_api/c_item.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_texobj.h"

namespace morva {

namespace {

// Ties a texture to the context that is drawn into for it. A shared drawable borrows the device's
// framebuffer context and must fit inside it, while any other gets a pbuffer of its own. That
// difference decides ownership: destroying a shared drawable leaves the context alone, and
// destroying the other kind also shuts down and deletes its pbuffer. Texture data is used only if
// the item is marked valid.
texobj_t* description(c_item_t* texture)
{
    return texture && texture->has(CI_MEM_VALID) ? static_cast<texobj_t*>(texture->data) : nullptr;
}

}  // namespace

ogldrv_drawable_t::ogldrv_drawable_t(ogldrv_context_t* context, c_item_t* texture, bool is_shared)
    : r_drawable_t(context, texture), shared(is_shared)
{
    // The context is used without a test, so it must not be null; drawable_create makes sure of
    // that.
    if (m_texture)
        context->texture_load(m_texture);
}

void ogldrv_drawable_t::get_size(int32_t* width, int32_t* height)
{
    unsigned w = 0, h = 0;
    if (texobj_t* record = description(m_texture)) {
        w = record->width;
        h = record->height;
        // A zero in either stored dimension makes the record work out both. Without a valid
        // description the size is reported as 0 x 0.
        if (!w || !h)
            record->get_size(&w, &h, nullptr);
    }
    *width = int32_t(w);
    *height = int32_t(h);
}

void ogldrv_drawable_t::begin_update(uint32_t attribute)
{
    m_context->begin_update(m_texture, attribute);
}

void ogldrv_drawable_t::end_update(uint32_t attribute)
{
    m_context->end_update(m_texture, attribute);
}

r_drawable_t* ogldrv_device_base_t::drawable_create(bool shared, c_item_t* texture)
{
    texobj_t* record = description(texture);
    ogldrv_context_t* window = static_cast<ogldrv_context_t*>(framebuffer_context);
    if (!record || !window) {
        error("[ogldrv] drawable_create: %s", record ? "no framebuffer context" : "NULL texture object");
        return nullptr;
    }
    ogldrv_context_t* context = window;
    if (shared) {
        int32_t width = 0, height = 0;
        window->get_size(&width, &height);
        unsigned tex_width = 0, tex_height = 0;
        record->get_size(&tex_width, &tex_height, nullptr);
        // Negative sizes are refused before the conversion, as -1 would become a huge unsigned
        // limit. A 512 x 512 texture does not fit a 640 x 480 window, because 512 exceeds 480.
        if (width < 0 || height < 0 || tex_width > unsigned(width) || tex_height > unsigned(height)) {
            error("[ogldrv] Shared drawable must fit within framebuffer - can not create drawable of %ux%u pixels.",
                  tex_width, tex_height);
            return nullptr;
        }
    } else {
        if (!caps.wgl_pbuffer) {
            error("[ogldrv] Trying to allocate unsupported pbuffer!");
            return nullptr;
        }
        ogldrv_pbuffer_t* pbuffer = new (std::nothrow) ogldrv_pbuffer_t(this);
        if (!pbuffer || !pbuffer->init(window, texture)) {
            error("[ogldrv] Pbuffer initialization failed");
            delete pbuffer;
            return nullptr;
        }
        message("[ogldrv] Created pbuffer");
        context = pbuffer;
    }
    ogldrv_drawable_t* drawable = new (std::nothrow) ogldrv_drawable_t(context, texture, shared);
    // Only a pbuffer made above is undone here; the window's context belongs to the device and
    // must survive.
    if (!drawable && context != window) {
        context->shutdown();
        delete context;
    }
    return drawable;
}

void ogldrv_device_base_t::drawable_destroy(r_drawable_t* drawable)
{
    if (!drawable) {
        error("[ogldrv] Calling destroy on NULL drawable!");
        return;
    }
    ogldrv_drawable_t* own = static_cast<ogldrv_drawable_t*>(drawable);
    // Fetched first because the pointer is still needed after the drawable is deleted.
    r_context_base_t* context = own->get_context();
    if (own->shared) {
        delete own;
        return;
    }
    // The pbuffer frees the texture from the window's context before the drawable lets go.
    context->shutdown();
    delete own;
    delete context;
}

}  // namespace morva
