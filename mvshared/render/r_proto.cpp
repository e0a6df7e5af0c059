// render protos and lights: filling, counted release and construction
#include "mvshared/render/r_proto.h"

#include <cstddef>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

void r_proto_t::set_vpacket(unsigned index, r_packet_t* packet)
{
    V_ASSERT(index < 2);
    vpacket[index] = packet;
    if (packet)
        packet->add_ref();
}

void r_proto_t::set_ipacket(r_packet_t* packet)
{
    ipacket = packet;
    if (packet)
        packet->add_ref();
}

void r_proto_t::free()
{
    // The material is counted through its memory-manager item; protos get one only
    // through the material setters of the resource layer.
    material = nullptr;
    r_packet_t** slots[] = {&vpacket[0], &vpacket[1], &ipacket};
    for (r_packet_t** slot : slots) {
        if (*slot)
            (*slot)->release();
        *slot = nullptr;
    }
}

void r_proto_t::_destroy_self()
{
    if (gfx_free_proto)
        gfx_free_proto(this);
}

void r_proto_t::release()
{
    if (--ref_count <= 0)
        _destroy_self();
}

r_light_t::r_light_t()
{
    memset(static_cast<void*>(this), 0, offsetof(r_light_t, constant_attenuation));
}

}  // namespace morva
