// editor pointer presses: what a press and a release of each button do with each tool, the Move Item and property presses, sign placement
#include <cmath>
#include <cstdio>

#include "game/actors/game_hud.h"
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// Press and release compare the button with these codes for equality, so a call carries one
// button. A value combining two of them would match none.
constexpr uint32_t BUTTON_LEFT = 1;
constexpr uint32_t BUTTON_RIGHT = 2;
constexpr uint32_t BUTTON_PAN = 4;
// A road whose flags carry this bit is terrain only: it takes no signs.
constexpr uint32_t ROAD_TERRAIN_ONLY = 0x10000;
// Where along its road a new sign stands.
constexpr float NEW_SIGN_POSITION = 0.5f;

// Accepts null, so the result of a handle's get() can be passed straight in.
bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

}  // namespace

// Acts on what the last on_pointer_move left behind: the hovered node or sign, the cursor and
// pointer_at. The left button turns the hover into a grab that later moves drag and
// on_pointer_release lets go. Without a top camera nothing changes, not even the grab.
void edit_ctrl_u::on_pointer_press(uint32_t button, uint8_t modifiers)
{
    edit_camera_u* now = camera();
    if (!now || now->kind != EDIT_CAMERA_TOP)
        return;
    const bool add = (modifiers & EDIT_MODIFIER_ADD) != 0;
    if (button == BUTTON_PAN) {
        // Stays 0, 0 when the host offers no cursor query.
        float px = 0.0f, py = 0.0f;
        if (inp_cursor_info)
            inp_cursor_info(&px, &py);
        pan_press[0] = int32_t(px);
        pan_press[1] = int32_t(py);
        // on_pointer_move needs this pointer place and the camera position together: it sets the
        // camera to pressed ground + pan_offset - pointed ground. With the camera at x 100, ground
        // x 10 pressed and ground x 14 pointed at, the camera goes to 96.
        pan_press_at[0] = pointer_at[0];
        pan_press_at[1] = pointer_at[1];
        pan_offset = now->get_position();
        panning = 1;
        return;
    }
    if (button == BUTTON_RIGHT)
        return;
    // An armed paste takes the press before the tool sees it, so it neither grabs anything nor
    // starts a rectangle.
    if (paste_armed) {
        paste_clipboard();
        return;
    }
    if (button == BUTTON_LEFT) {
        // An empty hover empties the grab as well. While a node is grabbed, node_under_pointer
        // skips it, so a drag can hover a different node and snap the cursor to that one.
        grabbed_node.set(hovered_node.get());
        grabbed_sign.set(hovered_sign.get());
        grabbed_sign_road.set(hovered_sign_road.get());
        switch (tool) {
        case TOOL_NEW_ITEM: place_new_item(); break;
        case TOOL_MOVE_ITEM: press_move_item(modifiers); break;
        case TOOL_DELETE: delete_grabbed_edge(); break;
        case TOOL_ITEM_PROPERTIES: press_properties(modifiers, 0); break;
        case TOOL_NODE_PROPERTIES: press_properties(modifiers, 1); break;
        case TOOL_PLACE_START:
            // The release sets the start position again from its own cursor, so after a drag the
            // place of the release counts.
            start_position = cursor;
            start_chosen = true;
            place_start_marker();
            modified = 1;
            break;
        case TOOL_IMPORT:
            import_map(cursor);
            modified = 1;
            break;
        case TOOL_BRUSH:
            if (brush_valid && paint_stamp(add))
                modified = 1;
            break;
        case TOOL_HEIGHT:
            if (node_item_u* node = hovered_node.get(); alive(node)) {
                grabbed_node.set(node);
                if (!add)
                    clear_selection();
                select_node(node);
                // The drag measures from here: on_pointer_move raises the selection by 10 m per
                // unit of pointer y and then moves the reference along. A move from 0.10 to 0.15
                // raises it by 0.5 m.
                pointer_reference_y = pointer_at[1];
            }
            break;
        case TOOL_ROTATE_X:
        case TOOL_ROTATE_Y:
        case TOOL_ROTATE_Z:
            clear_selection();
            select_node(grabbed_node.get());
            // Rotation uses the same reference at 360 degrees per unit, rounded to whole degrees:
            // a move of 0.25 turns the item by 90.
            pointer_reference_y = pointer_at[1];
            break;
        case TOOL_SIGN_ADD:
            add_sign();
            modified = 1;
            break;
        default: break;
        }
    }
    // A press on empty ground starts a rectangle selection.
    rectangle_active = 0;
    // With these tools a press on empty ground leaves the selection as it is and opens no
    // rectangle.
    if (tool == TOOL_NEW_ITEM || tool == TOOL_DELETE || tool == TOOL_IMPORT)
        return;
    if (alive(hovered_node.get()) || alive(hovered_sign.get()))
        return;
    if (!add)
        clear_selection();
    // The rectangle is drawn flat at the anchor's height, so it takes the height of the nearest
    // node rather than that of the cursor plane.
    rectangle_anchor = vec3(cursor.x, nearest_node_height(cursor), cursor.z);
    rectangle_active = 1;
}

// Ends what the press began. The pan button returns early, so releasing it during a drag keeps the
// grab and the undo state.
void edit_ctrl_u::on_pointer_release(uint32_t button)
{
    if (button == BUTTON_PAN) {
        panning = 0;
        return;
    }
    // The next height or rotation drag writes its undo step at its first change and disarms this,
    // so a drag of many moves gives one step.
    undo_armed = 1;
    switch (tool) {
    case TOOL_MOVE_ITEM:
        // Welding needs the grabbed node, which is why the grabs are cleared only after the
        // switch.
        if (button == BUTTON_LEFT && alive(grabbed_node.get())) {
            weld_node(grabbed_node.get());
            modified = 1;
            rebuild_item_trees();
        }
        break;
    case TOOL_PLACE_START:
        if (button == BUTTON_LEFT) {
            clear_selection();
            start_position = cursor;
            start_chosen = true;
            place_start_marker();
            modified = 1;
        }
        break;
    case TOOL_HEIGHT:
    case TOOL_ROTATE_X:
    case TOOL_ROTATE_Y:
    case TOOL_ROTATE_Z:
        modified = 1;
        rebuild_item_trees();
        break;
    default: break;
    }
    grabbed_node.clear();
    grabbed_sign.clear();
    grabbed_sign_road.clear();
    // The nodes were already selected during the moves, so closing the rectangle loses nothing.
    rectangle_active = 0;
}

// Without a modifier the node becomes the whole selection, with add it joins the present one, and
// with split it is split first and then selected alone. Add is tested first and wins when both are
// held.
void edit_ctrl_u::press_move_item(uint8_t modifiers)
{
    node_item_u* node = grabbed_node.get();
    if (!alive(node))
        return;
    drag_anchor = cursor;
    // The pointer is put on the node's place on the screen.
    if (const edit_camera_u* now = camera())
        if (const mat4* view_projection = now->get_view_projection()) {
            vec3 screen;
            // Projecting the cursor gives the node's place because on_pointer_move snapped the
            // cursor to the hovered node's position.
            fptr_mult_point_matrix(&screen, &cursor, view_projection, 1, sizeof(vec3), sizeof(vec3));
            if (inp_cursor_info_set)
                inp_cursor_info_set(screen.x, screen.y);
        }
    if (modifiers & EDIT_MODIFIER_ADD) {
        select_node(node);
    } else if (modifiers & EDIT_MODIFIER_SPLIT) {
        split_node(node);
        clear_selection();
        select_node(node);
    } else {
        clear_selection();
        select_node(node);
        pointer_reference_y = pointer_at[1];
    }
}

// A node_flag of 1 edits the node itself, 0 the item that starts at it. With 0 and the add
// modifier no dialog opens: the item takes over the template's settings.
void edit_ctrl_u::press_properties(uint8_t modifiers, uint32_t node_flag)
{
    node_item_u* node = grabbed_node.get();
    if (alive(node)) {
        bool changed = false;
        // Must be read before a dialog opens, as the comparison below detects changes made while
        // it was open.
        const uint32_t changes_before = dialog_changes;
        kdop_item_u* item = node->forward_item.get();
        if (node_flag == 1) {
            changed = node->edit_properties() >= 1;
        } else if (!(modifiers & EDIT_MODIFIER_ADD)) {
            if (alive(item)) {
                const int32_t result = item->edit_properties(0);
                if (result == 2)
                    if (kdop_item_u* held = template_item(item->get_type())) {
                        // "Use as defaults": the item's settings become the template's.
                        held->state &= ~KIS_COPY_MASK_ACTIVE;
                        held->copy_settings_from(item);
                        // The template takes the road's settings but keeps no signs.
                        if (road_item_u* road = as_road(held))
                            road->signs.clear();
                    }
                changed = result >= 1;
            }
        } else if ((node->flags & NF_ITEM_START) && alive(item) && item->get_type() == new_item_type) {
            if (kdop_item_u* held = template_item(new_item_type)) {
                item->copy_settings_from(held);
                changed = true;
            }
        }
        // An action a dialog took at once (a node appended, stamps reset, a prefab's
        // definition or node values) changed the item whatever the dialog's result.
        if (dialog_changes != changes_before)
            changed = true;
        if (changed) {
            // Runs while the node is still grabbed and selected; both are given up afterwards.
            // Without a change the grab stays until the release.
            rebuild_around_node(node);
            rebuild_item_trees();
            modified = 1;
            grabbed_node.clear();
            clear_selection();
            if (hud)
                hud->reset_navigation_map();
        }
    }
    // Hovering looks for a sign only when no node is under the pointer, so a press normally
    // reaches either this part or the one above.
    if (sign_item_u* sign = grabbed_sign.get(); alive(sign)) {
        road_item_u* road = grabbed_sign_road.get();
        if (alive(road)) {
            // The road's signs dialog with the grabbed sign selected; a terrain-only road
            // has no signs to edit.
            if (!(road->flags & ROAD_TERRAIN_ONLY))
                editor_open_dialog(road, 1, reinterpret_cast<intptr_t>(sign));
            road->update_bounds();
        }
        grabbed_sign.clear();
        grabbed_sign_road.clear();
        modified = 1;
    }
}

// The sign goes to the road that starts at the grabbed node; a node where a road merely ends does
// not count.
void edit_ctrl_u::add_sign()
{
    node_item_u* node = grabbed_node.get();
    road_item_u* road = alive(node) ? as_road(node->forward_item.get()) : nullptr;
    if (!road || (road->flags & ROAD_TERRAIN_ONLY))
        return;
    sign_item_u* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(get_system()));
    if (!sign || !road->signs.resize(road->signs.count() + 1)) {
        // Until it is in the road's list the sign has no owner, so it must be destroyed here when
        // the list cannot grow.
        if (sign)
            unit_base_t::destroy_unowned(sign);
        error("[editor] No room for a further sign on the road.");
        return;
    }
    road->signs.last() = sign;
    sign->position = NEW_SIGN_POSITION;
    road->update_bounds();
}

void edit_ctrl_u::move_grabbed_sign()
{
    sign_item_u* sign = grabbed_sign.get();
    road_item_u* road = grabbed_sign_road.get();
    if (!alive(sign) || !alive(road))
        return;
    // An exact comparison: a pointer move that leaves the cursor where it was does not mark the
    // map as modified.
    if (cursor.x == drag_anchor.x && cursor.y == drag_anchor.y && cursor.z == drag_anchor.z)
        return;
    sign->set_position_from_point(*road, cursor);
    road->update_bounds();
    drag_anchor = cursor;
    modified = 1;
}

// Compares squared distances on x and z only. For a point at 0, 0, a node at 3, 4 (25) beats one
// at 6, 0 (36) and its height is returned. On a tie the first one found stays, and with no visible
// node the result is 0.
float edit_ctrl_u::nearest_node_height(const vec3& point) const
{
    float best = 1e13f;
    float height = 0.0f;
    for (unsigned i = 0; i < visible_items.count(); ++i) {
        const kdop_item_u* item = visible_items.get(i);
        for (uint32_t k = 0; item && k < item->get_node_count(); ++k)
            if (const node_item_u* node = item->get_node(k)) {
                const float dx = node->position.x - point.x, dz = node->position.z - point.z;
                if (dx * dx + dz * dz < best) {
                    best = dx * dx + dz * dz;
                    height = node->position.y;
                }
            }
    }
    return height;
}

// Runs at each pointer move while the rectangle is open, so select_node is called again for nodes
// already selected.
void edit_ctrl_u::update_rectangle_selection()
{
    if (!rectangle_active)
        return;
    // The cursor may lie on either side of the anchor: an anchor at x 50 and a cursor at 20 give
    // 20 to 50. Nodes on the border count as inside, and height plays no part.
    const float x0 = std::fmin(rectangle_anchor.x, cursor.x), x1 = std::fmax(rectangle_anchor.x, cursor.x);
    const float z0 = std::fmin(rectangle_anchor.z, cursor.z), z1 = std::fmax(rectangle_anchor.z, cursor.z);
    for (unsigned i = 0; i < nodes.count(); ++i) {
        node_item_u* node = nodes.get(i);
        if (!node || node->position.x < x0 || node->position.x > x1 || node->position.z < z0 ||
            node->position.z > z1)
            continue;
        // A handle of an item that ends here stays out.
        if ((node->flags & NF_HANDLE) && !(node->flags & NF_ITEM_START) && alive(node->backward_item.get()))
            continue;
        select_node(node);
    }
}

void edit_ctrl_u::update_hover_info()
{
    node_item_u* node = hovered_node.get();
    // The text is made once and then stays until a move finds no live node hovered, which clears
    // it and lets the next hover write a new one.
    if (hover_info_shown) {
        if (!alive(node)) {
            set_info_text("");
            hover_info_shown = 0;
        }
        return;
    }
    kdop_item_u* item = alive(node) ? node->forward_item.get() : nullptr;
    if (!alive(item))
        return;
    char text[128];
    const int index = get_item_index(item);
    // Buildings and roads also show their length, as in "Road:12, len:35.50m"; other types show
    // just name and index.
    if (item->get_type() == KIT_buildings) {
        const float length = static_cast<const buildings_item_u*>(item)->length;
        std::snprintf(text, sizeof text, "Buildings:%d, len:%.2fm", index, double(length));
    } else if (const road_item_u* road = as_road(item)) {
        std::snprintf(text, sizeof text, "Road:%d, len:%.2fm", index, double(road->length));
    } else {
        std::snprintf(text, sizeof text, "%s:%d", item->get_type_name().c_str(), index);
    }
    set_info_text(text);
    hover_info_shown = 1;
}

}  // namespace morva
