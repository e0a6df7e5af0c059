// game effect passes: the drawn proto's parameter packets and material, read with the packet array's bounds checked
#include "game/scene/pass_packets.h"

#include "host_api/c_item.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/material.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Whether the slot lies inside the proto's array; a slot beyond it is reported once.
bool slot_in_array(r_proto_t* proto, unsigned slot)
{
    // A proto with no array at all reads as having no slots, and this case is not reported.
    if (!proto->params)
        return false;
    if (slot < proto->params->count())
        return true;
    // The flag sits on the proto, not on the slot, so after one report further slots beyond the
    // same array stay silent.
    if (!(proto->flags & R_PROTO_REPORTED)) {
        proto->flags |= R_PROTO_REPORTED;
        warning("[shaderlib] The proto's parameter packets end before slot %u (%u given, material '%s'); the slot is "
                "left out.",
                slot, proto->params->count(), proto->material ? proto->material->get_name() : "");
    }
    return false;
}

}  // namespace

parameter_packet_u* pass_packet(r_proto_t* proto, unsigned slot, const unit_descriptor_t& type)
{
    if (!proto || !slot_in_array(proto, slot))
        return nullptr;
    parameter_packet_u* packet = (*proto->params)[slot];
    // The class test is what lets the template form in the header cast the result to T without
    // checking again.
    if (!packet || !packet->is_alive() || !unit_system_t::inherits_from(packet->get_descriptor(), &type))
        return nullptr;
    return packet;
}

const material_t* pass_material(const r_proto_t* proto)
{
    const c_item_t* item = proto ? proto->material : nullptr;
    // The size test keeps a data block shorter than a material_t from being read as one.
    if (!item || !item->has(CI_MEM_VALID) || !item->data || item->data_size < sizeof(material_t))
        return nullptr;
    return static_cast<const material_t*>(item->data);
}

void pass_set_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* shader,
                       const array_t<effect_pass_u::uniform_binding_t>& list)
{
    for (const effect_pass_u::uniform_binding_t& uniform : list) {
        const void* values;
        // Packet -1 marks a value outside the packets: offset then holds the address of the values
        // itself.
        if (uniform.packet == -1) {
            values = reinterpret_cast<const void*>(uniform.offset);
        } else {
            // Other negative slots are dropped before the cast, since -2 would turn into
            // 4294967294 and be reported as a slot beyond the array.
            if (uniform.packet < 0 || !slot_in_array(proto, unsigned(uniform.packet)))
                continue;
            parameter_packet_u* packet = (*proto->params)[unsigned(uniform.packet)];
            if (!packet || !packet->is_alive())
                continue;
            // Here offset counts bytes from the start of the packet object.
            values = reinterpret_cast<const char*>(packet) + uniform.offset;
        }
        context->set_uniform(shader, uniform.kind, uniform.location, values);
    }
}

}  // namespace morva
