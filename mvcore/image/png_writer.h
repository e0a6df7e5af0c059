// images: PNG files written without compression (stored deflate blocks)
#pragma once
#include "mvcore/image/hbmp.h"

namespace morva {

class file_t;

// Longest row, filter byte excluded, that fits one stored block of the writer.
constexpr uint32_t PNG_ROW_BYTES_MAX = 16379;

// Writes the first level of an RGB (type 1), RGBA (type 2) or 8-bit alpha (type 5, saved
// as greyscale) image as a PNG at the file's position. False when a write fails or the
// type is another one (then only the signature is written). An image with a width of 0
// or whose row is longer than PNG_ROW_BYTES_MAX is refused with a message before anything
// is written. A failure leaves a partial file behind.
bool png_simple_save(file_t* file, hbmp_t const* image);

}  // namespace morva
