// immediate vertex data: the descriptor a module fills for the host's gfx_cache_data
#pragma once
#include <cstdint>

namespace morva {

class c_item_t;

// Which arrays a descriptor brings.
enum : uint32_t {
    GFX_CACHE_POSITIONS = 0x1,    // three floats a vertex
    GFX_CACHE_NORMALS = 0x2,      // three floats a vertex
    GFX_CACHE_COLORS = 0x4,       // one 32-bit colour a vertex
    GFX_CACHE_TEXCOORDS = 0x8,    // two floats a vertex
    GFX_CACHE_INDICES = 0x20,     // 16-bit indices
    GFX_CACHE_ONE_COLOR = 0x80,   // one colour for every vertex
    GFX_CACHE_IN_PLACE = 0x100,   // the arrays are used where they are; they must live
                                  // until the frame is rendered
    GFX_CACHE_EXTRAS = 0x200,     // extra records of 16 bytes
};

// Bytes of one extra record.
constexpr uint32_t GFX_CACHE_EXTRA_SIZE = 16;

struct gfx_cache_data_t {
    uint32_t flags;
    uint32_t proto_flags;  // copied into the proto's flags
    uint32_t primitive;    // copied into the proto as its primitive kind
    c_item_t* material;
    int32_t vertex_count;
    int32_t index_count;
    const float* positions;
    const uint32_t* colors;
    const float* texcoords;
    const float* normals;
    const uint16_t* indices;
    const void* extras;
    int32_t extra_count;
};

}  // namespace morva
