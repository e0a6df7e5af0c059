// test plug-ins' text panel: a view whose marked-up text is compiled into its window's layer, as the game's widgets do
#include "tests/morvane/testmod_panel.h"

#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/r_context.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {

void testmod_panel_u::zml_precache()
{
    ui::window_u* window = root_window();
    r_context_t* rc = ui::context();
    if (!window || !rc)
        return;
    int32_t width = 0, height = 0;
    rc->get_size(&width, &height);
    zml_set_bounds(width, height, get_coords(), p2p_zml);
    // The rectangle the text covers, in reference units, for the run tests to look at.
    ui_rect_t bounds;
    zml_get_bounds(text.c_str(), &bounds);
    message("panel text bounds %.2f %.2f %.2f %.2f", bounds.left, bounds.top, bounds.right, bounds.bottom);
    zml_render(text.c_str());
    zml_buffer_get(&m_buffer, false);
    window->precache_layer = window->code2layer(layer, false);
    if (window->precache_layer)
        window->precache_layer->precache(&m_buffer, 0.0f, 0.0f);
    window->precache_layer = nullptr;
}

MV_UNIT_DEFINE(testmod_panel_u, MV_ATTR(text, UA_TEXT, nullptr))

int32_t testmod_panel_command(const cmd_fn_param_t& param)
{
    ui::window_u* window = param.args.count() >= 3 ? ui::wget("", param.args[1].c_str(), false) : nullptr;
    unit_system_t* system = unit_system_t::get_default();
    if (!window || !system)
        return CMD_FAILED;
    // The window takes the panel over.
    owner_ptr_t<ui::view_u> panel;
    panel.set(system->create_unit(testmod_panel_u::unit_descriptor));
    if (!panel)
        return CMD_FAILED;
    static_cast<testmod_panel_u*>(panel.get())->text.copy(param.args[2]);
    panel->set_coords(window->get_coords(), false);
    panel->layer = 100;
    window->_insert_view(panel, nullptr);
    return CMD_DONE;
}

}  // namespace morva
