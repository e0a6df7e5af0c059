// segment geometry: an item's bounds from its segment, the solid pieces for the triangle heap and the editor's outline
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/render/debug_lines.h"
#include "game/segments/segment.h"
#include "game/segments/segment_material.h"
#include "mvcore/messages.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Bounds with vertices are widened by this much; empty ones become a box of twice
// SEGMENT_EMPTY_BOUNDS_MARGIN around the first node.
constexpr float BOUNDS_MARGIN = 0.5f;
// Effects flagged so draw see-through surfaces that vehicles do not stand on.
constexpr uint32_t EFFECT_NOT_SOLID = 0x10;
// The road flags the segment reads.
constexpr uint32_t ROAD_CRACKS = 0x4000;
constexpr uint32_t ROAD_HALF_STEP = 0x1000000;
constexpr uint32_t ROAD_NO_BOUNDARY = 0x8000000;
// Road pieces: the first of the terrain and extra pieces, and the two runs in between
// that count as solid unless their effect says otherwise.
constexpr uint32_t ROAD_SURFACE_LAST = 3;
constexpr uint32_t ROAD_SIDES_FIRST = 5;
constexpr uint32_t ROAD_SIDES_LAST = 8;
constexpr uint32_t ROAD_TERRAIN_FIRST = 12;
// Outline colours (red, and cyan for roads of half steps), as the line drawer packs them.
constexpr uint32_t OUTLINE_COLOUR = 0xFF0000FFu;
constexpr uint32_t OUTLINE_HALF_STEP_COLOUR = 0xFF00FFFFu;
// Segment vertices hand the triangle heap their position first, 36 bytes apart.
constexpr unsigned VERTEX_STRIDE = sizeof(segment_vertex_t);

const mat4 identity(1.0f);

void widen(kdop_node_t* bounds, float margin)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->minimum[axis] -= margin;
        bounds->maximum[axis] += margin;
    }
}

bool is_solid(const r_proto_t* proto)
{
    return !(proto_material_t(proto).effect_flags() & EFFECT_NOT_SOLID);
}

// Draws the quads of a strip of 2 x (quads + 1) vertices, two per cross-section, as the
// six edges of their two triangles each.
void draw_strip_quads(const segment_vertex_t* strip, uint32_t quads, uint32_t colour)
{
    for (uint32_t q = 0; q < quads; ++q) {
        const vec3& a = strip[2 * q].position;
        const vec3& b = strip[2 * q + 1].position;
        const vec3& c = strip[2 * q + 2].position;
        const vec3& d = strip[2 * q + 3].position;
        debug_lines_add_line(a, b, colour, &identity);
        debug_lines_add_line(b, c, colour, &identity);
        debug_lines_add_line(c, a, colour, &identity);
        debug_lines_add_line(b, d, colour, &identity);
        debug_lines_add_line(d, c, colour, &identity);
        debug_lines_add_line(c, b, colour, &identity);
    }
}

}  // namespace

proto_material_t::proto_material_t(const r_proto_t* proto)
{
    c_item_t* item = proto ? proto->material : nullptr;
    void* data = item ? item_use_data(item) : nullptr;
    if (!data)
        return;
    m_item = item;
    if (item->data_size >= sizeof(material_t))
        m_material = static_cast<material_t*>(data);
}

proto_material_t::~proto_material_t()
{
    if (m_item)
        item_drop_data(m_item);
}

uint32_t proto_material_t::effect_flags() const
{
    effect_u* effect = m_material ? m_material->get_effect() : nullptr;
    return effect ? effect->get_flags() : 0;
}

bool segment_t::compute_bounds(kdop_item_u* item) const
{
    if (!item)
        return false;
    kdop_set_empty(&item->bounds);
    bool any = false;
    for (uint32_t i = 0; i < piece_count; ++i) {
        if (!protos[i] || !vertex_data[i])
            continue;
        for (uint32_t v = 0; v < vertex_counts[i]; ++v)
            kdop_add_point(&item->bounds, vertex_data[i][v].position);
        any = any || vertex_counts[i] > 0;
    }
    if (any) {
        widen(&item->bounds, BOUNDS_MARGIN);
        return true;
    }
    if (const node_item_u* node = item->get_node(0))
        kdop_add_point(&item->bounds, node->position);
    widen(&item->bounds, SEGMENT_EMPTY_BOUNDS_MARGIN);
    base_ctrl_u* world = base_ctrl_current();
    warning("Empty edge : %zu", size_t(uint32_t(world ? world->get_item_index(item) : -1)));
    return false;
}

void segment_t::add_triangles(triangle_heap_t& heap) const
{
    const kdop_item_u* road = owner.get();
    for (uint32_t i = 0; i < piece_count; ++i) {
        // A piece without indices holds no triangles (the heap would read it as a strip).
        if (!protos[i] || !index_counts[i] || !vertex_data[i] || !index_data[i])
            continue;
        bool take = false;
        switch (type) {
        case SEGMENT_ROAD:
            if (i <= ROAD_SURFACE_LAST)
                take = true;
            else if (i >= ROAD_SIDES_FIRST && i <= ROAD_SIDES_LAST)
                take = is_solid(protos[i]);
            else if (i >= ROAD_TERRAIN_FIRST)
                take = !(i + 1 == piece_count && road && (road->flags & ROAD_CRACKS));
            break;
        case SEGMENT_ROAD_TERRAIN:
            take = i >= ROAD_TERRAIN_FIRST;
            break;
        case SEGMENT_PREFAB:
            take = is_solid(protos[i]);
            break;
        default:
            break;
        }
        if (take)
            heap.append(vertex_counts[i], vertex_data[i], index_counts[i], index_data[i], 0xFFFFFFFFu, VERTEX_STRIDE,
                        nullptr);
    }
}

void segment_t::draw_outline(kdop_item_u* item, const segment_road_outline_t* road) const
{
    if (!protos) {
        base_ctrl_u* world = base_ctrl_current();
        error("Empty segment ! (edge %d)", world ? world->get_item_index(item) : -1);
        return;
    }
    if (type == SEGMENT_PREFAB) {
        draw_prefab_outline(as_prefab(item));
        return;
    }
    if (type != SEGMENT_ROAD && type != SEGMENT_ROAD_TERRAIN)
        return;
    if (!item || !road || (item->flags & ROAD_NO_BOUNDARY))
        return;
    const segment_vertex_t* outline = get_outline();
    const uint64_t strip = 2 * (uint64_t(road->steps) + 1);
    const uint32_t quads[2] = {road->right_quads, road->left_quads};
    const unsigned sides = type == SEGMENT_ROAD ? 2 : 1;
    const uint32_t colour = item->flags & ROAD_HALF_STEP ? OUTLINE_HALF_STEP_COLOUR : OUTLINE_COLOUR;
    // The strips are read only as far as the outline block reaches.
    for (unsigned side = 0; outline && side < sides; ++side)
        if (quads[side] > 0 && strip * (side + 1) <= m_outline_count)
            draw_strip_quads(outline + strip * side, road->steps, colour);
}

void segment_t::draw_prefab_outline(const prefab_item_u* prefab) const
{
    const prefab_desc_u* desc = prefab ? prefab->descriptor() : nullptr;
    const segment_vertex_t* outline = get_outline();
    if (!desc || !outline || (prefab->flags & PREFAB_NO_BOUNDARY))
        return;
    // The strips lie in the outline block in the order the builder visits the descriptor
    // nodes: from the origin node on, 2 T vertices for each node with terrain.
    const uint32_t n = prefab->get_node_count();
    uint32_t at = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t d = prefab->descriptor_node(k);
        const uint32_t rows = desc->node_terrain_count(d);
        if (!rows || !prefab->quad_count(d))
            continue;
        if (at + 2 * uint64_t(rows) > m_outline_count)
            break;
        draw_strip_quads(outline + at, rows - 1, OUTLINE_COLOUR);
        at += 2 * rows;
    }
}

}  // namespace morva
