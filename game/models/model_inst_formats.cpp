// model instance packet formats: the four vertex layouts of a piece and its index layout
#include "game/models/model_inst.h"

namespace morva {

namespace {

// A packet drawn with these layouts must carry the instance's address in producer[0] and the piece
// number in producer[1]; nothing here checks either.
const model_inst_u* instance_of(const r_packet_t* packet)
{
    return reinterpret_cast<const model_inst_u*>(packet->producer[0]);
}

unsigned piece_of(const r_packet_t* packet)
{
    return unsigned(packet->producer[1]);
}

// A stream's word: the data's offset from the base of its block in the shared buffer,
// or (with no base: a skinned instance, whose packets use the default buffer) its address.
uintptr_t* stream_word(uintptr_t* scratch, const void* data, const uint8_t* base)
{
    *scratch = reinterpret_cast<uintptr_t>(data) - reinterpret_cast<uintptr_t>(base);
    // With the base at 0x1000, data at 0x1040 gives 0x40; with a null base the word is 0x1040
    // itself. It lives in the caller's scratch, so the pointer returned is good only as long as
    // that is.
    return scratch;
}

// The address is looked up through the instance at each call, so the shared layouts hold nothing
// that belongs to one instance.
uintptr_t* positions(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_positions(piece_of(packet)), inst->get_vertex_base());
}

uintptr_t* normals(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_normals(piece_of(packet)), inst->get_vertex_base());
}

uintptr_t* colours(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_colours(piece_of(packet)), inst->get_vertex_base());
}

uintptr_t* colours2(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_colours2(piece_of(packet)), inst->get_vertex_base());
}

uintptr_t* uvs(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_uvs(piece_of(packet)), inst->get_vertex_base());
}

uintptr_t* tangents(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_tangents(piece_of(packet)), inst->get_vertex_base());
}

// Indices are measured from the index base, not from the vertex base that the other streams use.
uintptr_t* indices(uintptr_t* scratch, r_packet_t* packet)
{
    const model_inst_u* inst = instance_of(packet);
    return stream_word(scratch, inst->get_indices(piece_of(packet)), inst->get_index_base());
}

// One count serves all the vertex streams, so each stream of a piece must hold this many elements.
uint32_t vertex_count(r_packet_t* packet)
{
    return instance_of(packet)->get_vertex_count(piece_of(packet));
}

uint32_t index_count(r_packet_t* packet)
{
    return instance_of(packet)->get_index_count(piece_of(packet));
}

// Stream slots: 0 positions, 2 normals, 3 colours, 4 second colours, 8 and 9 the one set
// of texture coordinates, 11 tangents.
r_packet_layout_t make_format(bool with_tangents, bool with_colours2)
{
    // The empty initialiser clears the whole layout, so a slot not filled below, such as 4 without
    // second colours, has no fetch function.
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, positions};
    layout.fibres[2] = {&packet_float3, normals};
    layout.fibres[3] = {&packet_ubyte4, colours};
    if (with_colours2)
        layout.fibres[4] = {&packet_ubyte4, colours2};
    layout.fibres[8] = {&packet_float2, uvs};
    layout.fibres[9] = {&packet_float2, uvs};
    if (with_tangents)
        layout.fibres[11] = {&packet_float4, tangents};
    layout.count = vertex_count;
    return layout;
}

// These are shared by all instances and handed out by address. They are filled by calls at static
// initialisation, so static initialisers in other source files must not count on them.
const r_packet_layout_t format_a = make_format(true, false);
const r_packet_layout_t format_b = make_format(true, true);
const r_packet_layout_t format_c = make_format(false, true);
const r_packet_layout_t format_d = make_format(false, false);
const r_index_layout_t index_layout = {&packet_ushort1, indices, index_count};

}  // namespace

// The choice must match the arguments given to make_format above: tangents without second colours
// is format_a, and second colours without tangents is format_c.
const r_packet_layout_t* model_inst_u::vertex_format(bool with_tangents, bool with_colours2)
{
    if (with_tangents)
        return with_colours2 ? &format_b : &format_a;
    return with_colours2 ? &format_c : &format_d;
}

// One index layout is enough, since tangents and second colours do not affect the indices.
const r_index_layout_t* model_inst_u::index_format()
{
    return &index_layout;
}

}  // namespace morva
