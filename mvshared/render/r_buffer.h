// render buffers: counted records of vertex or index memory whose storage the render driver owns
#pragma once
#include <cstdint>

namespace morva {

class r_buffer_base_t;

// Flag bits of a render buffer.
enum : uint32_t {
    R_BUFFER_DYNAMIC = 0x1,       // contents are rewritten often
    R_BUFFER_VERTEX = 0x4,        // vertex data
    R_BUFFER_INDEX = 0x8,         // index data
    R_BUFFER_KIND_MASK = 0xC,     // both kind bits: the host's default buffer
    R_BUFFER_REFILL = 0x40,       // contents lost, a refill is wanted
};

// A block of vertex or index memory. The host allocates it with gfx_alloc_buffer (size
// and flags set, everything else zero), has the render device create its driver-side
// part and frees it with gfx_free_buffer. The host's one default buffer carries both kind
// bits: it has no driver memory, packets in it hold plain addresses, and it is never
// opened, closed, filled or freed.
class r_buffer_t {
public:
    r_buffer_t* next;            // the host's list of live buffers
    r_buffer_t* prev;
    r_buffer_base_t* base;       // driver-side part, kept by r_buffer_base_t
    uintptr_t host_word;         // the context of the refill callback, set by the owner
    void (*refill_fn)(r_buffer_t* buffer);
    uint32_t size;               // bytes
    uint32_t flags;
    int32_t ref_count;

    bool is_default() const { return (flags & R_BUFFER_KIND_MASK) == R_BUFFER_KIND_MASK; }

    // Calls the refill callback with this buffer when one is set.
    void standard_refill();
    // Hands the buffer to gfx_free_buffer; the default buffer is kept.
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops one count; the last one destroys the buffer through _destroy_self.
    void release();
};

// The driver derives its buffer class from this: it ties the driver-side storage to the
// buffer record for as long as it lives.
class r_buffer_base_t {
public:
    explicit r_buffer_base_t(r_buffer_t* buffer);
    virtual ~r_buffer_base_t();

    // Pointer through which the caller writes the whole contents.
    virtual void* open() = 0;
    // Hands written contents to the device.
    virtual void close() = 0;
    // Copies a block of the buffer's size into it.
    virtual void fill(const void* data) = 0;
    // Clears the refill flag and calls standard_refill, again while the flag is set again,
    // at most three calls in all.
    virtual void refill() = 0;

    void standard_refill();
    r_buffer_t* get_buffer() const { return buffer; }

protected:
    r_buffer_t* buffer;
};

}  // namespace morva
