// node dialog: "Node Properties", a map node's place, the items on it, its road name and two flags
#include <cstdint>
#include <cstdio>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/world_extent.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Shows a map node's position, direction, adjoining items, road name and two flags, and writes the
// editable ones back. on_init() copies the node into the controls; store() reads them into local
// copies and takes over the position and the direction separately, each after its own check. The
// road name is also written as soon as it is picked, so that change does not wait for store().
constexpr int ID_POSITION = 1000, ID_DIRECTION = 1003;
constexpr int ID_FORWARD_TYPE = 1006, ID_FORWARD_INDEX = 1007, ID_BACKWARD_TYPE = 1008, ID_BACKWARD_INDEX = 1009;
constexpr int ID_INFO = 900, ID_ROAD_NAME = 1020, ID_NO_CITY_ARROW = 1130, ID_SHOW_ROAD_NAME = 1131;
constexpr uint32_t NO_CITY_ARROW = 0x2000000, SHOW_ROAD_NAME = 0x2;

// Fills one type and index pair, used for the forward and the backward item. A null item shows
// "None" and clears the index, so no earlier number stays beside it.
void show_item(editor_dialog_t& dialog, int type_id, int index_id, kdop_item_u* item)
{
    if (!item) {
        dialog.set_text(type_id, "None");
        dialog.set_text(index_id, "");
        return;
    }
    dialog.set_text(type_id, item->get_type_name().c_str());
    const edit_ctrl_u* editor = edit_ctrl_current();
    // With an editor the index is the one the editor gives the item; without one, the item's own
    // index is shown instead.
    dialog.set_int(index_id, editor ? editor->get_item_index(item) : int32_t(item->get_item_index()));
}

}  // namespace

void node_dialog_t::on_init()
{
    if (!m_node)
        return;
    node_item_u& node = *m_node;
    const float position[3] = {node.position.x, node.position.y, node.position.z};
    const float direction[3] = {node.direction.x, node.direction.y, node.direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        set_float(ID_POSITION + axis, position[axis]);
        set_float(ID_DIRECTION + axis, direction[axis]);
    }
    show_item(*this, ID_FORWARD_TYPE, ID_FORWARD_INDEX, node.forward_item.get());
    show_item(*this, ID_BACKWARD_TYPE, ID_BACKWARD_INDEX, node.backward_item.get());
    const edit_ctrl_u* editor = edit_ctrl_current();
    char text[64];
    // The longest text, with an eleven-character index and eight hex digits, takes 47 characters
    // and fits the buffer. Without an editor the index shows as -1.
    std::snprintf(text, sizeof text, "Node index : %d, node flags 0x%X", editor ? editor->get_node_index(&node) : -1,
                  node.flags);
    set_text(ID_INFO, text);
    dialog_fill_road_names(*this, ID_ROAD_NAME);
    // The blank row stands for a node without a road name. It has to be in the list before the
    // selection below, or such a node would have no row to select.
    combo_add(ID_ROAD_NAME, " ", NODE_NO_ROAD_NAME);
    combo_select(ID_ROAD_NAME, node.road_name_index);
    set_check(ID_NO_CITY_ARROW, (node.flags & NO_CITY_ARROW) != 0);
    set_check(ID_SHOW_ROAD_NAME, (node.flags & SHOW_ROAD_NAME) != 0);
}

// Writes the picked road name straight into the node; store() reads the same list again.
void node_dialog_t::on_selection_change(int id)
{
    if (m_node && id == ID_ROAD_NAME)
        combo_get(ID_ROAD_NAME, &m_node->road_name_index);
}

void node_dialog_t::store()
{
    if (!m_node)
        return;
    node_item_u& node = *m_node;
    // Typed values go into copies that start from the node's own, so an axis that get_float() does
    // not write keeps its old number, and a refused vector never reaches the node.
    vec3 place = node.position;
    vec3 typed = node.direction;
    float* position[3] = {&place.x, &place.y, &place.z};
    float* direction[3] = {&typed.x, &typed.y, &typed.z};
    for (int axis = 0; axis < 3; ++axis) {
        get_float(ID_POSITION + axis, position[axis]);
        get_float(ID_DIRECTION + axis, direction[axis]);
    }
    // A map whose node lies outside the world or has no direction is refused when read:
    // such values are not kept.
    if (const char* fault = world_position_fault(place))
        warning("[editor] The position (%g, %g, %g), %s, is not taken: the node keeps its position.",
                double(place.x), double(place.y), double(place.z), fault);
    else
        node.position = place;
    // Position and direction are judged apart: a refused direction does not undo an accepted
    // position. The squared length picks the warning for a refused one: (3, 0, 0) gives 9 and is
    // reported as too long, (0, 0, 0) gives 0 and is reported as having no length.
    if (is_node_direction(typed))
        node.direction = typed;
    else if (typed.length_squared() > 1.0f)
        warning("[editor] The direction (%g, %g, %g) is longer than %g: the node keeps its direction.",
                double(typed.x), double(typed.y), double(typed.z), double(NODE_DIRECTION_MAX_LENGTH));
    else
        warning("[editor] The direction (%g, %g, %g) has no length: the node keeps its direction.", double(typed.x),
                double(typed.y), double(typed.z));
    combo_get(ID_ROAD_NAME, &node.road_name_index);
    // Each line sets or clears its own bit, and the second starts from the result of the first, so
    // the node's other flags survive.
    node.flags = get_check(ID_NO_CITY_ARROW) ? node.flags | NO_CITY_ARROW : node.flags & ~NO_CITY_ARROW;
    node.flags = get_check(ID_SHOW_ROAD_NAME) ? node.flags | SHOW_ROAD_NAME : node.flags & ~SHOW_ROAD_NAME;
}

}  // namespace morva
