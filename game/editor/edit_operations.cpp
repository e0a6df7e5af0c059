// editor operations: the steps the shortcut table calls, moving the selection, the dialogs
#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Moves every selected node's group by the offset (cut at the world's edge) in work-flag
// order, rebuilding around it; the map is modified when one moved.
void shift_selection(edit_ctrl_u& editor, const vec3& wanted)
{
    const vec3 by = editor.selection_shift_in_world(wanted);
    for (unsigned i = 0; i < editor.selection.count(); ++i)
        editor.selection[i].work = 1;
    for (unsigned i = 0; i < editor.selection.count(); ++i) {
        node_item_u* node = editor.selection[i].node.get();
        if (!editor.selection[i].work || !node || !node->is_alive())
            continue;
        editor.move_group(node, by);
        editor.rebuild_around_node(node);
        editor.keep_corners_together(node);
        if (by.y != 0.0f)
            editor.new_node_height = node->position.y;
        editor.modified = 1;
    }
}

}  // namespace

void edit_ctrl_u::raise_selection(float dy) { shift_selection(*this, vec3(0.0f, dy, 0.0f)); }

void edit_ctrl_u::nudge_selection(float dx, float dz) { shift_selection(*this, vec3(dx, 0.0f, dz)); }

void edit_ctrl_u::open_dialog(uint32_t kind)
{
    editor_open_dialog(nullptr, int(kind), 0);
}

}  // namespace morva
