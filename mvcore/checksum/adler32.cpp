// Adler-32 of zlib streams, summed in blocks that cannot overflow 32 bits
#include "mvcore/checksum/checksum.h"

namespace morva {

namespace {

const unsigned block_bytes = 5550;
const uint32_t adler_base = 65521;

// 65536 is 15 modulo 65521, so the high half folds down with a factor of 15.
uint32_t fold(uint32_t x) { return (x & 0xFFFF) + (x >> 16) * 15; }

}  // namespace

void adler32_t::compute(const void* data, unsigned size)
{
    if (!data || size == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t a = low_sum, b = high_sum;
    while (size > 0) {
        unsigned n = size < block_bytes ? size : block_bytes;
        size -= n;
        while (n--) {
            a += *p++;
            b += a;
        }
        a = fold(a);
        b = fold(b);
    }
    if (a >= adler_base)
        a -= adler_base;
    b = fold(b);
    if (b >= adler_base)
        b -= adler_base;
    low_sum = a;
    high_sum = b;
}

}  // namespace morva
