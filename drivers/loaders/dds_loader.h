// DDS textures: S3TC-compressed images kept compressed with all their mip levels
#pragma once
#include "drivers/loaders/loader_texture.h"

namespace morva {

// Bytes of a DDS header, magic included.
constexpr uint32_t DDS_HEADER_SIZE = 128;

class dds_u : public loader_texture_u {
    MV_UNIT_CLASS(dds_u, loader_texture_u)
public:
    // DXT1, DXT3 and DXT5 files load as they are stored; anything else, or data that
    // do not hold the levels the header claims, gives the placeholder.
    bool load_memory() override;
};

}  // namespace morva
