// editor display: the handlers of the editor's heads-up window (tool, type and grid lists, status lines, buttons, capture area) and of its help window
#include "game/editor/editor_hud.h"

#include <cmath>
#include <cstdio>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

constexpr ui::action_type_t ACTION_ACTIVATED = ui::action_type_t(2);
constexpr int KEY_ESCAPE = 1;
constexpr uint32_t HELP_BUTTON_CLOSE = 100;

// Gives the view as a T, or null when the view is null or of another class, so callers need only
// one test. The static_cast is valid only because the unit descriptor was compared first.
template <class T>
T* view_as(ui::view_u* view)
{
    return view && unit_system_t::inherits_from(view->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(view)
                                                                                              : nullptr;
}

// Shows plain text on a text view: through its value when it has a look, else as escaped
// marked-up text.
void show_plain_text(ui::view_u* view, const char* text)
{
    // Escaped before either branch, so that markup characters in the text show as themselves. A
    // view that is null or of neither text class is left as it is.
    string_dyn_t<> escaped;
    zml_escape(&escaped, string(text));
    if (ui::text_common_u* common = view_as<ui::text_common_u>(view))
        common->set_text(escaped);
    else if (ui::text_u* plain = view_as<ui::text_u>(view))
        plain->set_zml(escaped, true);
}

void fill_list(ui::list_u* list, const editor_name_t* names, size_t count)
{
    if (!list)
        return;
    // Emptied first, so that filling the list again does not double its entries.
    list->clear();
    for (size_t i = 0; i < count; ++i) {
        ui::list_item_t item;
        zml_escape(&item.zml, string(names[i].name));
        // The datum comes back as param->value when the entry is selected, and select_list_datum
        // searches for it.
        item.data = names[i].datum;
        item.fields = ui::LIST_ZML | ui::LIST_DATA;
        list->add_item(item, ~0u);
    }
}

}  // namespace

namespace ui {
MV_UNIT_DEFINE(editor_hud_hdl_u)
MV_UNIT_DEFINE(editor_help_hdl_u)
}  // namespace ui

uint32_t grid_step_datum(float step)
{
    // Rounded because a float product can land just beside the whole number, and the lists are
    // searched for an exact datum: 0.1 gives 10, the datum of "10 cm", and 0.125 gives 12.5 and so
    // 13. The step through int32_t keeps a negative length defined, which a direct cast from float
    // to unsigned would not.
    const float centimetres = step * 100.0f;
    return uint32_t(int32_t(std::round(centimetres)));
}

void editor_info_filter(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    size_t n = 0;
    // Only kept characters count towards the limit, and n + 1 < size leaves room for the
    // terminator: a'bcd with a size of 4 gives abc. A null text gives an empty line.
    for (const char* p = text ? text : ""; *p && n < HUD_INFO_LIMIT && n + 1 < size; ++p) {
        // Plain char may be signed; without this cast the bytes from 0x91 up could be negative and
        // would never match.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\'' || c == '`' || c == '"' || (c >= 0x91 && c <= 0x94) || c == 0xB4)
            continue;
        out[n++] = char(c);
    }
    out[n] = '\0';
}

ui::view_u* editor_hud_hdl_u::view(uint32_t id)
{
    return m_views.find(this, id, EDITOR_HUD_FILE);
}

void editor_hud_hdl_u::on_wcreate()
{
    ui::handler_u::on_wcreate();
    fill_lists();
}

void editor_hud_hdl_u::fill_lists()
{
    fill_list(view_as<ui::list_u>(view(HUD_LIST_TOOLS)), EDITOR_TOOLS, EDITOR_TOOL_COUNT);
    fill_list(view_as<ui::list_u>(view(HUD_LIST_TYPES)), EDITOR_ITEM_TYPES, EDITOR_ITEM_TYPE_COUNT);
    fill_list(view_as<ui::list_u>(view(HUD_LIST_GRID)), EDITOR_GRID_STEPS, EDITOR_GRID_STEP_COUNT);
}

void editor_hud_hdl_u::pre_wdraw()
{
    ui::handler_u::pre_wdraw();
    // Looked up for each draw instead of being kept, so the handler holds no pointer to an editor
    // that is gone. Without an editor the lines keep their last text.
    if (edit_ctrl_u* editor = edit_ctrl_current())
        editor->update_hud();
}

void editor_hud_hdl_u::show_cursor_position(const vec3& point, bool height_mode)
{
    // Large enough for any finite float: at two decimals one takes at most 43 characters, so the
    // two-number form needs at most 93.
    char text[128];
    if (height_mode)
        std::snprintf(text, sizeof text, "Height : [ %0.2f ] ", double(point.y));
    else
        std::snprintf(text, sizeof text, "[ %0.2f, %0.2f ] ", double(point.x), double(point.z));
    show_plain_text(view(HUD_TEXT_CURSOR), text);
}

int editor_hud_hdl_u::select_list_datum(uint32_t list_id, uint32_t datum)
{
    ui::list_u* list = view_as<ui::list_u>(view(list_id));
    // A missing list gives 0, the same as a refused selection; -1 is kept for a list that has no
    // entry with the datum.
    if (!list)
        return 0;
    ui::list_find_t key;
    key.value = datum;
    key.field = ui::LIST_DATA;
    const int32_t index = list->find_item(key, 0);
    if (index < 0)
        return -1;
    return list->select(unsigned(index), false) ? 1 : 0;
}

int editor_hud_hdl_u::select_grid_step(float step)
{
    // A step that is not in the list, such as 0.5 (datum 50), gives -1.
    return select_list_datum(HUD_LIST_GRID, grid_step_datum(step));
}

void editor_hud_hdl_u::set_info_text(const char* text)
{
    // Holds 255 characters and the terminator. The text is cut before show_plain_text escapes it,
    // so the cut cannot fall inside an escape sequence.
    char kept[HUD_INFO_LIMIT + 1];
    editor_info_filter(kept, sizeof kept, text);
    show_plain_text(view(HUD_TEXT_INFO), kept);
}

// Sorts events in three stages: activations go to the buttons, other events from outside the
// capture area matter only as list selections, and the rest is pointer input for the editor. Every
// path returns false, so nothing is consumed here, and the base handler is not called.
bool editor_hud_hdl_u::handle(ui::view_u* source, ui::action_type_t code, ui::act_param_t* param)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    // An event without a source counts as id 0, which no view of the window has, so it matches no
    // case below.
    const uint32_t id = source ? source->id : 0;
    if (!editor)
        return false;
    if (code == ACTION_ACTIVATED) {
        // The buttons act only while the top camera is current, and never consume.
        if (!editor->is_top_camera_current())
            return false;
        switch (id) {
        case HUD_BUTTON_NEW: editor->new_map(); break;
        case HUD_BUTTON_OPEN: editor->open_map(nullptr); break;
        case HUD_BUTTON_SAVE: editor->save_editor_map(nullptr, false); break;
        case HUD_BUTTON_SAVE_BUILD: editor->save_editor_map(nullptr, true); break;
        case HUD_BUTTON_PREVIEW: editor->preview_step(); break;
        case HUD_BUTTON_QUIT: editor->quit_step(); break;
        case HUD_BUTTON_SETTINGS: editor_open_dialog(nullptr, 4, 0); break;
        // As the Space key does, never as a partial road template.
        case HUD_BUTTON_TEMPLATE: editor->edit_template_properties(false); break;
        default: break;
        }
        return false;
    }
    if (id != HUD_CAPTURE_AREA) {
        // The value is the datum fill_list stored, not a position in the list. For the grid it is
        // in centimetres, so 500 reaches the editor as 5 metres.
        if (code == ui::act_item_selected && param) {
            const uint32_t datum = uint32_t(param->value);
            if (id == HUD_LIST_TOOLS)
                editor->set_tool(datum);
            else if (id == HUD_LIST_TYPES)
                editor->set_new_item_type(datum);
            else if (id == HUD_LIST_GRID)
                editor->set_grid_step(float(datum) * 0.01f);
        }
        return false;
    }
    ui::window_u* window = window_link.get();
    switch (code) {
    case ui::act_mouse_down:
        // The flag pairs each capture with one release: a second press while captured does not
        // capture again, and a release without a capture frees nothing. The editor is told of the
        // press or release either way.
        if (!captured && window) {
            window->capture_events(source, true, false);
            captured = true;
        }
        editor->on_pointer_press(param ? uint32_t(param->value) : 0, param ? param->bytes[0] : 0);
        return false;
    case ui::act_mouse_up:
        if (captured && window) {
            window->capture_events(source, false, false);
            captured = false;
        }
        editor->on_pointer_release(param ? uint32_t(param->value) : 0);
        return false;
    case ui::act_mouse_move: {
        if (!param)
            return false;
        int width = 0, height = 0;
        // The size is checked before it is divided by; without a valid one the move is dropped.
        ui::get_reference_mode(&width, &height);
        if (width <= 0 || height <= 0)
            return false;
        // Maps 0..width to -1..1 with the centre at 0: at a width of 1024, x = 768 gives 2 * (768
        // - 512) / 1024 = 0.5. The y axis is scaled the same way and not flipped.
        const float x = 2.0f * (param->x - float(width) * 0.5f) / float(width);
        const float y = 2.0f * (param->y - float(height) * 0.5f) / float(height);
        vec3 point;
        editor->on_pointer_move(&point, x, y);
        show_cursor_position(point, editor->tool == TOOL_HEIGHT);
        return false;
    }
    default: return false;
    }
}

bool editor_help_hdl_u::handle(ui::view_u* source, ui::action_type_t code, ui::act_param_t* param)
{
    // Only the low 16 bits are compared, so a value of 0x10001 still counts as Escape.
    const bool escape = code == ui::act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE;
    const bool close = code == ACTION_ACTIVATED && source && source->id == HELP_BUTTON_CLOSE;
    if (escape || close) {
        // The window is only hidden, and the event is consumed, unlike in the heads-up window's
        // handler.
        ui::whide(window_link.get());
        return true;
    }
    return ui::handler_u::handle(source, code, param);
}

}  // namespace morva
