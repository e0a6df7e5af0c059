// tool templates: the controls of the Find (108) and Select Stamp (107) dialogs
#include "game/editor/dialogs/template_layout.h"
#include "game/editor/dialogs/tool_dialogs.h"

namespace morva {

namespace {

using namespace layout;

// Lays out the Find and Select Stamp dialogs as control arrays on the shared grid, each wrapped in
// a template with its size and count. The ids have to match the constants the dialog code reads
// its controls by.
const plat::dialog_control_t find_controls[] = {
    label("Edge index", 0, 0), field(1000, kind_t::edit, 0, 0),
    label("Node idex", 0, 1), field(1001, kind_t::edit, 0, 1),
    label("City", 0, 2), field(1020, kind_t::combo, 0, 2),
    label("Road name", 0, 3), field(1021, kind_t::combo, 0, 3),
    button(1, "Find", 0, 5, true),
    button(2, "Cancel", 0, 6),
};

// Each list starts below its heading and spans rows 1 to 8.
const plat::dialog_control_t stamp_controls[] = {
    heading("Stamp", 0, 0),
    item(1070, kind_t::list_box, "", 0, 1, 0, 8),
    heading("Material", 1, 0),
    item(1071, kind_t::list_box, "", 1, 1, 0, 8),
    button(1, "OK", 1, 10, true),
};

}  // namespace

// The last button is on row 6, so seven rows give a height of 10 + 7 * 13 = 101 units.
const plat::dialog_template_t find_template = {FIND_TEMPLATE, "Find", width(1), height(7), find_controls,
                                               sizeof find_controls / sizeof find_controls[0]};
const plat::dialog_template_t select_stamp_template = {SELECT_STAMP_TEMPLATE, "Select Stamp", width(2), height(11),
                                                       stamp_controls, sizeof stamp_controls / sizeof stamp_controls[0]};

}  // namespace morva
