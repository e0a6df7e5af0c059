// prefab edge templates: the "Prefab Edge Properties" dialogs' controls (templates 101 and 103)
#include "game/editor/dialogs/prefab_edge_dialog.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Lays out the controls of the two prefab edge dialogs, the full one in two columns and the small
// one in a single column. Each label shares its column and row with the field after it. The ids
// are the link to the dialog code, which reaches the controls through constants with the same
// numbers, so an id changed here has to change there too. The fields 1025 to 1028 must stay
// consecutive, as the code adds the light number to the first.
const plat::dialog_control_t full_controls[] = {
    label("Prefab model", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("Prefab look", 0, 1), field(1030, kind_t::combo, 0, 1),
    label("Navigation", 0, 2), field(1031, kind_t::combo, 0, 2),
    label("Rotation X", 0, 3), field(1005, kind_t::edit, 0, 3),
    label("Rotation Y", 0, 4), field(1002, kind_t::edit, 0, 4),
    label("Rotation Z", 0, 5), field(1003, kind_t::edit, 0, 5),
    label("Origin", 0, 6), field(1004, kind_t::edit, 0, 6, true),
    label("Distance type", 0, 7), field(1029, kind_t::combo, 0, 7),
    item(1130, kind_t::check, "Use traffic light", 0, 8),
    item(1131, kind_t::check, "No Boundary", 0, 9),
    item(1132, kind_t::check, "Show in ui map", 0, 10),
    item(1133, kind_t::check, "State Border", 0, 11),
    label("Node #", 1, 0), field(1021, kind_t::combo, 1, 0),
    label("Terrain shader", 1, 1), field(1022, kind_t::combo, 1, 1),
    label("Terrain profile", 1, 2), field(1023, kind_t::combo, 1, 2),
    label("Quad Count", 1, 3), field(1000, kind_t::edit, 1, 3),
    label("Profile coef.", 1, 4), field(1001, kind_t::edit, 1, 4),
    label("Vegetation", 1, 5), field(1024, kind_t::combo, 1, 5),
    label("Node 0", 1, 6), field(1025, kind_t::combo, 1, 6),
    label("Node 1", 1, 7), field(1026, kind_t::combo, 1, 7),
    label("Node 2", 1, 8), field(1027, kind_t::combo, 1, 8),
    label("Node 3", 1, 9), field(1028, kind_t::combo, 1, 9),
    button(890, "Use as defaults", 1, 11),
    button(1, "OK", 0, 13, true),
    button(2, "Cancel", 1, 13),
};

// Ids mean something else here than in the full dialog: 1021 is the look list, not the node list,
// and 1002 is rotation X, not Y. The dialog code keeps a separate set of constants for them.
const plat::dialog_control_t small_controls[] = {
    label("Prefab model", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("Origin", 0, 1), field(1022, kind_t::combo, 0, 1),
    label("Prefab look", 0, 2), field(1021, kind_t::combo, 0, 2),
    label("Rotation X", 0, 3), field(1002, kind_t::edit, 0, 3),
    label("Rotation Y", 0, 4), field(1001, kind_t::edit, 0, 4),
    label("Rotation Z", 0, 5), field(1000, kind_t::edit, 0, 5),
    button(1, "OK", 0, 7, true),
    button(2, "Cancel", 0, 8),
};

}  // namespace

// The size covers the grid used above, columns 0 to 1 and rows 0 to 13. The control count comes
// from the array, so added controls are counted by themselves, but a new row needs a larger
// height.
const plat::dialog_template_t prefab_edge_template = {PREFAB_EDGE_TEMPLATE, "Prefab Edge Properties", width(2),
                                                      height(14), full_controls,
                                                      sizeof full_controls / sizeof full_controls[0]};
// Nine rows, 0 to 8, in one column.
const plat::dialog_template_t prefab_edge_small_template = {PREFAB_EDGE_SMALL_TEMPLATE, "Prefab Edge Properties",
                                                            width(1), height(9), small_controls,
                                                            sizeof small_controls / sizeof small_controls[0]};

}  // namespace morva
