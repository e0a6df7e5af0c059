// game effect passes: the drawn proto's parameter packets and material, read with the packet array's bounds checked
#pragma once
#include "mvshared/render/effect.h"

namespace morva {

struct material_t;
class parameter_packet_u;
class r_proto_t;

// The packet in a slot of the proto's array when it is alive and of the class (or one
// derived from it); null for an empty or dead slot, a packet of another class, or a slot
// beyond the array. Arrays made from data (an interface material naming a game effect)
// may be shorter than the effect reads: a slot beyond the array is reported once per
// proto (its reported flag) and treated as empty, so the piece is still drawn.
parameter_packet_u* pass_packet(r_proto_t* proto, unsigned slot, const unit_descriptor_t& type);
template <class T>
T* pass_packet(r_proto_t* proto, unsigned slot)
{
    return static_cast<T*>(pass_packet(proto, slot, T::unit_descriptor));
}

// The proto's material record while the front end holds its data for drawing; null
// when it has none.
const material_t* pass_material(const r_proto_t* proto);

// Sets the uniforms of the list for the proto as the front end does, except that a
// binding whose packet slot lies beyond the array is skipped (reported once per proto)
// like an empty or dead slot, instead of stopping the program.
void pass_set_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* shader,
                       const array_t<effect_pass_u::uniform_binding_t>& list);

}  // namespace morva
