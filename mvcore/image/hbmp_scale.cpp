// images: mip chains by 2x2 averaging and nearest-neighbour resampling
#include "mvcore/image/hbmp.h"
#include "mvcore/image/hbmp_levels.h"

namespace morva {
using namespace hbmp_detail;

// Changes image sizes in two ways. hbmp_build_mips fills the levels behind the first one in the
// same buffer, each averaged from the one before, so the caller must provide room for the whole
// chain. hbmp_resample picks one source pixel for each destination pixel in an already allocated
// image. Both return silently for types or sides they do not handle.
void hbmp_build_mips(void* data, hbmp_type_t type, uint32_t width, uint32_t height)
{
    // The range test relies on the order of the enum values. A side of 0 must stop here, as the
    // sides are used as divisors below.
    if (type < hbmp_rgb || type > hbmp_bgra || width == 0 || height == 0) return;
    uint32_t const channels = hbmp_pixel_size(type);
    uint32_t const levels = hbmp_mip_count(width, height);
    uint8_t const* prev = static_cast<uint8_t const*>(data);
    uint32_t pw = width, ph = height;
    for (uint32_t level = 1; level < levels; ++level) {
        uint8_t* out = const_cast<uint8_t*>(prev) + size_t(pw) * ph * channels;
        // With an odd side the last row or column is not sampled: 5 columns give 2, made from
        // columns 0 to 3.
        uint32_t const w = next_side(pw), h = next_side(ph);
        for (uint32_t y = 0; y < h; ++y) {
            // the parent rows and columns wrap, so a side of 1 repeats its pixel
            uint8_t const* row0 = prev + size_t((2 * y) % ph) * pw * channels;
            uint8_t const* row1 = prev + size_t((2 * y + 1) % ph) * pw * channels;
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t const x0 = ((2 * x) % pw) * channels;
                uint32_t const x1 = ((2 * x + 1) % pw) * channels;
                for (uint32_t c = 0; c < channels; ++c) {
                    // Four bytes add up to at most 1020, and the shift rounds the average down.
                    uint32_t sum = row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c];
                    *out++ = uint8_t(sum >> 2);
                }
            }
        }
        prev += size_t(pw) * ph * channels;
        pw = w;
        ph = h;
    }
}

void hbmp_resample(hbmp_t* dst, hbmp_t const* src)
{
    uint32_t size;
    switch (dst->type) {
    case hbmp_rgb: case hbmp_bgr: size = 3; break;
    case hbmp_rgba: case hbmp_bgra: size = 4; break;
    default: return;
    }
    // a source of another pixel size would be read past its end
    if (hbmp_pixel_size(src->type) != size) return;
    // Zero destination sides would divide by zero, and zero source sides leave no pixel to read.
    if (dst->width == 0 || dst->height == 0 || src->width == 0 || src->height == 0) return;

    // Steps are 16.16 fixed point, rounded down so that the last position stays inside the source:
    // 4 columns to 3 give 87381, which picks columns 0, 1 and 2.
    uint64_t const step_x = (uint64_t(src->width) << 16) / dst->width;
    uint64_t const step_y = (uint64_t(src->height) << 16) / dst->height;
    uint8_t const* in = static_cast<uint8_t const*>(src->data);
    uint8_t* out = static_cast<uint8_t*>(dst->data);
    uint64_t fy = 0;
    for (uint32_t y = 0; y < dst->height; ++y, fy += step_y) {
        uint8_t const* row = in + size_t(fy >> 16) * src->width * size;
        uint64_t fx = 0;
        for (uint32_t x = 0; x < dst->width; ++x, fx += step_x) {
            uint8_t const* p = row + size_t(fx >> 16) * size;
            for (uint32_t c = 0; c < size; ++c) *out++ = p[c];
        }
    }
}

}  // namespace morva
