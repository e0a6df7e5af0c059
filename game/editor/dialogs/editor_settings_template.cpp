// editor settings template: the "Editor Settings" dialog's controls (template 111)
#include "game/editor/dialogs/editor_settings_dialog.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Lays out the settings dialog as a grid of three columns: general controls, nice weather and bad
// weather. The control table feeds the template at the end, and the ids are what ties a control to
// the dialog's handlers. The two radio buttons share one group value.
enum : int { WEATHER = 1 };

const plat::dialog_control_t controls[] = {
    button(1050, "Background Color", 0, 0),
    item(1130, kind_t::check, "Show map", 0, 1),
    label("Sun profile", 0, 2), field(1020, kind_t::combo, 0, 2),
    item(1090, kind_t::radio, "Nice weather", 0, 3, WEATHER),
    item(1091, kind_t::radio, "Bad weather", 0, 4, WEATHER),
    button(1051, "Reload sun_data", 0, 5),
    button(1052, "Save sun_data", 0, 6),
    heading("Nice weather", 1, 0),
    button(1053, "Diffuse color", 1, 1),
    button(1054, "Ambient color", 1, 2),
    button(1057, "Specular color", 1, 3),
    button(1055, "Fog color", 1, 4),
    label("Fog density", 1, 5), field(1000, kind_t::edit, 1, 5),
    label("Skybox", 1, 6), field(1001, kind_t::edit, 1, 6, true),
    heading("Bad weather", 2, 0),
    button(1058, "Diffuse color", 2, 1),
    button(1059, "Ambient color", 2, 2),
    button(1060, "Specular color", 2, 3),
    button(1056, "Fog color", 2, 4),
    label("Fog density", 2, 5), field(1002, kind_t::edit, 2, 5),
    label("Skybox", 2, 6), field(1003, kind_t::edit, 2, 6, true),
    button(1, "Close", 2, 8, true),
};

}  // namespace

// Columns 0 to 2 and rows 0 to 8 are in use, hence 3 and 9. The header's extern declaration gives
// this const external linkage, so its include must stay.
const plat::dialog_template_t editor_settings_template = {EDITOR_SETTINGS_TEMPLATE, "Editor Settings", width(3),
                                                          height(9), controls, sizeof controls / sizeof controls[0]};

}  // namespace morva
