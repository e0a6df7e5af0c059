// images: Truevision TGA headers, pixel decoding and uncompressed TGA writing
#pragma once
#include "mvcore/image/hbmp.h"

#include <cstddef>
#include <cstdint>

namespace morva {

class file_t;

// Bytes of the fixed header in front of every TGA image.
constexpr size_t TGA_HEADER_SIZE = 18;

// The functions that read TGA data take the size of the data: a header shorter than
// TGA_HEADER_SIZE gives type none and sides 0.

// Pixel format of the decoded data: depth 8 without a colour map gives alpha (grey),
// 24-bit entries or depth 24 give BGR, 32-bit entries or depth 32 give BGRA, else none.
hbmp_type_t tga_type(void const* tga, size_t size);
uint32_t tga_x_size(void const* tga, size_t size);
uint32_t tga_y_size(void const* tga, size_t size);

// Decodes the pixels of a colour-mapped, true-colour or greyscale image, plain or
// run-length encoded, into dst in the file's byte and row order (the origin bit is not
// looked at). Runs may cross rows; a last run reaching past the image is cut at its end.
// Data that end early, an index outside the colour map or a destination smaller than the
// image are reported with their byte position and give false.
bool tga_decompress(void* dst, size_t dst_size, void const* tga, size_t tga_size);

// Builds an uncompressed TGA (bottom row first, descriptor 0) from RGBA pixels of 4 bytes
// each: type 1 keeps B, G, R, type 2 B, G, R, A. dst holds 18 + width x height x 3 (or 4)
// bytes. False for other types or sides above 65535.
bool tga_compress(void* dst, void const* src, uint32_t width, uint32_t height, hbmp_type_t type);

// Writes an uncompressed, top-row-first TGA file (descriptor 0x20) from RGB (type 1) or
// RGBA (type 2) pixels. The caller's buffer is swapped to BGR(A) for the write and back,
// so it must be writable and is unchanged afterwards. False for other types, sides above
// 65535 or a failed write.
bool tga_write(file_t& file, void* pixels, uint32_t width, uint32_t height, hbmp_type_t type);

}  // namespace morva
