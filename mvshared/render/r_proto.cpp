// render protos and lights: filling, counted release and construction
#include "mvshared/render/r_proto.h"

#include <cstddef>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

// Fills and empties the records of things to draw. The packet setters count the new packet without
// looking at the slot's old one, whereas set_material trades one count for the other. free drops
// all of them and leaves the slots null.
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

void r_proto_t::set_material(c_item_t* item)
{
    // An item that refuses the count leaves the old material in place.
    if (item && !item->add_ref())
        return;
    c_item_t* old = material;
    material = item;
    if (old)
        old->release();
}

void r_proto_t::set_material(material_u* unit)
{
    set_material(unit ? unit->get_item() : nullptr);
}

resource_tie_t<material_u> r_proto_t::get_material() const
{
    return resource_tie_t<material_u>::from_item(material);
}

void r_proto_t::free()
{
    // The cast picks the item overload; a bare nullptr would fit both.
    set_material(static_cast<c_item_t*>(nullptr));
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
    // Clears the 21 floats before constant_attenuation, 84 bytes; the last three stay unset.
    memset(static_cast<void*>(this), 0, offsetof(r_light_t, constant_attenuation));
}

}  // namespace morva
