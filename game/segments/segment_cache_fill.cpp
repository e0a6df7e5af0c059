// segment cache fills: the scratch buffer and the refill callbacks that assemble an entry's buffers from its pieces
#include "game/segments/segment_cache_fill.h"

#include <cstring>

#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Gathers the vertices and indices of a cache entry's pieces from their live segments into one
// shared scratch buffer and hands the result to the buffer's driver side. Both fills walk the
// entry's pieces in the same order and skip the same ones, because an index is only right if its
// piece's vertices lie where the index fill counted them. The scratch holds one fill's output at a
// time, so the next fill overwrites it. Each fill also records in the entry how many vertices or
// indices it wrote.
constexpr uint32_t SCRATCH_STEP = 32768;
constexpr uint32_t VERTEX_SIZE = sizeof(segment_vertex_t);

// The one scratch buffer of the module, shared by every cache.
struct scratch_t {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

scratch_t& scratch()
{
    static scratch_t buffer;
    return buffer;
}

// The segment a piece reads from: its item's live segment, when it holds the piece with
// vertices.
const segment_t* segment_of(const segment_cache_piece_t& piece)
{
    kdop_item_u* item = piece.item.get();
    const segment_t* segment = item ? item->get_segment() : nullptr;
    // A piece without vertices counts as missing, so neither fill lets it move the vertex base.
    if (!segment || piece.piece >= segment->piece_count || !segment->vertex_data ||
        !segment->vertex_data[piece.piece] || !segment->vertex_counts[piece.piece])
        return nullptr;
    return segment;
}

segment_cache_entry_t* entry_of(const r_buffer_t* buffer)
{
    return reinterpret_cast<segment_cache_entry_t*>(buffer->host_word);
}

// The index fill of both caches; wanted tells whether a piece's indices go in.
template <class Wanted>
void fill_indices(r_buffer_t* buffer, Wanted wanted)
{
    segment_cache_entry_t* entry = entry_of(buffer);
    if (!entry)
        return;
    uint8_t* out = segment_cache_scratch(buffer->size);
    if (!out)
        return;
    uint16_t* indices = reinterpret_cast<uint16_t*>(out);
    // Same limit as the vertex fill's byte check, in whole vertices. Without a vertex buffer the
    // room is 0 and no piece contributes indices.
    const uint64_t vertex_room = entry->vertex_buffer ? entry->vertex_buffer->size / VERTEX_SIZE : 0;
    const uint64_t index_room = buffer->size / sizeof(uint16_t);
    uint64_t base = 0, count = 0;
    for (const segment_cache_piece_t& piece : entry->pieces) {
        const segment_t* segment = segment_of(piece);
        if (!segment)
            continue;
        const uint32_t vertices = segment->vertex_counts[piece.piece];
        if (base + vertices > vertex_room)
            continue;  // the vertex fill left this piece out too
        const uint16_t* run = segment->index_data ? segment->index_data[piece.piece] : nullptr;
        const uint32_t n = run ? segment->index_counts[piece.piece] : 0;
        if (n && count + n <= index_room && wanted(segment, piece.piece)) {
            // Segment indices start at 0 for each piece: with 100 vertices placed before it, a
            // piece's index 3 becomes 103.
            for (uint32_t k = 0; k < n; ++k)
                indices[count + k] = uint16_t(run[k] + uint16_t(base));
            count += n;
        }
        // Moves on even when the piece's indices were not wanted, since its vertices still occupy
        // the vertex buffer.
        base += vertices;
    }
    entry->index_count = uint32_t(count);
    if (buffer->base)
        buffer->base->fill(out);
}

}  // namespace

uint8_t* segment_cache_scratch(uint32_t bytes)
{
    scratch_t& s = scratch();
    if (bytes <= s.size && s.data)
        return s.data;
    // Rounds up to whole steps, at least one: 40000 bytes give 65536, 0 gives 32768. The 64-bit
    // sum cannot wrap for requests near 4 GiB; a result beyond 32 bits is refused below.
    const uint64_t size = (uint64_t(bytes ? bytes : 1) + SCRATCH_STEP - 1) / SCRATCH_STEP * SCRATCH_STEP;
    uint8_t* data = size <= 0xFFFFFFFFu && mem_sys_alloc ? static_cast<uint8_t*>(mem_sys_alloc(size_t(size))) : nullptr;
    if (!data) {
        error("[segment_cache] No scratch buffer of %u bytes.", bytes);
        return nullptr;
    }
    // The old block goes only once the new one exists, so a failed request keeps the old buffer.
    // Its contents are not carried over, and pointers handed out earlier end here.
    segment_cache_free_scratch();
    s.data = data;
    s.size = uint32_t(size);
    return data;
}

void segment_cache_free_scratch()
{
    scratch_t& s = scratch();
    if (s.data && mem_sys_free)
        mem_sys_free(s.data);
    s.data = nullptr;
    s.size = 0;
}

uint32_t segment_cache_scratch_size()
{
    return scratch().size;
}

void segment_cache_vertex_fill(r_buffer_t* buffer)
{
    segment_cache_entry_t* entry = entry_of(buffer);
    if (!entry)
        return;
    uint8_t* out = segment_cache_scratch(buffer->size);
    if (!out)
        return;
    uint64_t used = 0;
    for (const segment_cache_piece_t& piece : entry->pieces) {
        const segment_t* segment = segment_of(piece);
        if (!segment)
            continue;
        const uint64_t bytes = uint64_t(segment->vertex_counts[piece.piece]) * VERTEX_SIZE;
        // Skips instead of stopping, as a later, smaller piece may still fit: with room for 100
        // vertices, pieces of 60, 50 and 40 leave out only the second.
        if (used + bytes > buffer->size)
            continue;
        memcpy(out + used, segment->vertex_data[piece.piece], size_t(bytes));
        used += bytes;
    }
    entry->vertex_count = uint32_t(used / VERTEX_SIZE);
    if (buffer->base)
        buffer->base->fill(out);
    // Reached only after a complete pass; when the scratch cannot be had, the entry keeps its
    // dirty mark.
    entry->dirty = 0;
}

void segment_cache_index_fill(r_buffer_t* buffer)
{
    fill_indices(buffer, [](const segment_t* segment, uint32_t) { return (segment->flags & SEG_ACTIVE) != 0; });
}

void segment_cache_cube_index_fill(r_buffer_t* buffer)
{
    fill_indices(buffer, [](const segment_t* segment, uint32_t piece) {
        // Without sphere centres a piece gets no indices, though its vertices still count towards
        // the base.
        return segment->sphere_centres && gfx_sphere_visible(segment->sphere_centres[piece], segment->sphere_radii[piece], nullptr);
    });
}

void segment_cache_refill(r_buffer_t* buffer)
{
    if (!buffer)
        return;
    if (buffer->base)
        buffer->base->refill();
    else
        buffer->standard_refill();
}

}  // namespace morva
