// texture loaders: the base unit of every image resource, its item memory and the placeholder image
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/image/hbmp.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

class vprocess_t;

// The largest side an image header holds.
constexpr uint32_t TEXTURE_SIDE_MAX = 65535;
// Files are read whole only below this size.
constexpr uint64_t TEXTURE_FILE_MAX = uint64_t(1) << 32;

// A loaded image lives in its item's memory as an hbmp_t followed by the pixel data,
// whose address the header carries. Every failed load leaves the 1 x 1 opaque magenta
// placeholder there instead, and still counts as loaded.
class loader_texture_u : public resource_unit_u {
    MV_UNIT_CLASS(loader_texture_u, resource_unit_u)
public:
    // Binds, holds the loaders' guard process and marks the item a texture (kind 1).
    void bind_item(c_item_t* item) override;
    // Releases the hold, then unbinds.
    void unbind_item(c_item_t* item) override;
    // The pixel data follow the header, so a move of the item's memory moves them too:
    // the header's data pointer is set to the new place.
    void post_move(void* old_data, void* new_data) override;
    void hw_load() override {}
    void hw_unload() override {}
};

// The guard process that bound images hold; null while the loaders are not registered.
void loaders_set_guard(vprocess_t* guard);
vprocess_t* loaders_guard();

// Gives the item a fresh image of pixel_bytes data bytes behind its header, held locked
// by the caller while it is written, with the header filled (depth 1) and its data
// pointer set; null when the item's allocator has no room.
hbmp_t* texture_alloc(c_item_t* item, size_t pixel_bytes, uint32_t width, uint32_t height,
                      uint32_t mip_count, hbmp_type_t type);
// Replaces the item's memory with the placeholder image; false only when even that
// cannot be allocated.
bool texture_placeholder(c_item_t* item);

// Little-endian fields of file headers.
inline uint32_t texture_le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t texture_le32(const uint8_t* p) { return texture_le16(p) | texture_le16(p + 2) << 16; }

}  // namespace morva
