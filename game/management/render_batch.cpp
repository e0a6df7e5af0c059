// render batches: the packet layouts over a batch's streams, the proto set-up, the block that grows and its release
#include "game/management/render_batch.h"

#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// The packets' producer word 0 is their batch.
render_batch_t* batch_of(r_packet_t* packet)
{
    // The word holds the batch's address, passed in by render_proto_batch_init as the producer.
    // The batch must therefore stay at that address for as long as its packets are read.
    return reinterpret_cast<render_batch_t*>(packet->producer[0]);
}

// The stream functions return the address of a word that holds the stream pointer, not the stream
// pointer itself. The caller's scratch supplies that word.
template <class T>
uintptr_t* stream_word(uintptr_t* scratch, T* stream)
{
    *scratch = reinterpret_cast<uintptr_t>(stream);
    return scratch;
}

// The pointer is fetched from the batch at each call, so streams moved by render_batch_prepare are
// found without changing the packet or the proto.
uintptr_t* positions_of(uintptr_t* scratch, r_packet_t* packet)
{
    return stream_word(scratch, batch_of(packet)->positions);
}
uintptr_t* second_of(uintptr_t* scratch, r_packet_t* packet)
{
    return stream_word(scratch, batch_of(packet)->second);
}
uintptr_t* colours_of(uintptr_t* scratch, r_packet_t* packet)
{
    return stream_word(scratch, batch_of(packet)->colours);
}
uintptr_t* texcoords_of(uintptr_t* scratch, r_packet_t* packet)
{
    return stream_word(scratch, batch_of(packet)->texcoords);
}
uintptr_t* indices_of(uintptr_t* scratch, r_packet_t* packet)
{
    return stream_word(scratch, batch_of(packet)->indices);
}
// Gives the vertices written so far, not the capacity; the index count works the same way.
uint32_t vertex_count_of(r_packet_t* packet)
{
    return batch_of(packet)->vertex_count;
}
uint32_t index_count_of(r_packet_t* packet)
{
    return batch_of(packet)->index_count;
}

r_packet_layout_t make_vertex_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, positions_of};
    layout.fibres[2] = {&packet_float3, second_of};
    layout.fibres[3] = {&packet_ubyte4, colours_of};
    layout.fibres[8] = {&packet_float2, texcoords_of};
    layout.count = vertex_count_of;
    return layout;
}

// Packets keep pointers to these layouts rather than copies, so both need to live as long as the
// program.
const r_packet_layout_t vertex_layout = make_vertex_layout();
const r_index_layout_t index_layout = {&packet_ushort1, indices_of, index_count_of};

// Only forgets the pointers. They point into the block, which the callers free separately.
void clear_streams(render_batch_t* batch)
{
    batch->positions = nullptr;
    batch->second = nullptr;
    batch->texcoords = nullptr;
    batch->colours = nullptr;
    batch->indices = nullptr;
}

}  // namespace

// The layout parameters hide the file's constants of the same names. Both are stored by address
// and must outlive the proto.
r_proto_t* render_layout_proto(const r_packet_layout_t* vertex_layout, const r_index_layout_t* index_layout,
                               uintptr_t producer, c_item_t* material)
{
    r_packet_t* vertices = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    r_packet_t* indices = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    // The proto is requested only when both packets were obtained. On failure, whichever packet
    // exists is released again.
    r_proto_t* proto = vertices && indices && gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    if (!proto) {
        if (vertices)
            vertices->release();
        if (indices)
            indices->release();
        return nullptr;
    }
    vertices->vertex_layout = vertex_layout;
    vertices->producer[0] = producer;
    indices->index_layout = index_layout;
    indices->producer[0] = producer;
    proto->set_material(material);
    proto->flags = 0;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The proto holds the packets now; the caller keeps none of its own.
    vertices->release();
    indices->release();
    return proto;
}

render_batch_t* render_proto_batch_init(render_batch_t* batch, c_item_t* material)
{
    // This pointer is the one field that outlives the clearing, so it must hold a defined value on
    // entry. The capacities become 0 and are to be set afterwards. An old block or proto would be
    // lost here, so a batch in use needs render_batch_release first.
    vec3* second = batch->second;
    memset(static_cast<void*>(batch), 0, sizeof *batch);
    batch->second = second;
    batch->proto = render_layout_proto(&vertex_layout, &index_layout, reinterpret_cast<uintptr_t>(batch), material);
    if (!batch->proto)
        error("Out of render protos or packets for a render batch.");
    return batch;
}

bool render_batch_prepare(render_batch_t* batch)
{
    const size_t v = batch->vertex_capacity;
    const size_t i = batch->index_capacity;
    const size_t size = render_batch_bytes(batch->vertex_capacity, batch->index_capacity);
    batch->vertex_count = 0;
    batch->index_count = 0;
    if (batch->block && batch->block_size >= size && batch->positions && batch->second) {
        // The streams stay while both capacities fit the layout they were made for; a
        // block that holds the bytes but not in that layout is laid out anew, since
        // streams of other proportions would overlap.
        const size_t laid_vertices = size_t(reinterpret_cast<uint8_t*>(batch->second) -
                                            reinterpret_cast<uint8_t*>(batch->positions)) / 12;
        // A vertex takes 36 bytes over all streams and an index 2. A block made for 100 vertices
        // and 150 indices has 3900 bytes: the gap of 1200 gives 100 vertices, and the remaining
        // 300 bytes give 150 indices. A request for 50 vertices and 1000 indices needs only 3800
        // bytes but fails the index test, so the streams are laid out anew in the same block.
        const size_t laid_indices = (batch->block_size - 36 * laid_vertices) / 2;
        if (laid_vertices >= v && laid_indices >= i)
            return true;
    }
    if (!batch->block || batch->block_size < size) {
        // The old block goes before the new one is requested, so its contents are not carried
        // over. After a failure, the null block makes the next call try again.
        if (batch->block)
            mem_sys_free(batch->block);
        batch->block = nullptr;
        batch->block_size = 0;
        clear_streams(batch);
        // Zero capacities still ask for one byte, so a null result always means failure.
        void* block = mem_sys_alloc(size ? size : 1);
        if (!block) {
            error("Out of memory for a render batch of %zu bytes.", size);
            return false;
        }
        batch->block = block;
        batch->block_size = size;
    }
    // Reached with a new block and with a kept one of other proportions. The 16-bit indices come
    // last, which keeps the offsets of the wider streams multiples of 4.
    uint8_t* block = static_cast<uint8_t*>(batch->block);
    batch->positions = reinterpret_cast<vec3*>(block);
    batch->second = reinterpret_cast<vec3*>(block + 12 * v);
    batch->texcoords = reinterpret_cast<float*>(block + 24 * v);
    batch->colours = reinterpret_cast<uint32_t*>(block + 32 * v);
    batch->indices = reinterpret_cast<uint16_t*>(block + 36 * v);
    return true;
}

void render_batch_release(render_batch_t* batch)
{
    // Everything released is set to null, so a second call does nothing. The capacities stay.
    if (batch->block)
        mem_sys_free(batch->block);
    batch->block = nullptr;
    batch->block_size = 0;
    clear_streams(batch);
    if (batch->proto)
        batch->proto->release();
    batch->proto = nullptr;
}

}  // namespace morva
