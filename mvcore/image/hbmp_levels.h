// images: level arithmetic shared by the pixel operations (internal to the core library)
#pragma once
#include <cstdint>

namespace morva::hbmp_detail {

// Side of the next level: half, but never below 1.
inline uint32_t next_side(uint32_t side) { return side > 1 ? side / 2 : 1; }

// Pixels of `levels` levels from width x height, without wrapping.
inline uint64_t pixel_count64(uint32_t width, uint32_t height, uint32_t levels)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        total += uint64_t(width) * height;
        width = next_side(width);
        height = next_side(height);
    }
    return total;
}

inline bool is_power_of_two(uint32_t x) { return x != 0 && (x & (x - 1)) == 0; }

// Smallest power of two not below x (1 for 0 and 1); 2^32 does not fit and gives 0.
inline uint64_t power_of_two_above(uint32_t x)
{
    uint64_t p = 1;
    while (p < x) p <<= 1;
    return p;
}

}  // namespace morva::hbmp_detail
