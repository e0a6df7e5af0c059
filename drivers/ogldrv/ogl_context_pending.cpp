// OpenGL driver: the render context's texture operations, which this driver does not offer yet
#include "drivers/ogldrv/ogl_context.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Stands in for the context's texture operations: most of them only log an error naming the
// operation and return zero or false where a result is due, so no texture is read or changed.
void not_offered(const char* operation)
{
    error("[ogldrv] %s: not available in this driver yet", operation);
}

}  // namespace

void ogldrv_context_t::texture_object(uint32_t, c_item_t* texture)
{
    // A null texture is passed over without an error.
    if (texture)
        not_offered("texture_object");
}

int32_t ogldrv_context_t::sampler_texture(c_item_t*, c_item_t*, int32_t)
{
    not_offered("sampler_texture");
    return 0;
}

void ogldrv_context_t::copy_to_texture(c_item_t*)
{
    not_offered("copy_to_texture");
}

bool ogldrv_context_t::texture_load(c_item_t*)
{
    not_offered("texture_load");
    return false;
}

void ogldrv_context_t::texture_upload(c_item_t*)
{
    not_offered("texture_upload");
}

void ogldrv_context_t::texture_update(c_item_t*)
{
    not_offered("texture_update");
}

// Stays silent, because no operation here loads anything to free.
void ogldrv_context_t::texture_free(c_item_t*) {}

}  // namespace morva
