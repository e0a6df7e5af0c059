// editor overlays: what the editor draws over the world each frame, in its order (grid, node crosses, outlines, pins, brush, pending edge, template, start marker, rectangle)
#include <cstring>

#include "game/commands/game_cvars.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/editor/editor_names.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/render/debug_lines.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t PENDING_LINE_COLOUR = 0xFF6464FFu;
constexpr uint32_t CROSS_START_COLOUR = 0xFFF05050u;
constexpr uint32_t CROSS_COLOUR = 0xFFE010E0u;
constexpr uint32_t CROSS_HOVERED_COLOUR = 0xFF6464FFu;
constexpr float CROSS_HALF = 0.1f;
constexpr float CROSS_RAISE = 0.15f;
constexpr float CROSS_DIRECTION_LENGTH = 3.0f;
constexpr float BRUSH_RAISE = 0.2f;
constexpr float PENDING_RAISE = 2.15f;
// A terrain-only road keeps its stamps on its positive side.
constexpr uint32_t ROAD_STAMPS_ONE_SIDE = 0x10000;

const mat4 identity(1.0f);

void line(const vec3& a, const vec3& b, uint32_t colour)
{
    debug_lines_add_line(a, b, colour, &identity);
}

bool colbox_on()
{
    const cvar_t* colbox = cvar_get ? cvar_get(game_vars::g_colbox.name) : nullptr;
    return colbox && colbox->get_text()[0] == '1';
}

}  // namespace

void edit_ctrl_u::draw_node_crosses(kdop_item_u* edge)
{
    edge->draw_extras();
    const node_item_u* hovered = hovered_node.get();
    for (uint32_t i = 0; i < edge->get_node_count(); ++i) {
        const node_item_u* node = edge->get_node(i);
        if (!node)
            continue;
        uint32_t colour = node->flags & NF_ITEM_START ? CROSS_START_COLOUR : CROSS_COLOUR;
        if (node == hovered)
            colour = CROSS_HOVERED_COLOUR;
        const vec3& p = node->position;
        const float y = p.y + CROSS_RAISE;
        line(vec3(p.x - CROSS_HALF, y, p.z - CROSS_HALF), vec3(p.x + CROSS_HALF, y, p.z + CROSS_HALF), colour);
        line(vec3(p.x - CROSS_HALF, y, p.z + CROSS_HALF), vec3(p.x + CROSS_HALF, y, p.z - CROSS_HALF), colour);
        const vec3 from(p.x, y, p.z);
        line(from, from + node->unit_direction() * CROSS_DIRECTION_LENGTH, colour);
    }
}

void edit_ctrl_u::draw_segment_outline(const segment_t& segment, kdop_item_u* edge)
{
    if (const road_item_u* road = as_road(edge)) {
        const segment_road_outline_t outline{road->get_build_step_count(), road->terrain_quads(false),
                                             road->terrain_quads(true)};
        segment.draw_outline(edge, &outline);
    } else {
        segment.draw_outline(edge);
    }
}

void edit_ctrl_u::draw_overlays()
{
    edit_camera_u* now = camera();
    if (!now || !overlays)
        return;
    const float zoom = now->get_zoom();
    // 1. The ground grid under the map.
    if (background_shown && overlays->grid_proto)
        gfx_queue_proto(overlays->grid_proto);

    // 2. The world's visibility is this frame's already (the world was drawn from it): the
    // node crosses of the built edges, and their outlines when asked for.
    const bool crosses = is_top_camera_current() && zoom < PIN_ZOOM_LIMIT;
    const bool outlines = colbox_on();
    for (unsigned i = 0; (crosses || outlines) && i < segment_pool.count(); ++i) {
        const segment_t* segment = segment_pool[i];
        kdop_item_u* edge = segment ? segment->owner.get() : nullptr;
        if (!edge || !segment->protos)
            continue;
        if (crosses)
            draw_node_crosses(edge);
        if (outlines)
            draw_segment_outline(*segment, edge);
    }

    // 3. The pins and labels.
    generate_pins(zoom);

    // 4. The stamp brush's footprint and the stamps of its road.
    if (brush_valid) {
        const vec3 up(0.0f, BRUSH_RAISE, 0.0f);
        for (unsigned k = 0; k < 4; ++k)
            line(brush_footprint[k] + up, brush_footprint[(k + 1) % 4] + up, WHITE);
        if (const road_item_u* road = as_road(brush_road.get()))
            for (unsigned k = 0; k < road->stamps.count(); ++k) {
                const stamp_item_u* stamp = as_stamp(road->stamps.get(k));
                if (stamp && (!(road->flags & ROAD_STAMPS_ONE_SIDE) || stamp->lateral > 0))
                    stamp->draw_quad(*road);
            }
    }

    // 5. The tool "New Item": the line of the edge being drawn, or the item to be placed.
    if (tool == TOOL_NEW_ITEM) {
        if (const node_item_u* pending = pending_node.get()) {
            const vec3 up(0.0f, PENDING_RAISE, 0.0f);
            line(pending->position + up, cursor + up, PENDING_LINE_COLOUR);
        } else if (kdop_item_u* held = new_item_type >= 1 && new_item_type <= 4 ? template_item(new_item_type)
                                                                                  : nullptr) {
            if (node_item_u* node = template_node.get()) {
                node->position = cursor;
                held->draw_preview();
            }
        }
    }

    // 6. The start marker.
    if (zoom < START_MARKER_ZOOM_LIMIT && overlays->marker_proto)
        gfx_queue_proto(overlays->marker_proto);

    // 7. The rectangle of a rectangle selection at the anchor's height.
    if (rectangle_active) {
        const float y = rectangle_anchor.y;
        const vec3 corners[4] = {vec3(rectangle_anchor.x, y, rectangle_anchor.z), vec3(cursor.x, y, rectangle_anchor.z),
                                 vec3(cursor.x, y, cursor.z), vec3(rectangle_anchor.x, y, cursor.z)};
        for (unsigned k = 0; k < 4; ++k)
            line(corners[k], corners[(k + 1) % 4], WHITE);
    }
}

}  // namespace morva
