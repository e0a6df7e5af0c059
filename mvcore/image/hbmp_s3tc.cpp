// images: decoding of S3TC (DXT1, DXT3, DXT5) block-compressed levels into RGBA
#include "mvcore/image/hbmp.h"
#include "mvcore/image/hbmp_levels.h"
#include "mvcore/messages.h"

#include <cinttypes>

namespace morva {
using namespace hbmp_detail;

namespace {

// Decodes mip chains of 4x4 blocks into tightly packed RGBA. hbmp_decompress_s3tc checks formats,
// level counts and both buffers before reading a block. Each block then passes through
// decode_colours, which sets colour and alpha, and for DXT3 and DXT5 through an alpha decoder that
// overwrites the alpha, so that order must stay. The compression entry point only reports an error
// and returns false.
struct rgba_t {
    uint8_t r, g, b, a;
};

uint32_t block_bytes(hbmp_type_t type)
{
    switch (type) {
    case hbmp_dxt1: return 8;
    case hbmp_dxt3: case hbmp_dxt5: return 16;
    default: return 0;
    }
}

// Bytes of `levels` block-compressed levels from width x height.
uint64_t block_data_size(uint32_t width, uint32_t height, uint32_t levels, uint32_t block)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        // Sides are rounded up to whole blocks, so a 2x1 level still takes one. An 8x8 DXT1 chain
        // of 4 levels has 4 + 1 + 1 + 1 blocks, 56 bytes.
        total += uint64_t((width + 3) / 4) * ((height + 3) / 4) * block;
        width = next_side(width);
        height = next_side(height);
    }
    return total;
}

rgba_t widen_565(uint16_t c)
{
    uint32_t const r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7
    // = 255, and 0 stays 0.
    return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

// The weights must add up to div, which keeps each result within a byte. Division rounds down: 255
// and 0 at weights 2 and 1 give 170.
rgba_t mix(rgba_t x, uint32_t wx, rgba_t y, uint32_t wy, uint32_t div)
{
    return {uint8_t((x.r * wx + y.r * wy) / div), uint8_t((x.g * wx + y.g * wy) / div),
            uint8_t((x.b * wx + y.b * wy) / div), 255};
}

uint32_t read_u32(uint8_t const* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The colour part of a block: sixteen pixels, pixel 0 in the lowest index bits.
void decode_colours(rgba_t out[16], uint8_t const* p, bool dxt1)
{
    uint16_t const c0 = uint16_t(p[0] | p[1] << 8), c1 = uint16_t(p[2] | p[3] << 8);
    rgba_t pal[4];
    pal[0] = widen_565(c0);
    pal[1] = widen_565(c1);
    // The order of the two raw 16-bit colours selects the DXT1 mode: c0 > c1 gives four opaque
    // colours, otherwise three and a transparent black. DXT3 and DXT5 use four colours in either
    // order.
    if (!dxt1 || c0 > c1) {
        pal[2] = mix(pal[0], 2, pal[1], 1, 3);
        pal[3] = mix(pal[0], 1, pal[1], 2, 3);
    } else {
        pal[2] = mix(pal[0], 1, pal[1], 1, 2);
        pal[3] = {0, 0, 0, 0};
    }
    uint32_t const bits = read_u32(p + 4);
    for (int i = 0; i < 16; ++i) out[i] = pal[(bits >> (2 * i)) & 3];
}

void decode_dxt3_alpha(rgba_t out[16], uint8_t const* p)
{
    for (int i = 0; i < 16; ++i) {
        // The even pixel has the low half of the byte. Repeating the four bits spreads 0..15 over
        // 0..255, as 15 becomes 0xFF.
        uint8_t const a = (p[i / 2] >> (4 * (i & 1))) & 0x0F;
        out[i].a = uint8_t(a << 4 | a);
    }
}

void decode_dxt5_alpha(rgba_t out[16], uint8_t const* p)
{
    uint32_t const a0 = p[0], a1 = p[1];
    uint8_t values[8] = {uint8_t(a0), uint8_t(a1)};
    // With a0 above a1 six values are interpolated: 255 and 0 give 6 * 255 / 7 = 218 first.
    // Otherwise there are four, and the last two places are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t k = 6, i = 2; k >= 1; --k, ++i) values[i] = uint8_t((k * a0 + (7 - k) * a1) / 7);
    } else {
        for (uint32_t k = 4, i = 2; k >= 1; --k, ++i) values[i] = uint8_t((k * a0 + (5 - k) * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit indices take 48 bits and cross byte borders, so they are gathered in one
    // 64-bit value.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i].a = values[(bits >> (3 * i)) & 7];
}

void fill_magenta(uint8_t* dst, uint64_t pixels)
{
    for (uint64_t i = 0; i < pixels; ++i, dst += 4) {
        dst[0] = 255; dst[1] = 0; dst[2] = 255; dst[3] = 255;
    }
}

}  // namespace

bool hbmp_decompress_s3tc(void* dst, size_t dst_size, void const* src, size_t src_size,
                          hbmp_type_t dst_type, hbmp_type_t src_type, uint32_t width,
                          uint32_t height, uint32_t dst_levels, uint32_t src_levels)
{
    if (dst_type != hbmp_rgba) {
        error("hbmp_decompress_s3tc() into non-RGBA is not implemented.");
        return false;
    }
    uint32_t const block = block_bytes(src_type);
    if (block == 0) return false;
    // This check must come before the level and side checks, because their failure paths fill the
    // whole destination with magenta.
    uint64_t const dst_need = pixel_count64(width, height, dst_levels) * 4;
    if (dst_need > dst_size) {
        error("[hbmp] hbmp_decompress_s3tc(): %" PRIu64 " destination bytes needed, the buffer holds %zu.",
              dst_need, dst_size);
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (dst_levels != src_levels) {
        error("hbmp_decompress_s3tc() can not change the number of mipmaps.");
        fill_magenta(out, dst_need / 4);
        return false;
    }
    // A side of 0 is refused here as well, since is_power_of_two gives false for it.
    if (!is_power_of_two(width) || !is_power_of_two(height)) {
        error("hbmp_decompress_s3tc() can operate only textures that are power of two.");
        fill_magenta(out, dst_need / 4);
        return false;
    }
    uint64_t const src_need = block_data_size(width, height, src_levels, block);
    if (src_need > src_size) {
        error("[hbmp] hbmp_decompress_s3tc(): the compressed data end at byte %zu of %" PRIu64 ".",
              src_size, src_need);
        return false;
    }

    uint8_t const* in = static_cast<uint8_t const*>(src);
    for (uint32_t level = 0; level < dst_levels; ++level) {
        for (uint32_t by = 0; by < height; by += 4) {
            // The input advances by a whole block even where the level covers only part of it, and
            // runs on from level to level.
            for (uint32_t bx = 0; bx < width; bx += 4, in += block) {
                rgba_t px[16];
                if (src_type == hbmp_dxt1) {
                    decode_colours(px, in, true);
                } else {
                    // In 16-byte blocks the alpha part comes first and the colours start at byte
                    // 8.
                    decode_colours(px, in + 8, false);
                    if (src_type == hbmp_dxt3) decode_dxt3_alpha(px, in);
                    else decode_dxt5_alpha(px, in);
                }
                // Pixels outside the level are dropped: a 2x2 level keeps 4 of the block's 16.
                for (uint32_t y = 0; y < 4 && by + y < height; ++y) {
                    for (uint32_t x = 0; x < 4 && bx + x < width; ++x) {
                        rgba_t const& c = px[y * 4 + x];
                        uint8_t* o = out + (size_t(by + y) * width + bx + x) * 4;
                        o[0] = c.r; o[1] = c.g; o[2] = c.b; o[3] = c.a;
                    }
                }
            }
        }
        out += size_t(width) * height * 4;
        width = next_side(width);
        height = next_side(height);
    }
    return true;
}

bool hbmp_compress_s3tc(void*, size_t, void const*, size_t, hbmp_type_t, hbmp_type_t, uint32_t,
                        uint32_t, uint32_t, uint32_t)
{
    error("hbmp_compress_s3tc() is not implemented.");
    return false;
}

}  // namespace morva
