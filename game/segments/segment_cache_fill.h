// segment cache fills: the scratch buffer and the refill callbacks that assemble an entry's buffers from its pieces
#pragma once
#include <cstdint>

namespace morva {

class r_buffer_t;
struct segment_cache_entry_t;

// The caches' one scratch buffer holds at least the bytes asked for, grown in steps of
// 32 KiB; null (reported) when the memory cannot be had.
uint8_t* segment_cache_scratch(uint32_t bytes);
void segment_cache_free_scratch();
uint32_t segment_cache_scratch_size();

// Refill callbacks; the buffer's context word is its entry. Each fill writes only what
// the buffer holds: a piece whose vertices no longer fit is left out of both buffers.
// The vertex fill copies every piece whose segment still exists, behind each other.
void segment_cache_vertex_fill(r_buffer_t* buffer);
// The world cache's indices: the pieces of active segments, moved by their vertex base.
void segment_cache_index_fill(r_buffer_t* buffer);
// The cube cache's indices: the pieces whose bounding sphere the current view sees.
void segment_cache_cube_index_fill(r_buffer_t* buffer);

// Asks the buffer's driver side for a refill; without one the fill runs alone, so the
// entry's counts stay right.
void segment_cache_refill(r_buffer_t* buffer);

}  // namespace morva
