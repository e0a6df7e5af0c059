// render packets: the default buffer at construction, counted buffer replacement and release
#include "mvshared/render/r_packet.h"

#include "host_api/host_api_binder.h"

namespace morva {

// Supplies the shared element formats and keeps the count a packet holds on its buffer. A new
// packet counts the default buffer, set_buffer moves that count to another buffer, and free drops
// it. release counts the packet itself and at zero hands it to gfx_free_packet. The packet driver
// base gives empty answers for sources to override.
const r_packet_format_t packet_float1 = {R_PACKET_FLOAT, 1, 0, 0};
const r_packet_format_t packet_float2 = {R_PACKET_FLOAT, 2, 0, 0};
const r_packet_format_t packet_float3 = {R_PACKET_FLOAT, 3, 0, 0};
const r_packet_format_t packet_float3_const = {R_PACKET_FLOAT, 3, 0, R_PACKET_CONSTANT};
const r_packet_format_t packet_float4 = {R_PACKET_FLOAT, 4, 0, 0};
const r_packet_format_t packet_ushort1 = {R_PACKET_USHORT, 1, 0, 0};
const r_packet_format_t packet_ubyte4 = {R_PACKET_UBYTE, 4, 0, R_PACKET_NORMALIZED};
const r_packet_format_t packet_ubyte4_const = {R_PACKET_UBYTE, 4, 0, R_PACKET_NORMALIZED | R_PACKET_CONSTANT};

uintptr_t* packet_up_normal(uintptr_t* scratch, r_packet_t*)
{
    // Static because the scratch word carries its address out of this function.
    static const float up[3] = {0.0f, 1.0f, 0.0f};
    *scratch = reinterpret_cast<uintptr_t>(up);
    return scratch;
}

r_packet_t::r_packet_t()
    : item(nullptr),
      buffer(gfx_get_default_buffer ? gfx_get_default_buffer() : nullptr),
      vertex_layout(nullptr),
      index_layout(nullptr),
      producer{0, 0, 0},
      ref_count(1)
{
    if (buffer)
        buffer->add_ref();
}

void r_packet_t::set_buffer(r_buffer_t* new_buffer)
{
    if (new_buffer)
        new_buffer->add_ref();
    if (buffer)
        buffer->release();
    buffer = new_buffer;
}

void r_packet_t::free()
{
    if (buffer)
        buffer->release();
    // Cleared so that a second free does not drop the same count twice.
    buffer = nullptr;
    item = nullptr;
}

void r_packet_t::_destroy_self()
{
    if (gfx_free_packet)
        gfx_free_packet(this);
}

void r_packet_t::release()
{
    if (--ref_count <= 0)
        _destroy_self();
}

r_packet_driver_t::~r_packet_driver_t() = default;

uint32_t r_packet_driver_t::get_count(r_packet_t*)
{
    return 0;
}

void r_packet_driver_t::get_bounds(r_packet_t*, vec_t<float, 3>*, float* radius)
{
    if (radius)
        *radius = 0.0f;
}

void r_packet_driver_t::fetch(r_packet_t*) {}

void r_packet_driver_t::flush(r_packet_t*) {}

}  // namespace morva
