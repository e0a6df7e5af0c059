// render packets: the vertex layout of the game's textured pieces, and the proto that carries one vertex and one index packet
#pragma once
#include <cstdint>

#include "mvshared/render/r_packet.h"

namespace morva {

class r_proto_t;

// The fibres of a textured piece: its positions, colours and texture coordinates, and its
// normals where it has them.
struct packet_fibres_t {
    r_packet_fibre_t position;
    r_packet_fibre_t colour;
    r_packet_fibre_t texcoord;
    r_packet_fibre_t normal{nullptr, nullptr};
};

// A vertex layout with the fibres in their places (position 0, normal 2, colour 3, texture
// coordinates 8) and the vertex count.
r_packet_layout_t make_packet_layout(const packet_fibres_t& fibres, r_packet_count_t count);

// The layout of plain vertices: float3 positions, ubyte4 colours, float2 texture coordinates,
// and float3 normals when their accessor is given.
r_packet_layout_t make_plain_packet_layout(r_packet_accessor_t positions, r_packet_accessor_t colours,
                                           r_packet_accessor_t texcoords, r_packet_count_t count,
                                           r_packet_accessor_t normals = nullptr);

// A proto holding a new vertex packet of the layout and an index packet of the index layout,
// both naming the producer (word 0) and its part (word 1); the proto keeps the packets. Null,
// with nothing kept, when the host gives no proto or packet: the caller says what is not drawn.
r_proto_t* make_packet_proto(const r_packet_layout_t* vertex_layout, const r_index_layout_t* index_layout,
                             uintptr_t producer, uintptr_t part = 0);

}  // namespace morva
