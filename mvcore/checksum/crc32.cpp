// CRC-32 of zip archives and PNG images, over a constant reflected table
#include "mvcore/checksum/checksum.h"

#include "mvcore/strings/string.h"

#include <array>
#include <cstring>

namespace morva {

namespace {

// Entry i is the register after byte i has been shifted out bit by bit, lowest first. For i = 128
// seven shifts leave 1, and the eighth yields 0xEDB88320.
constexpr std::array<uint32_t, 256> make_crc32_table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> crc32_table = make_crc32_table();

}  // namespace

void crc32_t::compute(const void* data, unsigned size)
{
    if (!data || size == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Undoes the inversion that ended the previous call, so split data gives the same result as
    // one block. The initial 0 becomes all ones.
    uint32_t c = ~crc;
    for (unsigned i = 0; i < size; ++i)
        c = crc32_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    crc = ~c;
}

void crc32_t::compute(const string& text)
{
    // Counting stops at the first zero byte.
    compute(text.c_str(), static_cast<unsigned>(std::strlen(text.c_str())));
}

uint32_t crc32(const void* data, unsigned size)
{
    crc32_t c;
    c.compute(data, size);
    return c.crc;
}

}  // namespace morva
