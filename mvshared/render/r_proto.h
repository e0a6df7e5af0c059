// render protos: one thing to draw, with its packets, material, parameter packets and primitive kind
#pragma once
#include <cstdint>

#include "mvshared/render/r_packet.h"

namespace morva {

template <typename T>
class array_t;
class parameter_packet_u;
class material_u;
template <class T>
class resource_tie_t;

// Primitive kinds.
enum : uint32_t {
    R_PRIM_TRIANGLES,
    R_PRIM_TRIANGLE_STRIP,
    R_PRIM_TRIANGLE_FAN,
    R_PRIM_LINES,
    R_PRIM_LINE_STRIP,
    R_PRIM_LINE_LOOP,
    R_PRIM_QUADS,
    R_PRIM_QUAD_STRIP,
};

// Proto flag bits.
enum : uint32_t {
    R_PROTO_REPORTED = 0x2000,  // a problem of this proto has been reported once
    R_PROTO_QUEUED = 0x4000,    // the proto sits in a render queue
};

// The host allocates protos from its pool with gfx_alloc_proto (count 1, all else zero)
// and returns them with gfx_free_proto.
class r_proto_t {
public:
    int32_t ref_count;
    r_packet_t* vpacket[2];                        // counted
    r_packet_t* ipacket;                           // counted, or null
    c_item_t* material;                            // counted through the item
    array_t<parameter_packet_u*>* params;          // not owned
    uint32_t flags;
    uint32_t primitive;

    // Stores the packet in vertex slot 0 or 1 and counts it. Protos are filled once after
    // allocation: a packet already in the slot is not released.
    void set_vpacket(unsigned index, r_packet_t* packet);
    void set_ipacket(r_packet_t* packet);
    // Counts the new material item, stores it and drops one count of the old one. The
    // unit form stores the unit's bound item.
    void set_material(c_item_t* item);
    void set_material(material_u* unit);
    // A tie on the material item's bound unit, holding one count of the item; empty
    // without a material.
    resource_tie_t<material_u> get_material() const;

    // Releases the material, then vertex packet 0, vertex packet 1 and the index packet,
    // each destroyed at its last count, and clears them.
    void free();
    // gfx_free_proto(this).
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops one count; the last one destroys the proto through _destroy_self.
    void release();
};

// One fixed-function light. The driver reads the spot and attenuation values only for
// lights whose position has a non-zero fourth component.
class r_light_t {
public:
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];        // fourth component 0: directional light
    float spot_direction[3];
    float spot_exponent;
    float spot_cutoff;        // degrees
    float constant_attenuation;
    float linear_attenuation;
    float quadratic_attenuation;

    // Clears everything from ambient through the spot cutoff; the owner sets the three
    // attenuation factors before the light is used.
    r_light_t();
};
static_assert(sizeof(r_light_t) == 24 * 4);

}  // namespace morva
