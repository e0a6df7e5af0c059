// texgen: PNG, TGA and DDS files of generated pixels, and the S3TC compressor behind DDS
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "tools/texgen/tex_image.h"

namespace morva::texgen {

using datagen::put_u16;
using datagen::put_u32;

namespace {

// DDS header fields and flags (the magic and a 124-byte header).
constexpr uint32_t DDS_MAGIC = 0x20534444;  // "DDS "
constexpr uint32_t DDS_HEADER_BYTES = 124;
constexpr uint32_t DDS_PIXEL_FORMAT_BYTES = 32;
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;

// libpng hands over the file in pieces of varying length; each is appended to the bytes_t that
// png_encode registered as the io pointer.
void png_append(png_structp png, png_bytep data, png_size_t length)
{
    bytes_t* out = static_cast<bytes_t*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush in memory, but a null flush function would make libpng fall back on its stdio
// one, which takes the io pointer for a FILE.
void png_no_flush(png_structp) {}

// Sides round up to whole blocks, so an 8 x 2 DXT5 level is 2 * 1 * 16 = 32 bytes. This must agree
// with what compress_dxt appends: 8 bytes of colour, and 8 of alpha before them except in DXT1.
uint32_t level_bytes(uint32_t width, uint32_t height, dxt_t dxt)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * (dxt == dxt_t::dxt1 ? 8 : 16);
}

struct rgb_t {
    int r, g, b;
};

// Adding 127 before the division rounds to the nearest step: 128 gives (128 * 31 + 127) / 255 = 16
// in five bits, and 255 gives 31.
uint16_t to_565(const uint8_t* p)
{
    const uint32_t r = (p[0] * 31u + 127) / 255, g = (p[1] * 63u + 127) / 255, b = (p[2] * 31u + 127) / 255;
    return uint16_t(r << 11 | g << 5 | b);
}

// The top bits are repeated in the freed low bits, so that the full range comes back: 31 becomes
// 255, 16 becomes 132 and 0 stays 0.
rgb_t from_565(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// Squared, as it is only compared with other distances; at most 3 * 255 * 255, well within an int.
// Alpha plays no part.
int distance(const rgb_t& a, const uint8_t* p)
{
    const int dr = a.r - p[0], dg = a.g - p[1], db = a.b - p[2];
    return dr * dr + dg * dg + db * db;
}

// The colour half of a block: the two pixels furthest apart as end points, four-colour
// mode (first end point greater), each pixel the nearest of the four.
void colour_block(bytes_t& out, const uint8_t block[16][4])
{
    // Starting below zero makes the first pair count even when all sixteen pixels are equal.
    int best = -1, a = 0, b = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) {
            const rgb_t pi = {block[i][0], block[i][1], block[i][2]};
            const int d = distance(pi, block[j]);
            if (d > best) {
                best = d;
                a = i;
                b = j;
            }
        }
    uint16_t c0 = to_565(block[a]), c1 = to_565(block[b]);
    // The order of the end points selects the mode in DXT1: with c0 not greater than c1 a decoder
    // would take index 3 for black instead of a fourth colour.
    if (c0 < c1) {
        const uint16_t t = c0;
        c0 = c1;
        c1 = t;
    }
    put_u16(out, c0);
    put_u16(out, c1);
    uint32_t indices = 0;
    // Different colours can round to the same 5:6:5 value. All indices then stay 0, which means c0
    // in either mode.
    if (c0 != c1) {
        const rgb_t e0 = from_565(c0), e1 = from_565(c1);
        // The order is the one decoders give the indices: both end points, then the colour nearer
        // e0, then the one nearer e1. Reds of 255 and 0 give 255, 0, 170, 85. Starting from the
        // expanded end points measures each pixel against what will be decoded.
        const rgb_t palette[4] = {e0, e1, {(2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3},
                                  {(e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3}};
        for (int i = 0; i < 16; ++i) {
            uint32_t nearest = 0;
            for (uint32_t k = 1; k < 4; ++k)
                if (distance(palette[k], block[i]) < distance(palette[nearest], block[i]))
                    nearest = k;
            // Two bits a pixel, the first pixel lowest; a tie keeps the lower index.
            indices |= nearest << (2 * i);
        }
    }
    put_u32(out, indices);
}

void dxt3_alpha(bytes_t& out, const uint8_t block[16][4])
{
    // Two pixels to a byte, the first in the low half: alphas 255 and 0 give 0x0F. The block takes
    // 8 bytes.
    for (int i = 0; i < 16; i += 2) {
        const uint32_t low = (block[i][3] * 15u + 127) / 255, high = (block[i + 1][3] * 15u + 127) / 255;
        out.push_back(uint8_t(low | high << 4));
    }
}

// Eight-value mode between the greatest and least alpha of the block.
void dxt5_alpha(bytes_t& out, const uint8_t block[16][4])
{
    // The starting values are the wrong way round on purpose, so that the first pixel replaces
    // both.
    uint32_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = block[i][3] > a0 ? block[i][3] : a0;
        a1 = block[i][3] < a1 ? block[i][3] : a1;
    }
    out.push_back(uint8_t(a0));
    out.push_back(uint8_t(a1));
    uint64_t bits = 0;
    // A greatest value stored first selects the eight-value mode. When both are equal, index 0
    // already gives the exact alpha for the whole block.
    if (a0 != a1) {
        uint32_t values[8] = {a0, a1};
        // Index 2 lies nearest a0 and index 7 nearest a1: for 255 and 0 they are 1530 / 7 = 218
        // and 255 / 7 = 36.
        for (uint32_t k = 6, i = 2; k >= 1; --k, ++i)
            values[i] = (k * a0 + (7 - k) * a1) / 7;
        for (int i = 0; i < 16; ++i) {
            uint32_t nearest = 0;
            for (uint32_t k = 1; k < 8; ++k) {
                const int dk = int(values[k]) - block[i][3], dn = int(values[nearest]) - block[i][3];
                if (dk * dk < dn * dn)
                    nearest = k;
            }
            bits |= uint64_t(nearest) << (3 * i);
        }
    }
    // Sixteen 3-bit indices make 48 bits, written lowest byte first; with the two end points the
    // half block is 8 bytes.
    for (int i = 0; i < 6; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

}  // namespace

namespace {

// libpng reports its errors by a long jump back here; out is only reached through the
// writer's pointer, so nothing of this frame changes between the jump's ends.
bool png_encode(bytes_t* out, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Either creation may have failed; the destroy call accepts a pointer that holds null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must stand before the calls below, since any of them may jump here on an error. Bytes
    // already appended to out stay there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, png_append, png_no_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// An empty result means that encoding failed; the part of a file written before the error is
// dropped.
bytes_t png_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    bytes_t out;
    if (!png_encode(&out, pixels, width, height))
        out.clear();
    return out;
}

bytes_t tga_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    bytes_t out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // true colour, no colour map
    put_u16(out, width);
    put_u16(out, height);
    out.push_back(32);
    out.push_back(0x28);  // top row first, eight alpha bits
    out.reserve(out.size() + pixels.size());
    // Targa stores blue, green, red, alpha, so red and blue change places.
    for (size_t i = 0; i < pixels.size(); i += 4)
        out.insert(out.end(), {pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3]});
    return out;
}

void compress_dxt(bytes_t& out, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, dxt_t dxt)
{
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            // A block reaching past a side of 1 or 2 repeats the last row or column.
            uint8_t block[16][4];
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx + i % 4 < width ? bx + i % 4 : width - 1;
                const uint32_t y = by + i / 4 < height ? by + i / 4 : height - 1;
                memcpy(block[i], &pixels[(size_t(y) * width + x) * 4], 4);
            }
            // The alpha half comes before the colour half in DXT3 and DXT5 blocks.
            if (dxt == dxt_t::dxt3)
                dxt3_alpha(out, block);
            else if (dxt == dxt_t::dxt5)
                dxt5_alpha(out, block);
            colour_block(out, block);
        }
    }
}

bytes_t dds_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, dxt_t dxt, bool mips)
{
    // Counts until both sides are 1, a side of 1 staying there: 8 x 2, 4 x 1, 2 x 1, 1 x 1 makes 4
    // levels.
    uint32_t levels = 1;
    if (mips)
        for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
            ++levels;
    bytes_t out;
    put_u32(out, DDS_MAGIC);
    put_u32(out, DDS_HEADER_BYTES);
    put_u32(out, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE |
                     (mips ? DDSD_MIPMAPCOUNT : 0));
    put_u32(out, height);
    put_u32(out, width);
    // The size of the first level alone, even when a chain follows.
    put_u32(out, level_bytes(width, height, dxt));
    put_u32(out, 0);  // depth
    put_u32(out, levels);
    out.resize(out.size() + 11 * 4, 0);  // reserved
    put_u32(out, DDS_PIXEL_FORMAT_BYTES);
    put_u32(out, DDPF_FOURCC);
    const char* fourcc = dxt == dxt_t::dxt1 ? "DXT1" : dxt == dxt_t::dxt3 ? "DXT3" : "DXT5";
    out.insert(out.end(), fourcc, fourcc + 4);
    out.resize(out.size() + 5 * 4, 0);  // bit count and masks
    put_u32(out, DDSCAPS_TEXTURE | (mips ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0));
    out.resize(out.size() + 4 * 4, 0);  // further caps, reserved
    std::vector<uint8_t> level = pixels;
    // w and h must be halved just as next_level does it, and only after the call, which takes the
    // sides of the level it reads.
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i) {
        compress_dxt(out, level, w, h, dxt);
        if (i + 1 < levels) {
            level = next_level(level, w, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    return out;
}

}  // namespace morva::texgen
