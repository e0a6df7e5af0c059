// editor shortcuts: the top camera's table of tool keys, selection keys and Control shortcuts, evaluated once per frame
#include <cstdint>

#include "game/actors/actor_common.h"
#include "game/commands/game_cvars.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/management/item/kdop_item.h"
#include "mvcore/messages.h"

namespace morva {

using actor::impulse_pressed;
using actor::impulse_value;

namespace {

// The editor's impulses edit_1 .. edit_31 are ids 50 .. 80.
constexpr int32_t edit_impulse(int32_t n) { return 49 + n; }
enum : int32_t {
    IMPULSE_FORWARD = 100,
    IMPULSE_BACKWARD = 101,
    IMPULSE_LEFT = 102,
    IMPULSE_RIGHT = 103,
    IMPULSE_BUGREPORT = 90,
};
// Raw keyboard triggers of the Control shortcuts and Delete.
enum : int32_t { KEY_C = 0x2E, KEY_V = 0x2F, KEY_E = 0x12, KEY_Z = 0x2C, KEY_DELETE = 0xD3 };
// Seconds the repeat timer holds after a shortcut, and after a nudge.
constexpr float SHORTCUT_REPEAT = 0.2f;
constexpr float NUDGE_REPEAT = 0.1f;
// The dialog kinds the shortcuts open.
constexpr uint32_t DIALOG_FIND = 2;
constexpr uint32_t DIALOG_REPLACE = 5;

// The value keys that set a tool, in the table's order.
struct tool_key_t {
    int32_t impulse;
    uint32_t tool;
};
constexpr tool_key_t FIRST_TOOL_KEYS[] = {
    {edit_impulse(1), TOOL_NEW_ITEM},        {edit_impulse(2), TOOL_MOVE_ITEM}, {edit_impulse(3), TOOL_DELETE},
    {edit_impulse(4), TOOL_ITEM_PROPERTIES}, {edit_impulse(5), TOOL_NODE_PROPERTIES},
};
// Keys 1 to 0 and the new-item types they choose.
constexpr tool_key_t TYPE_KEYS[] = {
    {edit_impulse(18), 2}, {edit_impulse(19), 3}, {edit_impulse(20), 1}, {edit_impulse(21), 4},  {edit_impulse(22), 5},
    {edit_impulse(23), 6}, {edit_impulse(24), 7}, {edit_impulse(25), 8}, {edit_impulse(28), 11}, {edit_impulse(29), 13},
};

void set_tool_if_new(edit_ctrl_u& editor, uint32_t id)
{
    if (editor.tool != id)
        editor.set_tool(id);
}

}  // namespace

void top_camera_u::handle_shortcuts()
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (!editor)
        return;
    const bool control = edit_control_held();
    // 1. The Control group, under the repeat timer; the first that acts ends the frame.
    if (control && repeat_timer <= 0.0f) {
        bool acted = true;
        if (edit_key_held(KEY_C))
            editor->copy_selection();
        else if (edit_key_held(KEY_V))
            editor->arm_paste();
        else if (edit_key_held(KEY_E))
            editor->export_to_file();
        else if (edit_key_held(KEY_Z))
            editor->undo();
        else
            acted = false;
        if (acted) {
            repeat_timer = SHORTCUT_REPEAT;
            return;
        }
    }
    // 2. Delete, without the timer.
    if (edit_key_held(KEY_DELETE)) {
        editor->delete_selection();
        repeat_timer = SHORTCUT_REPEAT;
        return;
    }
    // 3. Tools 1 to 5.
    for (const tool_key_t& key : FIRST_TOOL_KEYS)
        if (impulse_value(key.impulse) != 0.0f)
            set_tool_if_new(*editor, key.tool);
    // 4. The free camera, unless Control is held.
    if (impulse_value(edit_impulse(6)) == 0.0f)
        switch_cooldown = 0.0f;
    else if (!control)
        request_switch(SWITCH_FREE);
    // 5. Find.
    if (impulse_pressed(edit_impulse(7))) {
        editor->open_dialog(DIALOG_FIND);
        repeat_timer = SHORTCUT_REPEAT;
    }
    // 6. Esc disarms paste before it resets the tool.
    if (impulse_pressed(edit_impulse(8))) {
        if (editor->paste_armed)
            editor->disarm_paste();
        else if (editor->tool != TOOL_NONE)
            editor->set_tool(TOOL_NONE);
    }
    // 7. The template's property dialog; a road with Control edits a partial template.
    if (impulse_value(edit_impulse(9)) != 0.0f)
        editor->edit_template_properties(control);
    // 8. Place Start, help, Height.
    if (impulse_value(edit_impulse(10)) != 0.0f)
        editor->set_tool(TOOL_PLACE_START);
    if (impulse_value(edit_impulse(11)) != 0.0f)
        editor->show_help();
    if (impulse_value(edit_impulse(12)) != 0.0f)
        editor->set_tool(TOOL_HEIGHT);
    // 9. The new-item template's variants while New Item is the tool.
    for (const bool forward : {false, true})
        if (impulse_pressed(edit_impulse(forward ? 14 : 13))) {
            if (editor->tool == TOOL_NEW_ITEM)
                if (kdop_item_u* held = editor->template_item(editor->new_item_type))
                    held->cycle_variant(forward);
            repeat_timer = SHORTCUT_REPEAT;
        }
    // 10. Nudges by one grid step, each of the four in turn.
    const struct {
        int32_t impulse;
        float dx, dz;
    } nudges[] = {{IMPULSE_LEFT, -1.0f, 0.0f}, {IMPULSE_RIGHT, 1.0f, 0.0f},
                  {IMPULSE_FORWARD, 0.0f, -1.0f}, {IMPULSE_BACKWARD, 0.0f, 1.0f}};
    for (const auto& nudge : nudges)
        if (impulse_value(nudge.impulse) != 0.0f && repeat_timer <= 0.0f) {
            editor->nudge_selection(nudge.dx * grid_step, nudge.dz * grid_step);
            repeat_timer = NUDGE_REPEAT;
        }
    // 11. "r": two or more selected nodes turn by 90 degrees, else the rotate tool cycles.
    if (impulse_pressed(edit_impulse(15))) {
        if (editor->selection.count() >= 2)
            editor->turn_selection();
        else
            editor->set_tool(editor->tool == TOOL_ROTATE_X   ? TOOL_ROTATE_Y
                             : editor->tool == TOOL_ROTATE_Y ? TOOL_ROTATE_Z
                                                             : TOOL_ROTATE_X);
        repeat_timer = SHORTCUT_REPEAT;
    }
    // 12. Import; the Brush.
    if (impulse_value(edit_impulse(16)) != 0.0f)
        editor->set_tool(TOOL_IMPORT);
    if (impulse_pressed(edit_impulse(17))) {
        editor->set_tool(TOOL_BRUSH);
        repeat_timer = SHORTCUT_REPEAT;
    }
    // 13. The new-item type of keys 1 to 0.
    for (const tool_key_t& key : TYPE_KEYS)
        if (impulse_value(key.impulse) != 0.0f && editor->new_item_type != key.tool)
            editor->set_new_item_type(key.tool);
    // 14. Sign Add; the replacement dialog.
    if (impulse_value(edit_impulse(30)) != 0.0f)
        editor->set_tool(TOOL_SIGN_ADD);
    if (impulse_value(edit_impulse(31)) != 0.0f)
        editor->open_dialog(DIALOG_REPLACE);
    // 15. The background map; rebuild all.
    if (impulse_pressed(edit_impulse(26))) {
        editor->background_shown = !editor->background_shown;
        repeat_timer = SHORTCUT_REPEAT;
    }
    if (impulse_pressed(edit_impulse(27))) {
        editor->rebuild_all();
        repeat_timer = SHORTCUT_REPEAT;
    }
    // 16. The next place of the bug report file, for developers.
    if (impulse_pressed(IMPULSE_BUGREPORT)) {
        if (game_vars::g_developer.get_text()[0] == '1')
            editor->next_bug_location();
        repeat_timer = SHORTCUT_REPEAT;
    }
}

}  // namespace morva
