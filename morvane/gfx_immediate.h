// immediate drawing: cache records, their vertex layouts and the protos built over them
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvshared/render/parameter_packet.h"

namespace morva {

class c_item_t;
class r_proto_t;
struct r_packet_layout_t;
struct r_index_layout_t;

// The model packet of 2D drawing (type name "ui_pp_model"), registered with the default
// unit system's bank when the graphics devices start.
class ui_pp_model_u : public pp_model_u {
    MV_UNIT_CLASS(ui_pp_model_u, pp_model_u)
};

// Header of a cache record: pointer-sized words, the arrays follow it unless the data are
// used in place.
enum : unsigned {
    GFX_RECORD_POSITIONS = 0,
    GFX_RECORD_COLORS = 1,
    GFX_RECORD_TEXCOORDS = 2,
    GFX_RECORD_NORMALS = 4,
    GFX_RECORD_INDICES = 5,
    GFX_RECORD_VERTEX_COUNT = 10,
    GFX_RECORD_INDEX_COUNT = 11,
    GFX_RECORD_EXTRAS = 12,
    GFX_RECORD_EXTRA_COUNT = 13,
    GFX_RECORD_WORDS = 14,
};
constexpr size_t GFX_RECORD_HEADER = GFX_RECORD_WORDS * sizeof(uintptr_t);

// Layout indices: 1 with texture coordinates, plus twice (3 with normals + 1 with a
// colour a vertex or 2 with one colour for all).
constexpr unsigned GFX_LAYOUTS = 12;
const r_packet_layout_t* gfx_vertex_layout(unsigned index);
const r_index_layout_t* gfx_index_layout();
// The layout index of a descriptor's flags.
unsigned gfx_layout_index(uint32_t flags);

// Bytes from the cache with the fill first rounded up to a pointer's alignment, for
// records the host writes itself; null (and the overflow marked) when they do not fit.
void* gfx_cache_alloc_aligned(size_t bytes);

// A proto over a record: a vertex packet of the layout, an index packet when the record
// has indices, the material and the 2D parameter packets. Null when the pools are empty.
r_proto_t* gfx_record_proto(uintptr_t* record, const r_packet_layout_t* layout, bool indexed, c_item_t* material,
                            uint32_t primitive, uint32_t proto_flags);

}  // namespace morva
