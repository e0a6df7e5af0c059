// images: the hbmp_t descriptor, its pixel formats and the pixel operations over caller buffers
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

// Pixel formats. The numbers are stored and exchanged between modules; never renumber.
enum hbmp_type_t : uint32_t {
    hbmp_none = 0,
    hbmp_rgb = 1,            // bytes R, G, B
    hbmp_rgba = 2,           // bytes R, G, B, A
    hbmp_bgr = 3,            // bytes B, G, R
    hbmp_bgra = 4,           // bytes B, G, R, A
    hbmp_alpha = 5,          // one byte of alpha (or grey)
    hbmp_lum_alpha = 6,      // luminance byte, alpha byte
    hbmp_no_layout = 7,      // a format with no pixel layout of its own (nothing converts it)
    hbmp_pal_rgb = 8,        // 768-byte RGB palette, then one index byte per pixel
    hbmp_pal_rgba = 9,       // 1024-byte RGBA palette, then one index byte per pixel
    hbmp_two_byte = 10,      // an opaque two-byte format, copied only as a whole
    hbmp_hilo16 = 11,        // two unsigned 16-bit components
    hbmp_hilo16_signed = 12, // two signed 16-bit components
    hbmp_hilo8 = 13,         // two unsigned 8-bit components
    hbmp_hilo8_signed = 14,  // two signed 8-bit components
    hbmp_dxt1 = 15,          // S3TC, 8 bytes per 4x4 block
    hbmp_dxt3 = 16,          // S3TC, 16 bytes per 4x4 block
    hbmp_dxt5 = 17,          // S3TC, 16 bytes per 4x4 block
};

// An image: its size, its format and its levels, largest first. Each level's rows run
// top to bottom and are packed without padding; a level is half the one before on each
// side (integer division), but never below 1.
struct hbmp_t {
    uint16_t width;
    uint16_t height;
    uint16_t depth;      // carried along unchanged for the render driver
    uint16_t mip_count;
    hbmp_type_t type;
    void* data;
};

// Bytes per pixel of a format; 0 for the block formats and unknown values.
uint32_t hbmp_pixel_size(hbmp_type_t type);
// Pixels in `levels` levels starting at width x height.
uint32_t hbmp_pixel_count(uint32_t width, uint32_t height, uint32_t levels);
// Bytes of `levels` levels of a format, the palette of types 8 and 9 included;
// 0 for the block formats.
uint32_t hbmp_mem_size(uint32_t width, uint32_t height, uint32_t levels, hbmp_type_t type);
// Levels down to 1x1 of the smallest power of two not below `size` (256 gives 9,
// 300 gives 10); a size of 0 or 1 gives 1.
uint32_t hbmp_mip_count(uint32_t size);
// The larger of the level counts of the two sides.
uint32_t hbmp_mip_count(uint32_t width, uint32_t height);

// Swaps the rows top for bottom in place; only types 1 to 4, any other is left alone.
void hbmp_flip(hbmp_type_t type, uint32_t width, uint32_t height, void* data);
// When `in` already has power-of-two sides (equal ones with `square`), returns false and
// leaves `out` alone. Otherwise gives `out` the next power-of-two sides (with `square`
// both the one of the larger side), one level and the same type, and returns true; the
// caller then resamples into it. Sides above 32768 give 32768, the largest power of two
// the 16-bit fields hold.
bool hbmp_build_compatible(hbmp_t* out, hbmp_t* in, bool square);
// Builds the mip chain of a type 1 to 4 image in place behind its first level; the buffer
// must hold every level. Each pixel is the truncated mean of its 2x2 parent pixels.
void hbmp_build_mips(void* data, hbmp_type_t type, uint32_t width, uint32_t height);

// Converts `dst_levels` levels from `src` to `dst`. When the source has more levels the
// first ones are skipped. Supported: RGB to RGB or RGBA, RGBA to RGBA, BGR to RGB or RGBA,
// palettes to RGB or RGBA or to themselves, types 11 to 14 to themselves; to or from the
// block formats the call goes to the S3TC functions. Converting into RGBA writes no alpha
// bytes unless the source has alpha. The sizes are those of the two buffers in bytes:
// a conversion that would read or write past them writes nothing, reports and returns
// false. An unsupported pair returns false silently.
bool hbmp_convert(void* dst, size_t dst_size, void const* src, size_t src_size,
                  hbmp_type_t dst_type, hbmp_type_t src_type, uint32_t width, uint32_t height,
                  uint32_t dst_levels, uint32_t src_levels);

// Converts width x height pixels between bit-masked layouts of 2, 3 or 4 bytes per pixel
// (3 bytes: a little-endian 16-bit word and the byte above it). Each channel keeps its
// most significant bits. A 3-byte source gives a 2- or 4-byte destination full alpha.
// Supported: 2 to 3 or 4 bytes; 3 or 4 to 2, 3 or 4 bytes; any other pair does nothing.
void hbmp_copy(void* dst, void const* src, uint32_t width, uint32_t height,
               uint32_t dst_pitch, uint32_t src_pitch,
               uint32_t dst_rmask, uint32_t dst_gmask, uint32_t dst_bmask, uint32_t dst_amask,
               uint32_t src_rmask, uint32_t src_gmask, uint32_t src_bmask, uint32_t src_amask,
               uint32_t dst_bytes, uint32_t src_bytes);
// Writes a type 1 to 4 image into a bit-masked layout of dst_bits per pixel; block
// formats are copied unchanged (byte_count bytes); other types do nothing.
void hbmp_fill(void* dst, void const* src, hbmp_type_t type, uint32_t width, uint32_t height,
               uint32_t dst_pitch, uint32_t dst_rmask, uint32_t dst_gmask, uint32_t dst_bmask,
               uint32_t dst_amask, uint32_t dst_bits, uint32_t byte_count);
// Nearest-neighbour scaling of the first level of `src` into the first level of `dst`
// (16.16 fixed-point steps). Types 1 to 4 only; nothing is done when the two types have
// different pixel sizes or a side is 0.
void hbmp_resample(hbmp_t* dst, hbmp_t const* src);

// Decodes S3TC (DXT1, DXT3, DXT5) levels into RGBA. The source size is checked before
// anything is decoded: data that end early fail with a message. The level counts must be
// equal and the sides powers of two; otherwise every destination level is filled with
// opaque magenta, the reason is reported and the result is false. The destination must
// hold dst_levels RGBA levels, else nothing is written.
bool hbmp_decompress_s3tc(void* dst, size_t dst_size, void const* src, size_t src_size,
                          hbmp_type_t dst_type, hbmp_type_t src_type, uint32_t width,
                          uint32_t height, uint32_t dst_levels, uint32_t src_levels);
// Not available: reports so and writes nothing; false.
bool hbmp_compress_s3tc(void* dst, size_t dst_size, void const* src, size_t src_size,
                        hbmp_type_t dst_type, hbmp_type_t src_type, uint32_t width,
                        uint32_t height, uint32_t dst_levels, uint32_t src_levels);

// Per-pixel helpers over `count` pixels. rgba_bgra and rgb_bgr may work in place
// (dst == src); the others need separate buffers.
void rgb_rgba(uint8_t* dst, uint8_t const* src, uint32_t count);   // alpha 255
void rgba_rgb(uint8_t* dst, uint8_t const* src, uint32_t count);   // alpha dropped
void rgb_bgra(uint8_t* dst, uint8_t const* src, uint32_t count);   // alpha 255
void rgba_bgra(uint8_t* dst, uint8_t const* src, uint32_t count);  // R and B swapped
void rgb_bgr(uint8_t* dst, uint8_t const* src, uint32_t count);
// Multiplies two colours of four bytes channel by channel: floor(a_i x b_i / 255).
uint32_t rgb_scale(uint32_t a, uint32_t b);

}  // namespace morva
