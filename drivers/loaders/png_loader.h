// PNG textures: decoded through libpng into 8-bit grey, grey-alpha, RGB or RGBA images
#pragma once
#include "drivers/loaders/loader_texture.h"

namespace morva {

class png_u : public loader_texture_u {
    MV_UNIT_CLASS(png_u, loader_texture_u)
public:
    // Decodes the file: palettes become RGB, or RGBA when the file carries transparency;
    // every channel is reduced to 8 bits. Any failure gives the placeholder.
    bool load_memory() override;
};

}  // namespace morva
