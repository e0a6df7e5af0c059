// platform dialog pictures: bilinear scaling and PNG files read into a dialog image
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dialog/dialog_model.h"

namespace plat {

// The picture scaled bilinearly to the size; empty when either is empty.
dialog_image_t dialog_image_scale(const dialog_image_t& image, int width, int height);

// Reads a PNG file into RGB; false (image untouched) when it cannot be read.
bool dialog_image_load_png(const char* path, dialog_image_t* image);
// The same for a PNG file held in memory.
bool dialog_image_read_png(const uint8_t* data, size_t size, dialog_image_t* image);

}  // namespace plat
