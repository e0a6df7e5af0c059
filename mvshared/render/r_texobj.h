// texture objects: a record naming one image (six for a cube map) with the sampling settings the driver applies
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

constexpr uint32_t TOBJ_VERSION = 0x70B10A01;
constexpr unsigned TOBJ_HEADER_SIZE = 40;
constexpr unsigned TOBJ_MAX_MAPS = 6;

// Map types.
enum : uint8_t {
    TOBJ_MAP_1D = 1,
    TOBJ_MAP_2D = 2,
    TOBJ_MAP_RECT = 3,
    TOBJ_MAP_3D = 4,
    TOBJ_MAP_CUBE = 5,
};

// The 40-byte header of a .tobj file, field by field (little-endian in files).
struct texobj_header_t {
    uint32_t version;
    float border[4];         // red, green, blue, alpha
    uint32_t driver_word;    // passed to the render driver unchanged
    uint8_t map_type;        // TOBJ_MAP_*
    uint8_t precision;       // 0 the device's choice, 1 low (16-bit formats), 2 high (32-bit formats)
    uint8_t min_filter;      // 0 nearest, 1 linear, 3 the device's default
    uint8_t mag_filter;
    uint8_t mipmaps;         // 0 nearest level, 1 blend between levels, 2 none, 3 the device's default
    uint8_t driver_byte29;
    uint8_t wrap[3];         // 0 repeat, 1 clamp, 2 clamp to edge, 3 to border, 4 mirrored, 5 and 6 mirror once
    uint8_t driver_byte33;
    uint8_t one_bit_alpha;
    uint8_t no_anisotropy;
    uint8_t use_border;
    uint8_t driver_bytes[3];
};
static_assert(sizeof(texobj_header_t) == TOBJ_HEADER_SIZE);

// The item data of a texture object: the file's header, the size once computed, the
// counted map items and the driver's two values.
struct texobj_t {
    texobj_header_t header;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    c_item_t* maps[TOBJ_MAX_MAPS];  // entry 0 for map types 1 to 4, all six for cube maps
    int32_t driver_values[2];

    // Driver values -1, size and maps zero; the header is left to the caller.
    texobj_t();

    // The size of the first map's image, computed once: type 1 (w, 1, 1), types 2 and 5
    // (w, h, 1), type 4 (w, h, d); type 3 stays 0. Height and depth are written when
    // their pointers are given. False when the first map has no image data.
    bool get_size(unsigned* width, unsigned* height, unsigned* depth);
};

// The number of map items a map type holds: 1 for types 1 to 4, 6 for cube maps, 0 else.
unsigned texobj_map_count(uint8_t map_type);

// The resource unit of .tobj items. Binding marks the item as a texture for the driver
// (hardware kind 5).
class r_texobj_u : public resource_unit_u {
    MV_UNIT_CLASS(r_texobj_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    // Reads the item's file, or "/system/notfound/notfound.tobj" in its place, and obtains
    // its maps. False when neither can be read.
    bool load_memory() override;
    // Releases the maps, then the memory.
    void unload_memory() override;
    // Uploading and freeing go through the host to the current render context.
    void hw_load() override;
    void hw_unload() override;
    // Reads the file again and refreshes its maps; 0, the first failing map's result, or
    // 6 when the file cannot be read.
    int32_t refresh_item() override;
};

// Extension of .tobj files and the path of the texture that stands in for a missing one.
extern const char* const TOBJ_NOTFOUND_PATH;

// A texture-object item holding a copy of record (its maps counted again): by name
// (found or created) or anonymous for an empty name. Empty when no data could be had.
c_item_ptr_t r_texobj_create(const string& name, const texobj_t& record);
// A cube map of size × size × size without maps, linear, without mip-maps, clamped to
// the edge, high precision: a render target.
c_item_ptr_t r_texobj_create_simple_cubemap(const string& name, unsigned size);
// Loads the texture object when needed and makes its maps resident.
void r_texobj_precache(c_item_t* item);

}  // namespace morva
