// segment protos: the packet layouts that read a piece's vertex and index runs, and the render proto of one piece
#include <cstddef>

#include "game/scene/scene.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

const r_packet_format_t segment_float3 = {R_PACKET_FLOAT, 3, sizeof(segment_vertex_t), 0};
const r_packet_format_t segment_float2 = {R_PACKET_FLOAT, 2, sizeof(segment_vertex_t), 0};
const r_packet_format_t segment_ubyte4 = {R_PACKET_UBYTE, 4, sizeof(segment_vertex_t), 0};

namespace {

// A piece packet names its segment in its first producer word and the piece in the second;
// a segment that let the proto go has cleared the first.
const segment_t* segment_of(const r_packet_t* packet)
{
    return reinterpret_cast<const segment_t*>(packet->producer[0]);
}

// The piece's vertex run, or null when the segment is gone or the piece has none.
const segment_vertex_t* vertices_of(const r_packet_t* packet)
{
    const segment_t* segment = segment_of(packet);
    const uintptr_t piece = packet->producer[1];
    return segment && segment->vertex_data && piece < segment->piece_count ? segment->vertex_data[piece] : nullptr;
}

// Piece packets live in the host's default buffer: a stream's word is its address.
template <size_t Offset>
uintptr_t* vertex_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const segment_vertex_t* run = vertices_of(packet);
    *scratch = run ? reinterpret_cast<uintptr_t>(run) + Offset : 0;
    return scratch;
}

uint32_t vertex_count(r_packet_t* packet)
{
    const segment_t* segment = segment_of(packet);
    const uintptr_t piece = packet->producer[1];
    return vertices_of(packet) ? segment->vertex_counts[piece] : 0;
}

uintptr_t* index_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const segment_t* segment = segment_of(packet);
    const uintptr_t piece = packet->producer[1];
    const uint16_t* run = segment && segment->index_data && piece < segment->piece_count ? segment->index_data[piece] : nullptr;
    *scratch = reinterpret_cast<uintptr_t>(run);
    return scratch;
}

uint32_t index_count(r_packet_t* packet)
{
    const segment_t* segment = segment_of(packet);
    const uintptr_t piece = packet->producer[1];
    const bool has_run = segment && segment->index_data && piece < segment->piece_count && segment->index_data[piece];
    return has_run ? segment->index_counts[piece] : 0;
}

// Position, normal, colour and the one set of texture coordinates in slots 8 and 9.
r_packet_layout_t make_vertex_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&segment_float3, vertex_stream<offsetof(segment_vertex_t, position)>};
    layout.fibres[2] = {&segment_float3, vertex_stream<offsetof(segment_vertex_t, normal)>};
    layout.fibres[3] = {&segment_ubyte4, vertex_stream<offsetof(segment_vertex_t, colour)>};
    layout.fibres[8] = {&segment_float2, vertex_stream<offsetof(segment_vertex_t, uv)>};
    layout.fibres[9] = {&segment_float2, vertex_stream<offsetof(segment_vertex_t, uv)>};
    layout.count = vertex_count;
    return layout;
}

const r_packet_layout_t piece_vertex_layout = make_vertex_layout();
const r_index_layout_t piece_index_layout = {&packet_ushort1, index_stream, index_count};

// A transition patch's packets always read piece 11; the vertex packet's piece word names
// the record of mask coordinates instead.
const segment_vertex_t* transition_vertices(const r_packet_t* packet)
{
    const segment_t* segment = segment_of(packet);
    return segment && segment->vertex_data && ROAD_PIECE_TRANSITION < segment->piece_count
               ? segment->vertex_data[ROAD_PIECE_TRANSITION]
               : nullptr;
}

template <size_t Offset>
uintptr_t* transition_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const segment_vertex_t* run = transition_vertices(packet);
    *scratch = run ? reinterpret_cast<uintptr_t>(run) + Offset : 0;
    return scratch;
}

uint32_t transition_vertex_count(r_packet_t* packet)
{
    return transition_vertices(packet) ? segment_of(packet)->vertex_counts[ROAD_PIECE_TRANSITION] : 0;
}

// The mask coordinates: a table of tightly packed pairs, the record's eight of them.
uintptr_t* transition_mask_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const uintptr_t record = packet->producer[1] < 3 ? packet->producer[1] : 0;
    *scratch = reinterpret_cast<uintptr_t>(road_transition_mask_coords[record]);
    return scratch;
}

r_packet_layout_t make_transition_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&segment_float3, transition_stream<offsetof(segment_vertex_t, position)>};
    layout.fibres[2] = {&segment_float3, transition_stream<offsetof(segment_vertex_t, normal)>};
    layout.fibres[3] = {&segment_ubyte4, transition_stream<offsetof(segment_vertex_t, colour)>};
    layout.fibres[8] = {&segment_float2, transition_stream<offsetof(segment_vertex_t, uv)>};
    layout.fibres[9] = {&packet_float2, transition_mask_stream};
    layout.fibres[10] = {&segment_float2, transition_stream<offsetof(segment_vertex_t, uv)>};
    layout.count = transition_vertex_count;
    return layout;
}

const r_packet_layout_t transition_vertex_layout = make_transition_layout();

bool is_segment_vertex_layout(const r_packet_layout_t* layout)
{
    return layout == &piece_vertex_layout || layout == &transition_vertex_layout;
}

// The scene's packet set of a packet kind.
pp_array_t* packet_set_of(uint32_t packet_kind)
{
    switch (packet_kind) {
    case 1:
        return scene_unlit_set();
    case 2:
        return scene_tunnel_set(0);
    case 3:
        return scene_tunnel_set(1);
    default:
        return scene_plain_set();
    }
}

}  // namespace

namespace {

// A proto with a vertex and an index packet naming the segment and the given words.
r_proto_t* make_segment_proto(segment_t* segment, uintptr_t vertex_word, const r_packet_layout_t* vertex_layout,
                              uintptr_t index_word, material_u* material, uint32_t packet_kind)
{
    r_proto_t* proto = gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    if (!indices) {
        error("[segment] No render proto for piece %u of a segment.", unsigned(index_word));
        if (vertices)
            vertices->release();
        if (proto)
            proto->release();
        return nullptr;
    }
    for (r_packet_t* packet : {vertices, indices})
        packet->producer[0] = reinterpret_cast<uintptr_t>(segment);
    vertices->producer[1] = vertex_word;
    indices->producer[1] = index_word;
    vertices->vertex_layout = vertex_layout;
    indices->index_layout = &piece_index_layout;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    proto->set_material(material);
    proto->params = packet_set_of(packet_kind);
    vertices->release();
    indices->release();
    return proto;
}

}  // namespace

r_proto_t* segment_make_proto(segment_t* segment, uint32_t piece, material_u* material, uint32_t packet_kind)
{
    return make_segment_proto(segment, piece, &piece_vertex_layout, piece, material, packet_kind);
}

r_proto_t* segment_make_transition_proto(segment_t* segment, uint32_t record, material_u* material,
                                         uint32_t packet_kind)
{
    return make_segment_proto(segment, record, &transition_vertex_layout, ROAD_PIECE_TRANSITION, material,
                              packet_kind);
}

void segment_release_proto(r_proto_t* proto)
{
    if (!proto)
        return;
    if (proto->vpacket[0] && is_segment_vertex_layout(proto->vpacket[0]->vertex_layout))
        proto->vpacket[0]->producer[0] = 0;
    if (proto->ipacket && proto->ipacket->index_layout == &piece_index_layout)
        proto->ipacket->producer[0] = 0;
    proto->release();
}

}  // namespace morva
