// item templates: the controls of the item and node property dialogs (templates 102, 105, 109, 110, 112, 115 to 117, 119 and 123)
#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Builds the property dialogs of map items and nodes from static control tables placed on a column
// and row grid. Shared macros add the confirming buttons and the node list buttons, so these have
// the same ids in the dialogs using them. The tables come first, and TEMPLATE then wraps each with
// its id, caption and size. Its last argument must be a true array, since the control count is
// taken with sizeof, which a pointer would falsify.
#define TEMPLATE(name, id, caption, columns, rows, controls) \
    const plat::dialog_template_t name = {id, caption, width(columns), height(rows), controls, \
                                          sizeof controls / sizeof controls[0]}

// OK, Cancel and "Use as defaults" on the row given.
#define CONFIRM(row) button(1, "OK", 0, row, true), button(2, "Cancel", 1, row), button(890, "Use as defaults", 1, row + 1)
// Fills both columns of one row. The four tables using it belong to the dialogs derived from
// node_list_dialog_t, whose shared on_button receives these ids.
#define NODE_LIST(row) button(1050, "Append node", 0, row), button(1051, "Remove last node", 1, row)

// CONFIRM takes the row given and the one below, so a template needs two rows more than its
// argument: CONFIRM(3) here goes with 5 rows.
const plat::dialog_control_t animated_controls[] = {
    label("Quest", 0, 0), field(1020, kind_t::combo, 0, 0),
    NODE_LIST(1),
    CONFIRM(3),
};

// Column 1 has its own rows beside the combos. The static text 902 starts empty on row 4, below
// both columns.
const plat::dialog_control_t buildings_controls[] = {
    label("Buildings scheme", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("First Building", 0, 1), field(1021, kind_t::combo, 0, 1),
    label("Look :", 0, 2), field(1022, kind_t::combo, 0, 2),
    label("Distance type", 0, 3), field(1023, kind_t::combo, 0, 3),
    label("Rnd seed", 1, 0), field(1000, kind_t::edit, 1, 0),
    item(1130, kind_t::check, "No Acc", 1, 1),
    item(902, kind_t::static_text, "", 0, 4),
    CONFIRM(6),
};

const plat::dialog_control_t city_controls[] = {
    label("City", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("Width", 0, 1), field(1000, kind_t::edit, 0, 1),
    label("Height", 0, 2), field(1001, kind_t::edit, 0, 2),
    CONFIRM(4),
};

const plat::dialog_control_t company_controls[] = {
    label("Company", 0, 0), field(1020, kind_t::combo, 0, 0),
    NODE_LIST(1),
    CONFIRM(3),
};

// Position, rotation and scale take three edits each, with ids running on from 1000 to 1008 across
// the rows. The label stands once per row, in column 0.
const plat::dialog_control_t model_controls[] = {
    label("Position", 0, 0), field(1000, kind_t::edit, 0, 0), field(1001, kind_t::edit, 1, 0),
    field(1002, kind_t::edit, 2, 0),
    label("Rotation", 0, 1), field(1003, kind_t::edit, 0, 1), field(1004, kind_t::edit, 1, 1),
    field(1005, kind_t::edit, 2, 1),
    label("Scale", 0, 2), field(1006, kind_t::edit, 0, 2), field(1007, kind_t::edit, 1, 2),
    field(1008, kind_t::edit, 2, 2),
    label("Model", 0, 3), field(1020, kind_t::combo, 0, 3),
    label("Variant", 0, 4), field(1021, kind_t::combo, 0, 4),
    label("Distance type :", 0, 5), field(1022, kind_t::combo, 0, 5),
    CONFIRM(7),
};

// The check boxes reach row 4 in column 1, so the node buttons, which span both columns, can start
// no higher than row 5.
const plat::dialog_control_t mover_controls[] = {
    label("Mover model", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("Speed", 0, 1), field(1000, kind_t::edit, 0, 1),
    label("Delay at end", 0, 2), field(1001, kind_t::edit, 0, 2),
    label("Distance type", 0, 3), field(1021, kind_t::combo, 0, 3),
    item(1130, kind_t::check, "Active during day", 1, 0),
    item(1131, kind_t::check, "Active during night", 1, 1),
    item(1132, kind_t::check, "Bounce at end", 1, 2),
    item(1133, kind_t::check, "Follow dir", 1, 3),
    item(1134, kind_t::check, "Use curved path", 1, 4),
    NODE_LIST(5),
    CONFIRM(7),
};

// Control ids are local to a dialog: 1000 and 1001 are width and height here and in the city
// table, but speed and delay for a mover.
const plat::dialog_control_t no_weather_controls[] = {
    label("Width", 0, 0), field(1000, kind_t::edit, 0, 0),
    label("Height", 0, 1), field(1001, kind_t::edit, 0, 1),
    CONFIRM(3),
};

// Uses three columns like the model table, so position and direction keep their three values side
// by side.
const plat::dialog_control_t node_controls[] = {
    item(900, kind_t::static_text, "", 0, 0),
    label("Position", 0, 1), field(1000, kind_t::edit, 0, 1), field(1001, kind_t::edit, 1, 1),
    field(1002, kind_t::edit, 2, 1),
    label("Direction", 0, 2), field(1003, kind_t::edit, 0, 2), field(1004, kind_t::edit, 1, 2),
    field(1005, kind_t::edit, 2, 2),
    label("Forward item", 0, 3), field(1006, kind_t::edit, 0, 3, true), field(1007, kind_t::edit, 1, 3, true),
    label("Backward item", 0, 4), field(1008, kind_t::edit, 0, 4, true), field(1009, kind_t::edit, 1, 4, true),
    label("Road name", 0, 5), field(1020, kind_t::combo, 0, 5),
    item(1130, kind_t::check, "Disable city arrow", 1, 5),
    item(1131, kind_t::check, "Show road name in UI map", 2, 5),
    CONFIRM(7),
};

// No fields of its own, so the node buttons begin on row 0.
const plat::dialog_control_t parking_controls[] = {
    NODE_LIST(0),
    CONFIRM(2),
};

const plat::dialog_control_t misc_controls[] = {
    label("Services type", 0, 0), field(1020, kind_t::combo, 0, 0),
    CONFIRM(2),
};

#undef CONFIRM
#undef NODE_LIST

}  // namespace

// A const at namespace scope is internal to its source unless declared extern before;
// item_dialogs.h does that, and without it the other sources could not link to these templates.
TEMPLATE(animated_model_item_template, ANIMATED_MODEL_ITEM_TEMPLATE, "Animated Model Item Properties", 2, 5,
         animated_controls);
TEMPLATE(buildings_edge_template, BUILDINGS_EDGE_TEMPLATE, "Buildings Edge Properties", 2, 8, buildings_controls);
TEMPLATE(city_item_template, CITY_ITEM_TEMPLATE, "City Item Properties", 2, 6, city_controls);
TEMPLATE(company_template, COMPANY_TEMPLATE, "Company Properties", 2, 5, company_controls);
// Three columns, for the three edits per row.
TEMPLATE(model_item_template, MODEL_ITEM_TEMPLATE, "Model Item Properties", 3, 9, model_controls);
TEMPLATE(mover_template, MOVER_TEMPLATE, "Mover Properties", 2, 9, mover_controls);
TEMPLATE(no_weather_item_template, NO_WEATHER_ITEM_TEMPLATE, "No Weather Item Properties", 2, 5,
         no_weather_controls);
TEMPLATE(node_template, NODE_TEMPLATE, "Node Properties", 3, 9, node_controls);
TEMPLATE(parking_place_template, PARKING_PLACE_TEMPLATE, "Parking Place Properties", 2, 4, parking_controls);
// Despite its caption, this is the dialog opened for services items.
TEMPLATE(misc_item_template, MISC_ITEM_TEMPLATE, "Misc Item Properties", 2, 4, misc_controls);

#undef TEMPLATE

}  // namespace morva
