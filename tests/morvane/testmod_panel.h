// test plug-ins' text panel: a view whose marked-up text is compiled into its window's layer, as the game's widgets do
#pragma once
#include <cstdint>

#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {

using ui::view_u;

// A panel as the game's widgets are: its marked-up text compiled into its window's layer.
// It logs the rectangle the text covers ("panel text bounds <l> <t> <r> <b>", reference
// units) for the run tests to look at.
class testmod_panel_u : public view_u {
    MV_UNIT_CLASS(testmod_panel_u, view_u)
public:
    string_dyn_t<> text;

    void zml_precache() override;

private:
    zml_buffer_t m_buffer;
};

// "t_panel NAME TEXT": a panel with the text over the named window's whole area, drawn
// above its views. The class must be registered with the default unit system's bank.
int32_t testmod_panel_command(const cmd_fn_param_t& param);

}  // namespace morva
