// debug line buffer: line strips gathered from anywhere during a frame and drawn together when the render pass flushes them
#include "game/render/debug_lines.h"

#include <new>

#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_lines.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

// The module's buffer, between debug_lines_create and debug_lines_destroy.
debug_line_buffer_t* module_buffer = nullptr;

}  // namespace

// Copies the strip into one cache block, header first and points after it, and links the block at
// the tail so that flush draws in the order of adding. A null or empty strip, or one without room,
// leaves the buffer unchanged.
void debug_line_buffer_t::add_strip(const vec3* points, uint32_t count, uint32_t colour, const mat4* matrix)
{
    if (!points || count == 0)
        return;
    const uint32_t size = debug_line_block_size(count);
    // The subtraction cannot wrap, because m_used grows only after this test and so stays within
    // CACHE_SIZE. With a 16-byte header and 12-byte points, a two-point line takes 40 bytes, so
    // 3276 lines fit and the next is dropped.
    if (size > CACHE_SIZE - m_used)
        return;
    auto* block = static_cast<debug_line_block_t*>(m_cache.alloc(size));
    if (!block)
        return;
    m_used += size;
    block->next = nullptr;
    block->count = count;
    block->colour = colour;
    // The matrix is applied now, so a world matrix changed before the flush does not move strips
    // already added.
    const mat4* transform = matrix ? matrix : gfx_world_matrix();
    fptr_mult_point_matrix(block->points(), points, transform, count, sizeof(vec3), sizeof(vec3));
    if (m_last)
        m_last->next = block;
    else
        m_first = block;
    m_last = block;
}

void debug_line_buffer_t::add_line(const vec3& a, const vec3& b, uint32_t colour, const mat4* matrix)
{
    const vec3 points[2] = {a, b};
    add_strip(points, 2, colour, matrix);
}

void debug_line_buffer_t::flush(r_context_t* context)
{
    if (!m_last)
        return;
    for (debug_line_block_t* block = m_first; block; block = block->next)
        gfx_line_strip(context, block->points(), block->count, block->colour, nullptr);
    // The blocks live in the cache, so the list must be forgotten along with it; a stale m_last
    // would make the next add_strip write into freed space.
    m_cache.free_all();
    m_first = nullptr;
    m_last = nullptr;
    m_used = 0;
}

bool debug_lines_create()
{
    // A second call keeps the existing buffer and the strips waiting in it.
    if (module_buffer)
        return true;
    module_buffer = new (std::nothrow) debug_line_buffer_t();
    if (!module_buffer) {
        error("[debug_lines] Out of memory for the debug line buffer");
        return false;
    }
    return true;
}

void debug_lines_destroy()
{
    delete module_buffer;
    module_buffer = nullptr;
}

debug_line_buffer_t* debug_lines_get()
{
    return module_buffer;
}

void debug_lines_add_strip(const vec3* points, uint32_t count, uint32_t colour, const mat4* matrix)
{
    if (module_buffer)
        module_buffer->add_strip(points, count, colour, matrix);
}

void debug_lines_add_line(const vec3& a, const vec3& b, uint32_t colour, const mat4* matrix)
{
    if (module_buffer)
        module_buffer->add_line(a, b, colour, matrix);
}

void debug_lines_flush(r_context_t* context)
{
    if (module_buffer)
        module_buffer->flush(context);
}

}  // namespace morva
