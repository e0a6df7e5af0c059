// memory cursor: reading and writing through a block of memory like a file
#include "mvcore/mvutils/ufs/mbio.h"

#include <cstring>

namespace morva {

// Moves a cursor through a caller's memory block. Reads and writes all go through take, which
// checks the range and advances, while seek and align move the cursor unchecked and leave the test
// to the next transfer.
int mbio_t::open(void* start, uint32_t size)
{
    m_start = static_cast<uint8_t*>(start);
    m_cursor = m_start;
    m_size = size;
    return 0;
}

uint8_t* mbio_t::take(uint32_t count)
{
    // Compared as addresses: the cursor may have been set or sought anywhere.
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_start);
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_cursor);
    // Subtracting instead of adding keeps a huge count from wrapping past the test. With size 16
    // and the cursor at 12, a count of 4 passes and 5 is refused.
    if (cursor < start || cursor - start >= m_size || count > m_size - (cursor - start))
        return nullptr;
    uint8_t* old = m_cursor;
    m_cursor += count;
    return old;
}

void* mbio_t::read(void* out, uint32_t count)
{
    uint8_t* at = take(count);
    if (at && count)
        memcpy(out, at, count);
    return at;
}

void* mbio_t::read(uint32_t count)
{
    return take(count);
}

void* mbio_t::write(const void* in, uint32_t count)
{
    uint8_t* at = take(count);
    if (at && count)
        memcpy(at, in, count);
    return at;
}

void* mbio_t::write(uint32_t count)
{
    return take(count);
}

void mbio_t::seek(uint32_t offset, int origin)
{
    if (origin == 0)
        m_cursor = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(m_start) + offset);
    else if (origin == 1)
        m_cursor = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(m_cursor) + offset);
}

void mbio_t::align(uint32_t n)
{
    if (n == 0)
        return;
    const uintptr_t mask = static_cast<uintptr_t>(n) - 1;
    // Adding n - 1 and clearing the low bits rounds up: with n = 8, 0x1003 becomes 0x1008, and
    // 0x1008 stays.
    m_cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_cursor) + mask) & ~mask);
}

}  // namespace morva
