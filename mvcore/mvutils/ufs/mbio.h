// memory cursor: reading and writing through a block of memory like a file
#pragma once
#include <cstdint>

namespace morva {

// A cursor over a block the caller owns. Every transfer stays inside the block: one that
// would pass its end is refused whole (null result, nothing copied, cursor unchanged).
class mbio_t {
public:
    // Starts at the beginning of the block; returns 0.
    int open(void* start, uint32_t size);

    // Copies count bytes out of the block at the cursor and advances; the old cursor, or null.
    void* read(void* out, uint32_t count);
    // Skips count bytes; the old cursor, or null.
    void* read(uint32_t count);
    // Copies count bytes into the block at the cursor and advances; the old cursor, or null.
    void* write(const void* in, uint32_t count);
    // Reserves count bytes for the caller to fill; the old cursor, or null.
    void* write(uint32_t count);

    void* tell() const { return m_cursor; }
    void set(void* p) { m_cursor = static_cast<uint8_t*>(p); }
    // Origin 0 from the start, 1 from the cursor; other origins change nothing.
    void seek(uint32_t offset, int origin);
    // Rounds the cursor up to a multiple of n (a power of two).
    void align(uint32_t n);

private:
    // The cursor, when count bytes from it lie inside the block; else null.
    uint8_t* take(uint32_t count);

    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    uint32_t m_size = 0;
};

}  // namespace morva
