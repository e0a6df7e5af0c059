// decals: the projected pieces of geometry that signs and traffic lights light the road with, drawn with one colour
#include "game/render/decal.h"

#include "game/render/debug_lines.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

constexpr uint32_t DEBUG_COLOUR = 0xFFFFFFFFu;

}  // namespace

decal_t::~decal_t()
{
    for (decal_piece_t& piece : pieces) {
        r_proto_t* proto = piece.proto;
        if (!proto)
            continue;
        // The packets name the decal; a queued proto that outlives it then reads nothing.
        for (r_packet_t* packet : {proto->vpacket[0], proto->ipacket})
            if (packet)
                packet->producer[0] = 0;
        proto->release();
        piece.proto = nullptr;
    }
}

void decal_t::set_material(material_u* material)
{
    for (decal_piece_t& piece : pieces)
        if (piece.proto)
            piece.proto->set_material(material);
}

void decal_t::set_params(array_t<parameter_packet_u*>* params)
{
    for (decal_piece_t& piece : pieces)
        if (piece.proto)
            piece.proto->params = params;
}

void decal_t::queue() const
{
    for (const decal_piece_t& piece : pieces)
        if (piece.proto)
            gfx_queue_proto(piece.proto);
}

void decal_t::debug_draw() const
{
    const mat4 identity(1.0f);
    for (const decal_piece_t& piece : pieces) {
        for (uint32_t i = 0; i + 2 < piece.index_count; i += 3) {
            vec3 corners[4];
            for (uint32_t k = 0; k < 3; ++k)
                corners[k] = positions[piece.first_vertex + indices[piece.first_index + i + k]];
            corners[3] = corners[0];
            debug_lines_add_strip(corners, 4, DEBUG_COLOUR, &identity);
        }
    }
}

}  // namespace morva
