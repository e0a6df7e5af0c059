// immediate drawing: textured rectangles of a material, and the parameter packets of 2D drawing
#include <cstring>

#include "host_api/c_item.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/gfx_immediate.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/shapes.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/resource/resource_unit.h"

using namespace morva;

namespace {

// Layout with positions, a colour a vertex and texture coordinates.
constexpr unsigned BITMAP_LAYOUT = 3;
constexpr uint32_t BITMAP_VERTICES = 4;

// The parameter packets 2D drawing hands every proto. The camera and model packet units
// join it once the render front end's parameter packet classes are in place; until then
// the array stays empty.
array_dyn_t<parameter_packet_u*> ui_packets;

}  // namespace

namespace morva {

void gfx_ui_packets_register() {}

void gfx_ui_packets_release() { ui_packets.clear(); }

}  // namespace morva

array_t<parameter_packet_u*>* ui_get_parameter_packet_array() { return &ui_packets; }

r_proto_t* _gfx_sprite() { return nullptr; }

r_proto_t* gfx_sub_bitmap(c_item_t* item, rect_t const* rect, rect_t const* uv, uint32_t colour)
{
    if (!item || !rect || !uv)
        return nullptr;
    // The material's memory copy, made when missing.
    if (!item->has(CI_MEM_VALID)) {
        if (!item->unit || !item->unit->load_memory() || !item->has(CI_MEM_VALID))
            return nullptr;
    } else if (item->has(CI_IN_MEM_LRU)) {
        item->lru_touch();
    }
    if (!item->add_ref())
        return nullptr;
    const bool shared_fix = item->shared_fixed != nullptr;
    if (shared_fix)
        item->fix();

    r_proto_t* proto = nullptr;
    if (item->data) {
        const size_t bytes = GFX_RECORD_HEADER + BITMAP_VERTICES * (12 + 4 + 8);
        uintptr_t* record = static_cast<uintptr_t*>(gfx_cache_alloc_aligned(bytes));
        if (record) {
            memset(record, 0, GFX_RECORD_HEADER);
            float* positions = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(record) + GFX_RECORD_HEADER);
            uint32_t* colours = reinterpret_cast<uint32_t*>(positions + 3 * BITMAP_VERTICES);
            float* texcoords = reinterpret_cast<float*>(colours + BITMAP_VERTICES);
            const float corners[BITMAP_VERTICES][4] = {
                {rect->left, rect->bottom, uv->left, uv->bottom},
                {rect->left, rect->top, uv->left, uv->top},
                {rect->right, rect->top, uv->right, uv->top},
                {rect->right, rect->bottom, uv->right, uv->bottom},
            };
            for (uint32_t i = 0; i < BITMAP_VERTICES; ++i) {
                positions[3 * i] = corners[i][0];
                positions[3 * i + 1] = corners[i][1];
                positions[3 * i + 2] = 0.0f;
                colours[i] = colour;
                texcoords[2 * i] = corners[i][2];
                texcoords[2 * i + 1] = corners[i][3];
            }
            record[GFX_RECORD_POSITIONS] = reinterpret_cast<uintptr_t>(positions);
            record[GFX_RECORD_COLORS] = reinterpret_cast<uintptr_t>(colours);
            record[GFX_RECORD_TEXCOORDS] = reinterpret_cast<uintptr_t>(texcoords);
            record[GFX_RECORD_VERTEX_COUNT] = BITMAP_VERTICES;
            proto = gfx_record_proto(record, gfx_vertex_layout(BITMAP_LAYOUT), false, item, R_PRIM_TRIANGLE_FAN, 0);
        }
    }

    // The reference of this call goes (the proto holds its own); an item nobody holds any
    // more becomes evictable instead of being destroyed.
    if (shared_fix)
        item->unfix();
    if (item->ref_count)
        --item->ref_count;
    if (item->ref_count == 0 && !item->has(CI_IN_MEM_LRU) && !item->has(CI_NO_MEM_LRU) && !item->is_locked())
        item->lru_insert();
    return proto;
}

r_proto_t* gfx_bitmap(c_item_t* item, rect_t const* rect, uint32_t colour)
{
    const rect_t whole = {0.0f, 1.0f, 0.0f, 1.0f};
    return gfx_sub_bitmap(item, rect, &whole, colour);
}
