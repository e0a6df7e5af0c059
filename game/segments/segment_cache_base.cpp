// segment cache base: entries by material and packet set, their pieces, packets and buffers, and the reflection cube's operations
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "game/segments/segment_cache_fill.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// Keeps the merged entries of a segment cache in a hash map by key and in a linked list in order
// of creation, and makes, fills and drops their render objects. Each entry owns a proto with one
// vertex and one index packet; the packets and buffers point back to the entry, so those links are
// cut before it is deleted. For the reflection cube the order is add_segment for the segments
// wanted, age_entries once, then refresh_entries and queue_protos for each face. Adding or
// removing a piece marks its entry dirty, and age_entries rebuilds or removes dirty entries.
MV_UNIT_DEFINE(segment_cache_base_u)

namespace {

constexpr uint32_t VERTEX_SIZE = sizeof(segment_vertex_t);
// An entry's vertex bytes never pass this: its indices are 16 bits wide.
constexpr uint64_t MAX_VERTEX_BYTES = uint64_t(SEGMENT_CACHE_MAX_VERTICES) * VERTEX_SIZE;
// Pieces the cube cache has not asked for in more passes than this leave.
constexpr uint32_t MAX_IDLE_PASSES = 2;

// create_entry stores the entry's address in the packet's first producer word, and remove_entry
// zeroes it, so null here means that the entry is gone.
const segment_cache_entry_t* entry_of(const r_packet_t* packet)
{
    return reinterpret_cast<const segment_cache_entry_t*>(packet->producer[0]);
}

// Entry packets live in the entry's buffers: a stream's word is its offset there.
template <uintptr_t Offset>
uintptr_t* entry_stream(uintptr_t* scratch, r_packet_t*)
{
    *scratch = Offset;
    // The offset is a template argument, so the function needs nothing from the packet and leaves
    // its result in the caller's word.
    return scratch;
}

// The count is read from the entry at each call, so the packet follows every refill without being
// changed; a packet that outlived its entry reports 0 vertices.
uint32_t entry_vertex_count(r_packet_t* packet)
{
    const segment_cache_entry_t* entry = entry_of(packet);
    return entry ? entry->vertex_count : 0;
}

uint32_t entry_index_count(r_packet_t* packet)
{
    const segment_cache_entry_t* entry = entry_of(packet);
    return entry ? entry->index_count : 0;
}

r_packet_layout_t make_entry_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&segment_float3, entry_stream<offsetof(segment_vertex_t, position)>};
    layout.fibres[2] = {&segment_float3, entry_stream<offsetof(segment_vertex_t, normal)>};
    layout.fibres[3] = {&segment_ubyte4, entry_stream<offsetof(segment_vertex_t, colour)>};
    layout.fibres[8] = {&segment_float2, entry_stream<offsetof(segment_vertex_t, uv)>};
    // Streams 8 and 9 read the same uv pair of the vertex, so the merged vertex stores it once.
    layout.fibres[9] = {&segment_float2, entry_stream<offsetof(segment_vertex_t, uv)>};
    // All vertex streams share one count, as the vertices are interleaved in a single buffer.
    layout.count = entry_vertex_count;
    return layout;
}

const r_packet_layout_t entry_vertex_layout = make_entry_layout();
const r_index_layout_t entry_index_layout = {&packet_ushort1, entry_stream<0>, entry_index_count};

segment_cache_key_t key_of(const r_proto_t* proto)
{
    // The pointers themselves are the key: two protos with equal parameters in separate arrays get
    // separate entries.
    return {proto->material, proto->params};
}

// A piece of a segment that can be merged: drawn, with indices.
bool cacheable(const segment_t* segment, uint32_t piece)
{
    return segment->protos[piece] && segment->index_counts[piece] > 0;
}

// Lets a buffer go after cutting it off from its entry, so a refill asked for later
// (by a driver or a queue that still holds the packet) finds no entry.
void drop_buffer(r_buffer_t*& buffer)
{
    if (!buffer)
        return;
    buffer->refill_fn = nullptr;
    buffer->host_word = 0;
    buffer->release();
    // The parameter is a reference to the entry's own field, so this clears the field and a second
    // call does nothing.
    buffer = nullptr;
}

}  // namespace

segment_cache_base_u::~segment_cache_base_u()
{
    // After destroy the list is empty and this does nothing; it serves a cache that is deleted
    // without that call.
    remove_all_entries();
}

void segment_cache_base_u::destroy()
{
    remove_all_entries();
    segment_cache_free_scratch();
    _destroy_attributes(unit_descriptor);
    unit_base_t::destroy();
}

segment_cache_entry_t* segment_cache_base_u::find_entry(const r_proto_t* piece_proto) const
{
    if (!piece_proto)
        return nullptr;
    const segment_cache_key_t key = key_of(piece_proto);
    // The map works on the raw bytes of the key. That holds because the key is exactly two
    // pointers, without padding.
    return static_cast<segment_cache_entry_t*>(entry_map.find(&key, sizeof key));
}

segment_cache_entry_t* segment_cache_base_u::create_entry(const r_proto_t* piece_proto)
{
    segment_cache_entry_t* entry = new (std::nothrow) segment_cache_entry_t;
    // Each allocation is tried only when the one before it succeeded and the host supplies the
    // function, so a non-null index packet proves that entry, proto and both packets exist.
    r_proto_t* proto = entry && gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    bool made = indices != nullptr;
    if (made) {
        // The key is taken from the piece's proto, so a find_entry with any proto of the same
        // material and params now leads here.
        entry->key = key_of(piece_proto);
        for (r_packet_t* packet : {vertices, indices})
            packet->producer[0] = reinterpret_cast<uintptr_t>(entry);
        vertices->vertex_layout = &entry_vertex_layout;
        indices->index_layout = &entry_index_layout;
        proto->set_vpacket(0, vertices);
        proto->set_ipacket(indices);
        proto->set_material(entry->key.material);
        // The entry's proto draws with the same packet array as its pieces, which is right for all
        // of them because params is part of the key.
        proto->params = piece_proto->params;
        entry->proto = proto;
        // Last of the steps that can fail, so the map never holds an entry whose proto is
        // incomplete.
        made = entry_map.put(&entry->key, sizeof entry->key, entry);
    }
    // The proto holds the packets from here on.
    if (vertices)
        vertices->release();
    if (indices)
        indices->release();
    if (!made) {
        if (proto)
            proto->release();
        delete entry;
        error("[segment_cache] No room for a further cache entry.");
        return nullptr;
    }
    // Appended at the end, which keeps the list in order of creation; with an empty list the entry
    // becomes m_first too.
    entry->prev = m_last;
    (m_last ? m_last->next : m_first) = entry;
    m_last = entry;
    return entry;
}

void segment_cache_base_u::remove_entry(segment_cache_entry_t* entry)
{
    // Done first because the key lies inside the entry that is deleted below.
    entry_map.remove_key(&entry->key, sizeof entry->key);
    (entry->prev ? entry->prev->next : m_first) = entry->next;
    (entry->next ? entry->next->prev : m_last) = entry->prev;
    if (r_proto_t* proto = entry->proto) {
        // Something else may still hold a packet after the proto is released. With the word at 0
        // its count functions return 0 and do not read the deleted entry.
        for (r_packet_t* packet : {proto->vpacket[0], proto->ipacket})
            if (packet)
                packet->producer[0] = 0;
        proto->release();
    }
    drop_buffer(entry->vertex_buffer);
    drop_buffer(entry->index_buffer);
    delete entry;
}

void segment_cache_base_u::remove_all_entries()
{
    // remove_entry moves m_first on to the next entry, so the loop ends when the list is empty.
    while (m_first)
        remove_entry(m_first);
}

// Checks neither for duplicates nor for the vertex limit; callers do both beforehand, add_segment
// through find_piece and merge_item through the SEG_CACHED flag.
bool segment_cache_base_u::add_piece(segment_cache_entry_t* entry, kdop_item_u* item, uint32_t piece,
                                     uint32_t vertex_bytes, uint32_t index_bytes)
{
    const unsigned at = entry->pieces.count();
    if (!entry->pieces.resize(at + 1) || !entry->pieces[at].item.set(item)) {
        // Shrinks back to the old count, so a failed append leaves the entry's pieces and byte
        // counts as they were.
        entry->pieces.resize(at);
        error("[segment_cache] No room for a further piece in a cache entry.");
        return false;
    }
    // Taken only after the resize, which may move the array.
    segment_cache_piece_t& record = entry->pieces[at];
    record.piece = piece;
    record.idle_passes = 0;
    record.vertex_bytes = vertex_bytes;
    record.index_bytes = index_bytes;
    entry->vertex_bytes += vertex_bytes;
    entry->index_bytes += index_bytes;
    entry->dirty = 1;
    return true;
}

void segment_cache_base_u::remove_piece_at(segment_cache_entry_t* entry, unsigned position)
{
    segment_cache_piece_t& record = entry->pieces[position];
    kdop_item_u* item = record.item.get();
    // Only reported: the removal goes on, as the record holds all that is needed for it.
    if (!item || !item->get_segment())
        message("[segment_cache] Removing deleted segment.");
    // The piece's own bytes leave with it, whether or not its segment still exists.
    entry->vertex_bytes -= record.vertex_bytes <= entry->vertex_bytes ? record.vertex_bytes : entry->vertex_bytes;
    // Held at 0 and not allowed to wrap: taking 300 from 200 in 32 bits would give 4,294,967,196,
    // and the next buffer would be asked for at that size.
    entry->index_bytes -= record.index_bytes <= entry->index_bytes ? record.index_bytes : entry->index_bytes;
    // The record is a reference into this array, so its byte counts have to be read before this
    // line.
    entry->pieces.remove(position);
    entry->dirty = 1;
}

int segment_cache_base_u::find_piece(const segment_cache_entry_t* entry, const kdop_item_u* item, uint32_t piece)
{
    // Both parts must match, because one item can have several pieces in the same entry.
    for (unsigned i = 0; i < entry->pieces.count(); ++i)
        if (entry->pieces[i].piece == piece && entry->pieces[i].item.raw() == item)
            return int(i);
    return -1;
}

// False means that the entry did not hold the piece and nothing changed. An entry left empty is
// not removed here; that is up to the caller.
bool segment_cache_base_u::remove_piece(segment_cache_entry_t* entry, const kdop_item_u* item, uint32_t piece)
{
    const int at = find_piece(entry, item, piece);
    if (at < 0)
        return false;
    remove_piece_at(entry, unsigned(at));
    return true;
}

bool segment_cache_base_u::make_buffers(segment_cache_entry_t* entry, void (*index_fill)(r_buffer_t*))
{
    // Both new buffers are made before the old ones are touched, so on failure the entry keeps
    // what it has.
    r_buffer_t* vertices = gfx_alloc_buffer ? gfx_alloc_buffer(entry->vertex_bytes, R_BUFFER_VERTEX) : nullptr;
    r_buffer_t* indices = vertices && gfx_alloc_buffer ? gfx_alloc_buffer(entry->index_bytes, R_BUFFER_INDEX) : nullptr;
    if (!indices) {
        // The vertex buffer has no reference taken on it yet, so it is handed back through
        // gfx_free_buffer and not released.
        if (vertices && gfx_free_buffer)
            gfx_free_buffer(vertices);
        error("[segment_cache] No render buffers of %u and %u bytes for a cache entry.", entry->vertex_bytes,
              entry->index_bytes);
        return false;
    }
    // The fill callbacks get only the buffer; this word leads them to the entry whose pieces they
    // write.
    vertices->host_word = indices->host_word = reinterpret_cast<uintptr_t>(entry);
    vertices->refill_fn = segment_cache_vertex_fill;
    indices->refill_fn = index_fill;
    // The entry's own references, given back by drop_buffer.
    vertices->add_ref();
    indices->add_ref();
    drop_buffer(entry->vertex_buffer);
    drop_buffer(entry->index_buffer);
    entry->vertex_buffer = vertices;
    entry->index_buffer = indices;
    // The packets must follow to the new buffers, or the proto would go on drawing from the old
    // ones. The new buffers hold nothing yet, so the caller has to see to the refills.
    entry->proto->vpacket[0]->set_buffer(vertices);
    entry->proto->ipacket->set_buffer(indices);
    return true;
}

void segment_cache_base_u::add_segment(segment_t* segment)
{
    kdop_item_u* item = segment ? segment->owner.get() : nullptr;
    if (!item)
        return;
    for (uint32_t i = 0; i < segment->piece_count; ++i) {
        if (!cacheable(segment, i))
            continue;
        segment_cache_entry_t* entry = find_entry(segment->protos[i]);
        if (entry) {
            const int at = find_piece(entry, item, i);
            if (at >= 0) {
                // Asking again only resets the count; the entry is not marked dirty, so a
                // reflection with unchanged pieces rebuilds no buffers.
                entry->pieces[unsigned(at)].idle_passes = 0;
                continue;
            }
        }
        const uint64_t vertex_bytes = uint64_t(segment->vertex_counts[i]) * VERTEX_SIZE;
        // Checked piece by piece, so part of a segment may be merged, unlike in the world's cache.
        // With 65,000 vertices held, a piece of 500 still joins and one of 1,000 does not. The
        // test precedes create_entry, so a piece too large by itself makes no entry.
        if ((entry ? entry->vertex_bytes : 0) + vertex_bytes > MAX_VERTEX_BYTES)
            continue;  // the reflection does without the piece
        if (!entry && !(entry = create_entry(segment->protos[i])))
            continue;
        add_piece(entry, item, i, uint32_t(vertex_bytes), segment->index_counts[i] * uint32_t(sizeof(uint16_t)));
    }
}

void segment_cache_base_u::age_entries()
{
    for (segment_cache_entry_t* entry = m_first; entry;) {
        segment_cache_entry_t* next = entry->next;
        // Runs backwards, so a removal does not shift pieces that are still to be visited. A piece
        // added in this update goes from 0 to 1 here, to 2 in the first pass that misses it, and
        // to 3 in the second, when it leaves.
        for (unsigned i = entry->pieces.count(); i-- > 0;)
            if (++entry->pieces[i].idle_passes > MAX_IDLE_PASSES)
                remove_piece_at(entry, i);
        // Unchanged entries keep their buffers. If no new buffers can be made, the mark stays set
        // and the next pass tries again.
        if (entry->dirty) {
            if (entry->vertex_bytes == 0 || entry->index_bytes == 0)
                remove_entry(entry);
            else if (make_buffers(entry, segment_cache_cube_index_fill))
                segment_cache_refill(entry->vertex_buffer);
        }
        entry = next;
    }
}

void segment_cache_base_u::refresh_entries()
{
    // Vertices are left alone: a change of face alters only which pieces are indexed. It needs the
    // buffers age_entries made, so it comes after it.
    for (segment_cache_entry_t* entry = m_first; entry; entry = entry->next)
        segment_cache_refill(entry->index_buffer);
}

void segment_cache_base_u::queue_protos()
{
    for (segment_cache_entry_t* entry = m_first; entry; entry = entry->next)
        if (entry->index_count)
            gfx_queue_proto(entry->proto);
}

void segment_cache_base_u::remove_item_pieces(kdop_item_u* item, segment_t* segment)
{
    if (!segment && item)
        segment = item->get_segment();
    if (!item || !segment)
        return;
    // Pieces are looked up by the segment's protos, so this must run before the segment gives them
    // up. The entries become dirty, and age_entries rebuilds or removes them.
    for (uint32_t i = 0; i < segment->piece_count; ++i)
        if (cacheable(segment, i))
            if (segment_cache_entry_t* entry = find_entry(segment->protos[i]))
                remove_piece(entry, item, i);
}

}  // namespace morva
