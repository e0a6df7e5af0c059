// editor pointer: what a pointer move over the map does, hovering, panning and the tools' drags
#include <cmath>
#include <cstdio>

#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/world_extent.h"
#include "game/segments/segment.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A node is under the pointer when its projection has w of at least 0.1, lies within
// -1..1 on both axes and is closer than this squared screen distance.
constexpr float HOVER_MIN_W = 0.1f;
constexpr float HOVER_DISTANCE_SQ = 0.001f;
// Metres of height per unit of pointer y, and degrees of rotation.
constexpr float HEIGHT_PER_Y = 10.0f;
constexpr float DEGREES_PER_Y = 360.0f;

bool under_pointer(const mat4& view_projection, const vec3& at, float x, float y)
{
    // The matrix's last row gives w; the kernel divides by it.
    const float* e = view_projection.m;
    const float w = e[12] * at.x + e[13] * at.y + e[14] * at.z + e[15];
    if (w < HOVER_MIN_W)
        return false;
    vec3 screen;
    fptr_mult_point_matrix(&screen, &at, &view_projection, 1, sizeof(vec3), sizeof(vec3));
    const float sx = screen.x, sy = screen.y;
    if (sx < -1.0f || sx > 1.0f || sy < -1.0f || sy > 1.0f)
        return false;
    return (sx - x) * (sx - x) + (sy - y) * (sy - y) < HOVER_DISTANCE_SQ;
}

}  // namespace

node_item_u* edit_ctrl_u::node_under_pointer(float x, float y) const
{
    const edit_camera_u* now = camera();
    const mat4* view_projection = now ? now->get_view_projection() : nullptr;
    if (!view_projection)
        return nullptr;
    for (unsigned i = 0; i < nodes.count(); ++i) {
        node_item_u* node = nodes.get(i);
        if (node && node != grabbed_node.get() && under_pointer(*view_projection, node->position, x, y))
            return node;
    }
    return nullptr;
}

sign_item_u* edit_ctrl_u::pick_sign(float x, float y, const sign_item_u* skip, road_item_u** road_out) const
{
    const edit_camera_u* now = camera();
    const mat4* view_projection = now ? now->get_view_projection() : nullptr;
    if (!view_projection)
        return nullptr;
    for (unsigned i = 0; i < segment_pool.count(); ++i) {
        const segment_t* segment = segment_pool[i];
        road_item_u* road = segment ? as_road(segment->owner.get()) : nullptr;
        for (unsigned k = 0; road && k < road->signs.count(); ++k) {
            sign_item_u* sign = as_sign(road->signs.get(k));
            if (sign && sign != skip && under_pointer(*view_projection, sign->get_placement().position, x, y)) {
                if (road_out)
                    *road_out = road;
                return sign;
            }
        }
    }
    return nullptr;
}

void edit_ctrl_u::rotate_grabbed_item(const vec3& turn)
{
    node_item_u* node = grabbed_node.get();
    kdop_item_u* item = node ? node->forward_item.get() : nullptr;
    if (!item || !item->is_alive())
        return;
    if (undo_armed) {
        write_undo_step(UNDO_ROTATIONS);
        undo_armed = 0;
    }
    item->rotate(turn, node);
    // A prefab turns its nodes about the grabbed one: at the world's edge a turn that
    // would carry one past it is taken back (a rotation by whole degrees returns exactly).
    for (uint32_t k = 0; k < item->get_node_count(); ++k)
        if (const node_item_u* moved = item->get_node(k); moved && !is_world_position(moved->position)) {
            item->rotate(-turn, node);
            warning("[editor] Rotated, the item would reach past the world's edge: it keeps its rotation.");
            return;
        }
    rebuild_around_node(node);
    if (sign_item_u* sign = grabbed_sign.get())
        sign->rotate(turn.x);
    modified = 1;
}

void edit_ctrl_u::on_pointer_move(vec3* out, float x, float y)
{
    pointer_at[0] = x;
    pointer_at[1] = y;
    edit_camera_u* now = camera();
    const bool top_view = now && now->kind == EDIT_CAMERA_TOP;
    // 1. The hovered node, else the hovered sign.
    if (top_view && !grabbed_sign.get()) {
        hovered_node.set(node_under_pointer(x, y));
        road_item_u* road = nullptr;
        sign_item_u* sign = hovered_node.get() ? nullptr : pick_sign(x, y, grabbed_sign.get(), &road);
        hovered_sign.set(sign);
        hovered_sign_road.set(sign ? road : nullptr);
    }
    // 2. The cursor on the plane at its height, snapped to a hovered node. Everything the
    // editor places it places at the cursor, which stays within the world.
    if (top_view)
        cursor = world_clamped(now->unproject(x, y, cursor.y, false));
    if (const node_item_u* hovered = hovered_node.get())
        cursor = hovered->position;
    if (out)
        *out = cursor;
    // 3. Panning keeps the ground point under the press position under the pointer.
    if (panning) {
        if (top_view) {
            const vec3 pressed = now->unproject(pan_press_at[0], pan_press_at[1], 0.0f, false);
            const vec3 pointed = now->unproject(x, y, 0.0f, false);
            now->set_position(pressed + pan_offset - pointed);
        }
        return;
    }
    // 4. The tool's drag.
    switch (tool) {
    case TOOL_NEW_ITEM:
        if ((new_item_type == KIT_buildings || new_item_type == KIT_road) && button_state == 1)
            if (const node_item_u* pending = pending_node.get()) {
                char text[128];
                std::snprintf(text, sizeof text, "Length:%.2fm", double((cursor - pending->position).length()));
                set_info_text(text);
            }
        break;
    case TOOL_MOVE_ITEM:
        if (grabbed_node.get() && grabbed_node->is_alive())
            move_selection_to_cursor();
        if (grabbed_sign.get())
            move_grabbed_sign();
        break;
    case TOOL_BRUSH:
        update_stamp_brush();
        break;
    case TOOL_HEIGHT:
        if (grabbed_node.get()) {
            if (undo_armed) {
                write_undo_step(UNDO_POSITIONS);
                undo_armed = 0;
            }
            raise_selection((y - pointer_reference_y) * HEIGHT_PER_Y);
            cursor.y = grabbed_node->position.y;
            pointer_reference_y = y;
        }
        break;
    case TOOL_ROTATE_X:
    case TOOL_ROTATE_Y:
    case TOOL_ROTATE_Z: {
        const float degrees = std::round((y - pointer_reference_y) * DEGREES_PER_Y);
        // The triple is yaw, pitch, roll: pitch for X, yaw for Y, roll for Z.
        vec3 turn(0.0f, 0.0f, 0.0f);
        (tool == TOOL_ROTATE_X ? turn.y : tool == TOOL_ROTATE_Y ? turn.x : turn.z) = degrees;
        rotate_grabbed_item(turn);
        pointer_reference_y = y;
        break;
    }
    default:
        break;
    }
    // 5. The heads-up info of the hovered edge and the rectangle selection.
    update_hover_info();
    update_rectangle_selection();
}

}  // namespace morva
