// Targa textures: decoded by the core library's TGA reader, flipped to top-row-first
#pragma once
#include "drivers/loaders/loader_texture.h"

namespace morva {

class targa_u : public loader_texture_u {
    MV_UNIT_CLASS(targa_u, loader_texture_u)
public:
    // Decodes the file into the pixel type its header gives; sides must be non-zero
    // powers of two. Any failure gives the placeholder.
    bool load_memory() override;
    // After the file changed: nothing to do while the image is not in memory; an
    // unreferenced image is loaded again; a referenced one is decoded in place when the
    // new image needs exactly the memory it has. Otherwise REFRESH_CHANGED_TOO_MUCH, and
    // the memory manager reloads it.
    int32_t refresh_item() override;
};

}  // namespace morva
