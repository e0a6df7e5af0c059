// debug line buffer: line strips gathered from anywhere during a frame and drawn together when the render pass flushes them
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvshared/process/data_cache.h"

namespace morva {

class r_context_t;

// One strip in the cache: the header, then count points already in world space.
struct debug_line_block_t {
    debug_line_block_t* next;
    uint32_t count;
    uint32_t colour;

    vec3* points() { return reinterpret_cast<vec3*>(this + 1); }
};

// The bytes one strip of count points takes in the cache (kept aligned for the header).
constexpr uint32_t debug_line_block_size(uint32_t count)
{
    const uint64_t bytes = sizeof(debug_line_block_t) + uint64_t(count) * sizeof(vec3);
    const uint64_t aligned = (bytes + alignof(debug_line_block_t) - 1) & ~uint64_t(alignof(debug_line_block_t) - 1);
    return aligned > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(aligned);
}

// The strips of one frame in a linear cache of fixed size. A strip that no longer fits is
// dropped without a word until the next flush empties the cache.
class debug_line_buffer_t {
public:
    static constexpr uint32_t CACHE_SIZE = 131072;

    debug_line_buffer_t() : m_cache(CACHE_SIZE) {}

    // The points are transformed by the matrix, or by the world matrix current at the
    // call when none is given. Colours are packed 32-bit values handed to the line drawer.
    void add_strip(const vec3* points, uint32_t count, uint32_t colour, const mat4* matrix);
    void add_line(const vec3& a, const vec3& b, uint32_t colour, const mat4* matrix);
    // Draws every strip added since the last flush, in order, and empties the cache; with
    // nothing added it draws nothing and leaves the cache as it is.
    void flush(r_context_t* context);

    uint32_t get_used() const { return m_used; }
    const debug_line_block_t* get_first() const { return m_first; }

    debug_line_buffer_t(const debug_line_buffer_t&) = delete;
    debug_line_buffer_t& operator=(const debug_line_buffer_t&) = delete;

private:
    data_cache_t m_cache;
    debug_line_block_t* m_first = nullptr;
    debug_line_block_t* m_last = nullptr;
    uint32_t m_used = 0;
};

// The game module's one buffer: created when the module is loaded, destroyed when it is
// unloaded. The functions below use it and do nothing while it does not exist.
bool debug_lines_create();
void debug_lines_destroy();
debug_line_buffer_t* debug_lines_get();

void debug_lines_add_strip(const vec3* points, uint32_t count, uint32_t colour, const mat4* matrix);
void debug_lines_add_line(const vec3& a, const vec3& b, uint32_t colour, const mat4* matrix);
void debug_lines_flush(r_context_t* context);

}  // namespace morva
