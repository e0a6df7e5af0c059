// signs template: the "Signs Properties" dialog's controls (template 104)
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Lays out the signs dialog as plain data: the layout helpers turn a column and row into a
// rectangle for each control, and the template at the end carries the array with its size and
// control count. The group numbers keep the three radio sets apart. They start at 1 because item()
// without a group, like field(), gives 0.
enum : int { BOARD = 1, ARROW, DIRECTION };

// The list box spans rows 0 to 8, so "Add" can start at row 9 of the same column.
const plat::dialog_control_t controls[] = {
    item(1070, kind_t::list_box, "", 0, 0, 0, 9),
    button(1050, "Add", 0, 9),
    button(1051, "Remove", 0, 10),
    button(1, "Close", 0, 12, true),
    label("Model", 1, 0), field(1020, kind_t::combo, 1, 0),
    label("Side Offset", 1, 1), field(1000, kind_t::edit, 1, 1),
    label("Height", 1, 2), field(1001, kind_t::edit, 1, 2),
    label("Position coef", 1, 3), field(1002, kind_t::edit, 1, 3),
    label("Y rotation", 1, 4), field(1003, kind_t::edit, 1, 4),
    item(1130, kind_t::check, "Follow Road Dir", 1, 5),
    item(1092, kind_t::radio, "#1", 1, 6, BOARD),
    item(1093, kind_t::radio, "#2", 1, 7, BOARD),
    item(1094, kind_t::radio, "#3", 1, 8, BOARD),
    label("Text #1", 1, 9), field(1021, kind_t::combo, 1, 9),
    label("Text #2", 1, 10), field(1022, kind_t::combo, 1, 10),
    label("Road", 1, 11), field(1023, kind_t::combo, 1, 11),
    heading("Arrow", 2, 0),
    item(1095, kind_t::radio, "None", 2, 1, ARROW),
    item(1096, kind_t::radio, "Left", 2, 2, ARROW),
    item(1097, kind_t::radio, "Right", 2, 3, ARROW),
    item(1098, kind_t::radio, "Straight", 2, 4, ARROW),
    heading("Direction", 2, 5),
    item(1099, kind_t::radio, "None", 2, 6, DIRECTION),
    item(1100, kind_t::radio, "N", 2, 7, DIRECTION),
    item(1101, kind_t::radio, "E", 2, 8, DIRECTION),
    item(1102, kind_t::radio, "S", 2, 9, DIRECTION),
    item(1103, kind_t::radio, "W", 2, 10, DIRECTION),
};

}  // namespace

// Rows 0 to 12 are used, hence height(13) = 10 + 13 * 13 = 179 units; a control on row 13 needs a
// larger count here.
const plat::dialog_template_t signs_template = {SIGNS_TEMPLATE, "Signs Properties", width(3), height(13), controls,
                                                sizeof controls / sizeof controls[0]};

}  // namespace morva
