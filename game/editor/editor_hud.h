// editor display: the handlers of the editor's heads-up window (tool, type and grid lists, status lines, buttons, capture area) and of its help window
#pragma once
#include <cstdint>

#include "game/ui/menus/handler_views.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/ui/handler.h"

namespace morva {

class edit_ctrl_u;

// The views of the heads-up window by id.
enum editor_hud_view_t : uint32_t {
    HUD_BUTTON_NEW = 10,
    HUD_BUTTON_OPEN = 20,
    HUD_BUTTON_SAVE = 30,
    HUD_BUTTON_SAVE_BUILD = 35,
    HUD_BUTTON_TEMPLATE = 40,
    HUD_BUTTON_PREVIEW = 50,
    HUD_BUTTON_QUIT = 70,
    HUD_BUTTON_SETTINGS = 80,
    HUD_TEXT_CURSOR = 100,
    HUD_LIST_TOOLS = 110,
    HUD_LIST_TYPES = 120,
    HUD_TEXT_INFO = 130,
    HUD_LIST_GRID = 140,
    HUD_VIEW_SWITCH = 1000,
    HUD_CAPTURE_AREA = 6666,
};
// The longest status line, in characters.
constexpr unsigned HUD_INFO_LIMIT = 255;

namespace ui {

// The heads-up window of the editor: its three lists filled when the window is made, the
// cursor and status lines, the buttons (only with the top camera), and the capture area
// over the 3D view that hands the pointer to the editor.
class editor_hud_hdl_u : public handler_u {
    MV_UNIT_CLASS(editor_hud_hdl_u, handler_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void pre_wdraw() override;

    // "Height : [ y ] " in height mode, else "[ x, z ] ", in the cursor line.
    void show_cursor_position(const vec3& point, bool height_mode);
    // Selects the entry of the list whose datum is the value: 1 selected, 0 refused, -1 when
    // no entry carries it.
    int select_list_datum(uint32_t list_id, uint32_t datum);
    int select_tool(uint32_t tool) { return select_list_datum(HUD_LIST_TOOLS, tool); }
    int select_item_type(uint32_t type) { return select_list_datum(HUD_LIST_TYPES, type); }
    // The step in metres, looked for in centimetres.
    int select_grid_step(float step);
    // At most 255 characters of the text, quotes and typographic quotes dropped.
    void set_info_text(const char* text);
    // The view of the window (public lookup), reported once when the window lacks it.
    view_u* view(uint32_t id);

    bool captured = false;

private:
    void fill_lists();
    handler_views_t m_views;
};

// The help window: Escape or its button 100 hides it; everything else goes to the base.
class editor_help_hdl_u : public handler_u {
    MV_UNIT_CLASS(editor_help_hdl_u, handler_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
};

}  // namespace ui

using ui::editor_help_hdl_u;
using ui::editor_hud_hdl_u;

// The centimetres of a step in metres, rounded halves away from zero in single precision.
uint32_t grid_step_datum(float step);
// The status text as the display shows it: at most limit characters of the text with
// ' ` " and 0x91-0x94, 0xB4 dropped.
void editor_info_filter(char* out, size_t size, const char* text);

}  // namespace morva
