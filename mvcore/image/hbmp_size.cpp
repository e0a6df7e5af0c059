// images: pixel sizes, level arithmetic, flipping and power-of-two sizes
#include "mvcore/image/hbmp.h"
#include "mvcore/image/hbmp_levels.h"

#include <algorithm>

namespace morva {
using namespace hbmp_detail;

// Answers size questions about images and flips them in place. Chain sizes are summed in 64 bits
// by pixel_count64 and capped at 32, with the bytes per pixel taken from hbmp_pixel_size. A type
// without a size gives 0 there, and hbmp_mem_size then returns 0 as well.
uint32_t hbmp_pixel_size(hbmp_type_t type)
{
    switch (type) {
    case hbmp_rgb: case hbmp_bgr: return 3;
    case hbmp_rgba: case hbmp_bgra: return 4;
    case hbmp_alpha: case hbmp_pal_rgb: case hbmp_pal_rgba: return 1;
    case hbmp_lum_alpha: case hbmp_two_byte: case hbmp_hilo8: case hbmp_hilo8_signed: return 2;
    case hbmp_hilo16: case hbmp_hilo16_signed: return 4;
    default: return 0;
    }
}

// Sizes too large for 32 bits give all ones, so that no caller allocates a wrapped,
// too small buffer.
uint32_t hbmp_pixel_count(uint32_t width, uint32_t height, uint32_t levels)
{
    uint64_t n = pixel_count64(width, height, levels);
    return n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
}

uint32_t hbmp_mem_size(uint32_t width, uint32_t height, uint32_t levels, hbmp_type_t type)
{
    uint64_t n = pixel_count64(width, height, levels) * hbmp_pixel_size(type);
    // An empty image gets no palette bytes either, so 0 means nothing to store.
    if (n == 0) return 0;
    if (type == hbmp_pal_rgb) n += 768;
    if (type == hbmp_pal_rgba) n += 1024;
    return n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
}

uint32_t hbmp_mip_count(uint32_t size)
{
    if (size <= 1) return 1;
    // Subtracting 1 makes an exact power of two count as itself: 4 gives 3 levels, while 5 already
    // gives 4.
    uint32_t v = size - 1, top = 0;
    while (v >>= 1) ++top;
    return top + 2;
}

uint32_t hbmp_mip_count(uint32_t width, uint32_t height)
{
    // The longer side decides; the shorter one stays at 1 once it gets there.
    return std::max(hbmp_mip_count(width), hbmp_mip_count(height));
}

void hbmp_flip(hbmp_type_t type, uint32_t width, uint32_t height, void* data)
{
    if (type < hbmp_rgb || type > hbmp_bgra) return;
    size_t row = size_t(width) * hbmp_pixel_size(type);
    uint8_t* top = static_cast<uint8_t*>(data);
    // Rows are swapped from the outside in, and the middle row of an odd height stays where it is.
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = top + row * y;
        uint8_t* b = top + row * (height - 1 - y);
        std::swap_ranges(a, a + row, b);
    }
}

bool hbmp_build_compatible(hbmp_t* out, hbmp_t* in, bool square)
{
    bool fits = is_power_of_two(in->width) && is_power_of_two(in->height);
    // False means the size already fits, and out is then not touched.
    if (fits && (!square || in->width == in->height)) return false;
    uint64_t w = power_of_two_above(in->width);
    uint64_t h = power_of_two_above(in->height);
    // A 100x300 image gives 128x512, or 512x512 when a square is asked for.
    if (square) w = h = std::max(w, h);
    // a side above 32768 has no power of two that fits the 16-bit fields
    out->width = uint16_t(std::min<uint64_t>(w, 32768));
    out->height = uint16_t(std::min<uint64_t>(h, 32768));
    out->depth = in->depth;
    // Only the description is filled in, for a single level; the pixel pointer of out is not set
    // here.
    out->mip_count = 1;
    out->type = in->type;
    return true;
}

}  // namespace morva
