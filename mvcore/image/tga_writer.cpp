// images: uncompressed TGA images built in memory and written to files
#include "mvcore/image/tga.h"
#include "mvcore/mvutils/ufs/file.h"

#include <cstring>

namespace morva {

namespace {

// Both writers take only the two direct-colour types with sides up to 65535, because the header
// keeps each side in 16 bits, low byte first (320 becomes 0x40, 0x01). tga_compress builds header
// and pixels in memory, changing channel order as it copies and flipping the rows afterwards.
// tga_write sends the header and then the caller's own pixel buffer to a file, swapping channels
// in place around the write.
void put_u16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// An uncompressed true-colour header: image type 2, the sides, the depth, the descriptor.
void make_header(uint8_t* h, uint32_t width, uint32_t height, uint32_t depth, uint8_t descriptor)
{
    std::memset(h, 0, TGA_HEADER_SIZE);
    h[2] = 2;
    put_u16(h + 12, width);
    put_u16(h + 14, height);
    h[16] = uint8_t(depth);
    h[17] = descriptor;
}

// Exchanges the first and third byte of every pixel.
void swap_red_blue(uint8_t* p, uint64_t count, uint32_t size)
{
    for (uint64_t i = 0; i < count; ++i, p += size) {
        uint8_t const t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

}  // namespace

bool tga_compress(void* dst, void const* src, uint32_t width, uint32_t height, hbmp_type_t type)
{
    // The refusal comes before dst is touched. Otherwise dst must have room for the header plus
    // width · height · 3 or 4 bytes.
    if ((type != hbmp_rgb && type != hbmp_rgba) || width > 0xFFFF || height > 0xFFFF) return false;
    uint32_t const size = type == hbmp_rgb ? 3 : 4;
    uint8_t* out = static_cast<uint8_t*>(dst);
    make_header(out, width, height, size * 8, 0);
    uint8_t* pixels = out + TGA_HEADER_SIZE;
    uint8_t const* in = static_cast<uint8_t const*>(src);
    uint64_t const count = uint64_t(width) * height;
    // The source has four bytes per pixel for both types; for hbmp_rgb the fourth is skipped, so
    // the two pointers advance by different steps.
    for (uint64_t i = 0; i < count; ++i, in += 4, pixels += size) {
        pixels[0] = in[2];
        pixels[1] = in[1];
        pixels[2] = in[0];
        if (size == 4) pixels[3] = in[3];
    }
    // stored bottom row first
    hbmp_flip(type, width, height, out + TGA_HEADER_SIZE);
    return true;
}

bool tga_write(file_t& file, void* pixels, uint32_t width, uint32_t height, hbmp_type_t type)
{
    if ((type != hbmp_rgb && type != hbmp_rgba) || width > 0xFFFF || height > 0xFFFF) return false;
    uint32_t const size = type == hbmp_rgb ? 3 : 4;
    uint64_t const count = uint64_t(width) * height;
    // The byte count is passed on as 32 bits: 40000 × 40000 × 3 is 4.8 billion and would wrap.
    // Checking here also keeps a header from being written without its pixels.
    if (count * size > UINT32_MAX) return false;

    uint8_t header[TGA_HEADER_SIZE];
    // Descriptor bit 0x20 declares the top row first, so the rows need no flip here.
    make_header(header, width, height, size * 8, 0x20);
    if (!file.write(header, TGA_HEADER_SIZE)) return false;

    uint8_t* p = static_cast<uint8_t*>(pixels);
    swap_red_blue(p, count, size);
    bool const written = file.write(p, uint32_t(count * size));
    // The swap is its own inverse, so the caller gets the pixels back unchanged even after a
    // failed write. In between, the buffer must be writable and unused by others.
    swap_red_blue(p, count, size);
    return written;
}

}  // namespace morva
