// render drawables: off-screen render targets over a texture item
#include "drivers/gfxcommon/r_drawable.h"

#include "drivers/gfxcommon/r_context_base.h"
#include "host_api/c_item.h"
#include "mvcore/image/hbmp.h"

namespace morva {

// Ties an off-screen target to its texture item by a counted reference. If the reference cannot be
// taken the texture becomes null, which the destructor and get_size both check.
r_drawable_t::r_drawable_t(r_context_base_t* context, c_item_t* texture) : m_texture(texture), m_context(context)
{
    if (m_texture && !m_texture->add_ref())
        m_texture = nullptr;
}

r_drawable_t::~r_drawable_t()
{
    if (!m_texture)
        return;
    // The hardware texture is freed before the release, since the item may not survive losing this
    // reference.
    if (m_context && m_texture->has(CI_HW_VALID))
        m_context->texture_free(m_texture);
    m_texture->release();
}

void r_drawable_t::get_size(int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    if (!m_texture || !m_texture->has(CI_MEM_VALID) || !m_texture->data)
        return;
    m_texture->lock();
    const hbmp_t* image = static_cast<const hbmp_t*>(m_texture->data);
    *width = image->width;
    *height = image->height;
    m_texture->unlock();
}

}  // namespace morva
