// preview image: the small picture of a saved world, written as a texture object, its image and a material
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

// The preview's sides in pixels; its pixels are three bytes each (red, green, blue).
constexpr uint32_t PREVIEW_SIDE = 128;
constexpr uint32_t PREVIEW_BYTES = PREVIEW_SIDE * PREVIEW_SIDE * 3;

// Writes "preview.tobj" (a texture object naming "<folder>/preview.tga"), "preview.tga"
// (the pixels, top row first) and "preview.mat" (an interface material of the texture
// object) into the folder of the union file system. A file that cannot be written is
// reported and the others are still written; true when all three were. The pixels are
// swapped for the write and back, so they must be writable. Nothing is written when the
// folder or a folder it lies in is a link.
bool write_preview_files(const string& folder, void* pixels);

}  // namespace morva
