// images: conversion between pixel formats and the per-pixel byte helpers
#include "mvcore/image/hbmp.h"
#include "mvcore/image/hbmp_levels.h"
#include "mvcore/messages.h"

#include <cinttypes>
#include <cstring>

namespace morva {
using namespace hbmp_detail;

namespace {

// Converts pixels on three scales: whole mip chains in hbmp_convert, rectangles with their own row
// pitch in hbmp_copy and hbmp_fill, and plain runs of pixels in the byte helpers at the end.
// hbmp_convert hands block formats to the S3TC functions, asks pair_dst_size whether the other
// pairs are supported, and checks both buffer sizes before the first write. hbmp_fill turns a
// pixel type into channel masks and leaves the work to hbmp_copy, which moves each channel by its
// masks. No state is kept between calls.
bool is_block_format(hbmp_type_t type)
{
    return type == hbmp_dxt1 || type == hbmp_dxt3 || type == hbmp_dxt5;
}

// A palette has 256 entries of 3 or 4 bytes, so hbmp_convert gets the entry size back by dividing
// this by 256.
uint32_t palette_bytes(hbmp_type_t type)
{
    return type == hbmp_pal_rgb ? 768 : type == hbmp_pal_rgba ? 1024 : 0;
}

// Bytes per destination pixel of a supported pair, 0 for every other pair.
uint32_t pair_dst_size(hbmp_type_t dst, hbmp_type_t src)
{
    // The table is one-way: a BGR source can become RGB or RGBA, but no pair gives BGR. A palette
    // without alpha can not become RGBA.
    switch (src) {
    case hbmp_rgb: case hbmp_bgr:
        return dst == hbmp_rgb ? 3 : dst == hbmp_rgba ? 4 : 0;
    case hbmp_rgba:
        return dst == hbmp_rgba ? 4 : 0;
    case hbmp_pal_rgb:
        return dst == hbmp_rgb || dst == hbmp_pal_rgb ? hbmp_pixel_size(dst) : 0;
    case hbmp_pal_rgba:
        return dst == hbmp_rgb || dst == hbmp_rgba || dst == hbmp_pal_rgba ? hbmp_pixel_size(dst) : 0;
    case hbmp_hilo16: case hbmp_hilo16_signed: case hbmp_hilo8: case hbmp_hilo8_signed:
        return dst == src ? hbmp_pixel_size(src) : 0;
    default:
        return 0;
    }
}

// Each index replaced by the first `out_size` bytes of its palette entry.
void expand_palette(uint8_t* dst, uint8_t const* palette, uint32_t entry_size,
                    uint8_t const* indices, uint64_t n, uint32_t out_size)
{
    // out_size may be smaller than entry_size: an RGBA palette expanded to RGB steps 4 bytes per
    // entry and copies 3, dropping alpha. An 8-bit index can not leave a 256-entry palette.
    for (uint64_t i = 0; i < n; ++i, dst += out_size)
        std::memcpy(dst, palette + size_t(indices[i]) * entry_size, out_size);
}

}  // namespace

bool hbmp_convert(void* dst, size_t dst_size, void const* src, size_t src_size,
                  hbmp_type_t dst_type, hbmp_type_t src_type, uint32_t width, uint32_t height,
                  uint32_t dst_levels, uint32_t src_levels)
{
    // The destination is tested first, so a pair of two block formats also goes to the compressor.
    if (is_block_format(dst_type))
        return hbmp_compress_s3tc(dst, dst_size, src, src_size, dst_type, src_type, width,
                                  height, dst_levels, src_levels);
    if (is_block_format(src_type))
        return hbmp_decompress_s3tc(dst, dst_size, src, src_size, dst_type, src_type, width,
                                    height, dst_levels, src_levels);

    uint32_t const out_size = pair_dst_size(dst_type, src_type);
    // An unsupported pair fails without a message and before anything is written.
    if (out_size == 0) return false;
    uint32_t const in_size = hbmp_pixel_size(src_type);

    // Skipped source levels: the palette stays at the start of the source, the indices of
    // the levels kept follow those of the skipped ones.
    uint64_t skipped = 0;
    // Going from 9 levels at 256x256 to 7 skips 65536 + 16384 = 81920 pixels and starts at 64x64.
    // With fewer source levels than destination levels nothing is skipped, and the size check
    // below decides whether the source holds enough.
    if (src_levels > dst_levels) {
        skipped = pixel_count64(width, height, src_levels - dst_levels);
        for (uint32_t i = dst_levels; i < src_levels; ++i) {
            width = next_side(width);
            height = next_side(height);
        }
    }
    uint64_t const n = pixel_count64(width, height, dst_levels);
    uint32_t const src_palette = palette_bytes(src_type);
    uint32_t const dst_palette = palette_bytes(dst_type);
    // The skipped levels count as source bytes too, since the kept ones lie behind them. One 4x4
    // level from hbmp_pal_rgb to RGB needs 768 + 16 = 784 source and 48 destination bytes.
    uint64_t const src_need = src_palette + (skipped + n) * in_size;
    uint64_t const dst_need = dst_palette + n * out_size;
    if (src_need > src_size || dst_need > dst_size) {
        error("[hbmp] converting type %u to type %u needs %" PRIu64 " source and %" PRIu64
              " destination bytes; the buffers hold %zu and %zu.",
              unsigned(src_type), unsigned(dst_type), src_need, dst_need, src_size, dst_size);
        return false;
    }

    uint8_t* out = static_cast<uint8_t*>(dst);
    uint8_t const* base = static_cast<uint8_t const*>(src);
    uint8_t const* in = base + src_palette + skipped * in_size;

    switch (src_type) {
    case hbmp_rgb:
        if (dst_type == hbmp_rgb) {
            std::memcpy(out, in, n * 3);
        } else {
            // Three of every four destination bytes are written; the fourth keeps what the buffer
            // held.
            for (uint64_t i = 0; i < n; ++i, out += 4, in += 3) std::memcpy(out, in, 3);
        }
        return true;
    case hbmp_bgr:
        // One loop serves RGB and RGBA, as only the destination step differs; a fourth byte is not
        // touched.
        for (uint64_t i = 0; i < n; ++i, out += out_size, in += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return true;
    case hbmp_pal_rgb:
    case hbmp_pal_rgba:
        if (dst_type == src_type) {
            // The palette is copied from base, not from in, which already points past the skipped
            // levels.
            std::memcpy(out, base, src_palette);
            std::memcpy(out + src_palette, in, n);
        } else {
            expand_palette(out, base, src_palette / 256, in, n, out_size);
        }
        return true;
    // Only RGBA and the four hilo types arrive here, because pair_dst_size accepts them solely
    // with equal types.
    default:
        // the same format on both sides
        std::memcpy(out, in, n * in_size);
        return true;
    }
}

namespace {

// Byte 0 becomes the lowest bits whatever the host's byte order, so the masks always name the same
// bytes. Only the pixel's own bytes are read, which keeps the last 3-byte pixel of a buffer from
// being overrun.
uint32_t read_pixel(uint8_t const* p, uint32_t bytes)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    if (bytes >= 3) v |= uint32_t(p[2]) << 16;
    if (bytes == 4) v |= uint32_t(p[3]) << 24;
    return v;
}

void write_pixel(uint8_t* p, uint32_t bytes, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    if (bytes >= 3) p[2] = uint8_t(v >> 16);
    if (bytes == 4) p[3] = uint8_t(v >> 24);
}

// Position of the highest set bit, 15 for 0xF800, and -1 for an empty mask.
int top_bit(uint32_t mask)
{
    int b = -1;
    while (mask) { mask >>= 1; ++b; }
    return b;
}

// One channel moved from one mask to another, keeping its most significant bits.
struct channel_t {
    uint32_t src_mask, dst_mask;
    // Shifts that bring the source's top bit to bit 31 and from there to the destination's top
    // bit. From 0x00FF0000 to 0xF800 they are 8 and 16, so a full channel goes to 0xFF000000, then
    // 0xFF00, and is masked to 0xF800.
    int up, down;

    // An empty mask would give a shift by 32, which is undefined for a 32-bit value, so its shift
    // is set to 0.
    channel_t(uint32_t dst, uint32_t src)
        : src_mask(src), dst_mask(dst),
          up(src ? 31 - top_bit(src) : 0), down(dst ? 31 - top_bit(dst) : 0) {}

    uint32_t move(uint32_t pixel) const
    {
        // A channel absent on either side adds nothing. When a channel gets wider its new low bits
        // stay 0: a 5-bit 31 becomes 248 in 8 bits, not 255.
        if (src_mask == 0 || dst_mask == 0) return 0;
        return (((pixel & src_mask) << up) >> down) & dst_mask;
    }
};

}  // namespace

void hbmp_copy(void* dst, void const* src, uint32_t width, uint32_t height,
               uint32_t dst_pitch, uint32_t src_pitch,
               uint32_t dst_rmask, uint32_t dst_gmask, uint32_t dst_bmask, uint32_t dst_amask,
               uint32_t src_rmask, uint32_t src_gmask, uint32_t src_bmask, uint32_t src_amask,
               uint32_t dst_bytes, uint32_t src_bytes)
{
    // Two-byte sources can only grow to 3 or 4 bytes. Other sizes return silently with the
    // destination untouched.
    bool const supported = (src_bytes == 2 && (dst_bytes == 3 || dst_bytes == 4)) ||
                           ((src_bytes == 3 || src_bytes == 4) && dst_bytes >= 2 && dst_bytes <= 4);
    if (!supported) return;
    channel_t const r(dst_rmask, src_rmask), g(dst_gmask, src_gmask), b(dst_bmask, src_bmask),
        a(dst_amask, src_amask);
    // A 3-byte source has no alpha byte, so all alpha bits of a 2- or 4-byte destination are set.
    // Other sources supply alpha through src_amask.
    uint32_t const full_alpha = (src_bytes == 3 && dst_bytes != 3) ? dst_amask : 0;

    uint8_t* out_row = static_cast<uint8_t*>(dst);
    uint8_t const* in_row = static_cast<uint8_t const*>(src);
    // Pitches are in bytes and step from row start to row start, so padding after the pixels is
    // neither read nor written.
    for (uint32_t y = 0; y < height; ++y, out_row += dst_pitch, in_row += src_pitch) {
        uint8_t* out = out_row;
        uint8_t const* in = in_row;
        for (uint32_t x = 0; x < width; ++x, out += dst_bytes, in += src_bytes) {
            uint32_t const p = read_pixel(in, src_bytes);
            write_pixel(out, dst_bytes, r.move(p) | g.move(p) | b.move(p) | a.move(p) | full_alpha);
        }
    }
}

void hbmp_fill(void* dst, void const* src, hbmp_type_t type, uint32_t width, uint32_t height,
               uint32_t dst_pitch, uint32_t dst_rmask, uint32_t dst_gmask, uint32_t dst_bmask,
               uint32_t dst_amask, uint32_t dst_bits, uint32_t byte_count)
{
    // The masks follow read_pixel's order, where the first byte is the lowest: red is 0x000000FF
    // in RGB and 0x00FF0000 in BGR.
    uint32_t r, b, a = 0;
    switch (type) {
    case hbmp_rgb: case hbmp_rgba:
        r = 0x000000FF; b = 0x00FF0000;
        break;
    case hbmp_bgr: case hbmp_bgra:
        r = 0x00FF0000; b = 0x000000FF;
        break;
    // Blocks can not be moved by channel masks, so they are copied whole. This is the only case
    // that uses byte_count, and it ignores the pitch.
    case hbmp_dxt1: case hbmp_dxt3: case hbmp_dxt5:
        std::memcpy(dst, src, byte_count);
        return;
    default:
        return;
    }
    if (type == hbmp_rgba || type == hbmp_bgra) a = 0xFF000000;
    uint32_t const size = hbmp_pixel_size(type);
    // Source rows are taken as tightly packed, width * size bytes apart. For 3-byte types a is 0,
    // and hbmp_copy fills the destination's alpha itself.
    hbmp_copy(dst, src, width, height, dst_pitch, width * size, dst_rmask, dst_gmask, dst_bmask,
              dst_amask, r, 0x0000FF00, b, a, dst_bits / 8, size);
}

// The output grows faster than the input is read, so the buffers must not be the same: the first
// pixel's alpha would land on the second pixel's first byte.
void rgb_rgba(uint8_t* dst, uint8_t const* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dst += 4, src += 3) {
        dst[0] = src[0]; dst[1] = src[1]; dst[2] = src[2]; dst[3] = 255;
    }
}

// Writing never overtakes reading here, so dst may equal src.
void rgba_rgb(uint8_t* dst, uint8_t const* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dst += 3, src += 4) {
        dst[0] = src[0]; dst[1] = src[1]; dst[2] = src[2];
    }
}

void rgb_bgra(uint8_t* dst, uint8_t const* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dst += 4, src += 3) {
        dst[0] = src[2]; dst[1] = src[1]; dst[2] = src[0]; dst[3] = 255;
    }
}

// All four bytes are read before any is written, so dst may equal src; a second call restores the
// original order.
void rgba_bgra(uint8_t* dst, uint8_t const* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dst += 4, src += 4) {
        uint8_t const r = src[0], g = src[1], b = src[2], a = src[3];
        dst[0] = b; dst[1] = g; dst[2] = r; dst[3] = a;
    }
}

void rgb_bgr(uint8_t* dst, uint8_t const* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dst += 3, src += 3) {
        uint8_t const r = src[0], g = src[1], b = src[2];
        dst[0] = b; dst[1] = g; dst[2] = r;
    }
}

// Multiplies the four bytes of a and b separately, with 255 standing for one: 255 leaves the other
// byte as it is, and 128 with 128 gives 16384 / 255 = 64. A result never exceeds 255, so no byte
// spills into its neighbour.
uint32_t rgb_scale(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t const x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        result |= (x * y / 255) << shift;
    }
    return result;
}

}  // namespace morva
