// render packets: the vertex layout of the game's textured pieces, and the proto that carries one vertex and one index packet
#include "game/render/render_packets.h"

#include <initializer_list>

#include "host_api/host_api_binder.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Builds the vertex layouts of textured pieces and binds finished layouts to a proto.
// make_plain_packet_layout chooses the element formats and passes its fibres to
// make_packet_layout, which puts them at the indices below. make_packet_proto stores the layout
// pointers it is given in two new packets, so both layouts have to outlive them.
enum : unsigned {
    FIBRE_POSITION = 0,
    FIBRE_NORMAL = 2,
    FIBRE_COLOUR = 3,
    FIBRE_TEXCOORD = 8,
};

}  // namespace

r_packet_layout_t make_packet_layout(const packet_fibres_t& fibres, r_packet_count_t count)
{
    r_packet_layout_t layout = {};
    layout.fibres[FIBRE_POSITION] = fibres.position;
    layout.fibres[FIBRE_NORMAL] = fibres.normal;
    layout.fibres[FIBRE_COLOUR] = fibres.colour;
    layout.fibres[FIBRE_TEXCOORD] = fibres.texcoord;
    layout.count = count;
    return layout;
}

r_packet_layout_t make_plain_packet_layout(r_packet_accessor_t positions, r_packet_accessor_t colours,
                                           r_packet_accessor_t texcoords, r_packet_count_t count,
                                           r_packet_accessor_t normals)
{
    // The normal is left out here and keeps its default null pair, so without a normals accessor
    // slot 2 holds no fibre.
    packet_fibres_t fibres{{&packet_float3, positions}, {&packet_ubyte4, colours}, {&packet_float2, texcoords}};
    if (normals)
        fibres.normal = {&packet_float3, normals};
    return make_packet_layout(fibres, count);
}

r_proto_t* make_packet_proto(const r_packet_layout_t* vertex_layout, const r_index_layout_t* index_layout,
                             uintptr_t producer, uintptr_t part)
{
    r_proto_t* proto = gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    // Each step needs the one before it, so a non-null index packet proves that all three objects
    // exist.
    r_packet_t* vertices = proto && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? gfx_alloc_packet() : nullptr;
    // Whatever was made before the failure is released here, the vertex packet before its proto.
    if (!indices) {
        if (vertices)
            vertices->release();
        if (proto)
            proto->release();
        return nullptr;
    }
    for (r_packet_t* packet : {vertices, indices}) {
        packet->producer[0] = producer;
        packet->producer[1] = part;
    }
    vertices->vertex_layout = vertex_layout;
    indices->index_layout = index_layout;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The proto holds the packets now.
    vertices->release();
    indices->release();
    return proto;
}

}  // namespace morva
