// OpenGL driver: render buffers in vertex buffer objects or system memory, the staging pool, and the device's buffer operations
#include "drivers/ogldrv/ogl_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "drivers/ogldrv/ogl_context.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Keeps the contents of render buffers either in an OpenGL buffer object or in malloc'd system
// memory, chosen once in the constructor and afterwards told apart by whether m_object is nonzero.
// A buffer object is written through a block from a small static pool that all buffers share: open
// takes a block, the caller writes it, close uploads it whole and gives it back. A system-memory
// buffer hands out its own storage, so its close has nothing to upload. buffer_create fills a new
// buffer through refill, and buffer_destroy deletes it.
struct staging_block_t {
    uint32_t capacity = 0;
    uint8_t* data = nullptr;
    bool in_use = false;
};

staging_block_t staging[OGL_STAGING_BLOCKS];

// Takes the first free block, growing it if it is too small, and returns null when none is free or
// malloc fails. Old contents are not carried over.
void* staging_take(uint32_t size)
{
    for (staging_block_t& block : staging) {
        if (block.in_use)
            continue;
        if (block.capacity < size) {
            std::free(block.data);
            // Rounds up to whole steps: 40000 bytes become 72767 / 32768 = 2 steps, or 65536
            // bytes. Later requests up to that size reuse the block.
            uint64_t rounded = (uint64_t(size) + OGL_STAGING_STEP - 1) / OGL_STAGING_STEP * OGL_STAGING_STEP;
            block.data = static_cast<uint8_t*>(std::malloc(size_t(rounded)));
            block.capacity = block.data ? uint32_t(rounded) : 0;
            if (!block.data)
                return nullptr;
        }
        block.in_use = true;
        return block.data;
    }
    return nullptr;
}

// The memory stays with the pool for the next taker; only the mark is cleared.
void staging_give(void* data)
{
    for (staging_block_t& block : staging)
        if (block.data == data)
            block.in_use = false;
}

}  // namespace

uint32_t ogl_staging_capacity(const void* data)
{
    // Unused blocks hold a null pointer, so without the test of data a null address would match
    // one of them.
    for (const staging_block_t& block : staging)
        if (data && block.data == data)
            return block.capacity;
    return 0;
}

void ogl_staging_release()
{
    for (staging_block_t& block : staging)
        if (!block.in_use) {
            // A block in use is skipped because an open buffer still points into it.
            std::free(block.data);
            block = staging_block_t();
        }
}

ogldrv_buffer_t::ogldrv_buffer_t(ogldrv_device_base_t* device, r_buffer_t* record)
    : r_buffer_base_t(record), m_device(device)
{
    if (record->is_default())
        return;
    if (device->caps.vbo && create_object())
        return;
    // Also reached when create_object fails. Asking for at least one byte keeps a null result
    // meaning out of memory, as malloc(0) may return null.
    m_memory = static_cast<uint8_t*>(std::malloc(record->size ? record->size : 1));
    if (!m_memory)
        error("[ogldrv] Out of memory for a rendering buffer of %u bytes", record->size);
}

ogldrv_buffer_t::~ogldrv_buffer_t()
{
    // Closing first uploads what was written and returns the staging block, and it needs the
    // buffer object that is deleted next.
    if (m_open) {
        error("[ogldrv] Attempt to destroy open rendering buffer!");
        close();
    }
    if (m_object && m_device->gl.glDeleteBuffersARB)
        m_device->gl.glDeleteBuffersARB(1, &m_object);
    std::free(m_memory);
}

uint32_t ogldrv_buffer_t::target() const
{
    return (buffer->flags & R_BUFFER_KIND_MASK) == R_BUFFER_INDEX ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
}

void ogldrv_buffer_t::bind(uint32_t name)
{
    // Going through the context keeps its record of bound buffers true; a direct call is left for
    // when no context is current.
    ogldrv_context_t* context = static_cast<ogldrv_context_t*>(m_device->current_context);
    if (context)
        context->bind_buffer(target(), name);
    else
        m_device->gl.glBindBufferARB(target(), name);
}

bool ogldrv_buffer_t::create_object()
{
    const ogl_entry_table_t& gl = m_device->gl;
    if (!gl.glGenBuffersARB || !gl.glBufferDataARB || !gl.glBindBufferARB)
        return false;
    GLuint name = 0;
    gl.glGenBuffersARB(1, &name);
    if (!name)
        return false;
    GLenum usage = (buffer->flags & R_BUFFER_DYNAMIC) ? GL_DYNAMIC_DRAW_ARB : GL_STATIC_DRAW_ARB;
    bind(name);
    // GL error flags stay set until read, so checking here keeps an earlier error from being
    // blamed on the allocation below.
    m_device->check_errors("pre-BufferData", "ogldrv_buffer", 433);
    gl.glBufferDataARB(target(), buffer->size, nullptr, usage);
    bool out_of_memory = m_device->check_errors("post-BufferData", "ogldrv_buffer", 442);
    bind(0);
    if (out_of_memory) {
        gl.glDeleteBuffersARB(1, &name);
        return false;
    }
    m_object = name;
    return true;
}

void* ogldrv_buffer_t::open()
{
    if (buffer->is_default()) {
        error("[ogldrv] Never try to open the default render buffer!");
        return nullptr;
    }
    // A staging block does not hold the buffer's present contents, and close uploads buffer->size
    // bytes of it, so the caller must write everything.
    m_open = m_object ? staging_take(buffer->size) : m_memory;
    return m_open;
}

void ogldrv_buffer_t::close()
{
    if (buffer->is_default()) {
        error("[ogldrv] Never try to close the default render buffer!");
        return;
    }
    if (m_object && m_open) {
        GLenum usage = (buffer->flags & R_BUFFER_DYNAMIC) ? GL_DYNAMIC_DRAW_ARB : GL_STATIC_DRAW_ARB;
        bind(m_object);
        m_device->gl.glBufferDataARB(target(), buffer->size, m_open, usage);
        bind(0);
        staging_give(m_open);
    }
    m_open = nullptr;
}

void ogldrv_buffer_t::fill(const void* data)
{
    if (buffer->is_default()) {
        error("[ogldrv] Never try to fill the default render buffer!");
        return;
    }
    if (!data)
        return;
    if (m_object) {
        GLenum usage = (buffer->flags & R_BUFFER_DYNAMIC) ? GL_DYNAMIC_DRAW_ARB : GL_STATIC_DRAW_ARB;
        bind(m_object);
        m_device->gl.glBufferDataARB(target(), buffer->size, data, usage);
        bind(0);
    } else if (m_memory) {
        std::memcpy(m_memory, data, buffer->size);
    }
}

void ogldrv_buffer_t::refill()
{
    for (int call = 0; call < 3; ++call) {
        // Cleared before the call so that a flag found set afterwards is a new request for another
        // pass; three passes are the limit.
        buffer->flags &= ~R_BUFFER_REFILL;
        standard_refill();
        if (!(buffer->flags & R_BUFFER_REFILL))
            break;
    }
}

bool ogldrv_device_base_t::buffer_create(r_buffer_t* buffer)
{
    lock();
    if (!buffer)
        return false;
    ogldrv_buffer_t* side = new (std::nothrow) ogldrv_buffer_t(this, buffer);
    if (!side)
        return false;
    if (!buffer->is_default())
        side->refill();
    return true;
}

void ogldrv_device_base_t::buffer_destroy(r_buffer_t* buffer)
{
    if (buffer)
        delete buffer->base;
    unlock();
}

}  // namespace morva
