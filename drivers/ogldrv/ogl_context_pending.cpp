// OpenGL driver: the render context's texture, shader and stream operations, which this driver does not offer yet
#include "drivers/ogldrv/ogl_context.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

void not_offered(const char* operation)
{
    error("[ogldrv] %s: not available in this driver yet", operation);
}

}  // namespace

void ogldrv_context_t::texture_object(uint32_t, c_item_t* texture)
{
    if (texture)
        not_offered("texture_object");
}

int32_t ogldrv_context_t::sampler_texture(c_item_t*, c_item_t*, int32_t)
{
    not_offered("sampler_texture");
    return 0;
}

void ogldrv_context_t::vertex_shader(c_item_t* shader)
{
    if (shader)
        not_offered("vertex_shader");
}

void ogldrv_context_t::fragment_shader(c_item_t* shader)
{
    if (shader)
        not_offered("fragment_shader");
}

c_item_t* ogldrv_context_t::link_program(c_item_t*, c_item_t*)
{
    not_offered("link_program");
    return nullptr;
}

void ogldrv_context_t::use_program(c_item_t* program)
{
    if (program)
        not_offered("use_program");
}

int32_t ogldrv_context_t::get_uniform_address(c_item_t*, const char*)
{
    return -1;
}

void ogldrv_context_t::set_uniform(c_item_t*, uint32_t, int32_t, const void*)
{
    not_offered("set_uniform");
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

void ogldrv_context_t::texture_free(c_item_t*) {}

bool ogldrv_context_t::hw_load(c_item_t*)
{
    not_offered("hw_load");
    return false;
}

bool ogldrv_context_t::hw_free(c_item_t*)
{
    return false;
}

}  // namespace morva
