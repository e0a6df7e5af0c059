// replacement template: the controls of the "Material / Distance replacement" dialog (template 122)
#include "game/editor/dialogs/replacement_dialog.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Radio groups: one per road flag the dialog can set or clear.
enum : int { SHOW_IN_MAP = 1, NO_TRAFFIC, HALF_STEP, NO_BOUNDARY };

// A material row: its file name over the left column, its choice over the right one.
constexpr plat::dialog_control_t row_name(int row)
{
    return {900 + row, kind_t::static_text, "", 0, false, false, cell(0, 1 + row)};
}
constexpr plat::dialog_control_t row_choice(int row)
{
    return {1020 + row, kind_t::combo, "", 0, false, false, cell(1, 1 + row)};
}
// A flag's label and its pair of radios ("Off" first, the value 0).
constexpr plat::dialog_control_t flag_off(int id, int row, int group)
{
    return {id, kind_t::radio, "Off", group, false, false,
            {int16_t(MARGIN + COLUMN), int16_t(MARGIN + row * ROW), int16_t(COLUMN / 2 - 6), int16_t(ROW - 2)}};
}
constexpr plat::dialog_control_t flag_on(int id, int row, int group)
{
    return {id, kind_t::radio, "On", group, false, false,
            {int16_t(MARGIN + COLUMN + COLUMN / 2), int16_t(MARGIN + row * ROW), int16_t(COLUMN / 2 - 6),
             int16_t(ROW - 2)}};
}

const plat::dialog_control_t controls[] = {
    heading("Material", 0, 0), heading("Replace with", 1, 0),
    row_name(0), row_choice(0), row_name(1), row_choice(1), row_name(2), row_choice(2),
    row_name(3), row_choice(3), row_name(4), row_choice(4), row_name(5), row_choice(5),
    row_name(6), row_choice(6), row_name(7), row_choice(7), row_name(8), row_choice(8),
    row_name(9), row_choice(9), row_name(10), row_choice(10), row_name(11), row_choice(11),
    heading("Show in ui map", 0, 14), flag_off(1090, 14, SHOW_IN_MAP), flag_on(1091, 14, SHOW_IN_MAP),
    heading("No traffic", 0, 15), flag_off(1092, 15, NO_TRAFFIC), flag_on(1093, 15, NO_TRAFFIC),
    heading("Half road step", 0, 16), flag_off(1094, 16, HALF_STEP), flag_on(1095, 16, HALF_STEP),
    heading("No boundary", 0, 17), flag_off(1096, 17, NO_BOUNDARY), flag_on(1097, 17, NO_BOUNDARY),
    button(1050, "Replace", 0, 19, true),
    button(2, "Cancel", 1, 19),
    heading("Distance", 0, 21),
    button(1051, "Default", 0, 22), button(1052, "Close", 1, 22),
    button(1053, "Middle", 0, 23), button(1054, "Far", 1, 23),
};

}  // namespace

const plat::dialog_template_t replacement_template = {REPLACEMENT_TEMPLATE, "Material / Distance replacement",
                                                      width(2), height(24), controls,
                                                      sizeof controls / sizeof controls[0]};

}  // namespace morva
