// render buffers: counting, refill and the tie to the driver-side part
#include "mvshared/render/r_buffer.h"

#include "host_api/host_api_binder.h"

namespace morva {

// Ties a counted buffer to its driver-side part by pointers in both directions; the last release
// frees the buffer unless it is the default one.
void r_buffer_t::standard_refill()
{
    if (refill_fn)
        refill_fn(this);
}

void r_buffer_t::_destroy_self()
{
    if (is_default())
        return;
    if (gfx_free_buffer)
        gfx_free_buffer(this);
}

void r_buffer_t::release()
{
    if (--ref_count <= 0)
        _destroy_self();
}

r_buffer_base_t::r_buffer_base_t(r_buffer_t* buffer) : buffer(buffer)
{
    if (buffer)
        buffer->base = this;
}

r_buffer_base_t::~r_buffer_base_t()
{
    // Cleared only while it still points here, so a part attached later keeps its link.
    if (buffer && buffer->base == this)
        buffer->base = nullptr;
}

void r_buffer_base_t::standard_refill()
{
    if (buffer)
        buffer->standard_refill();
}

}  // namespace morva
