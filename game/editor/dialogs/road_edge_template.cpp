// road edge template: the "Road Edge Properties" dialog's controls (template 100)
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Radio groups: one per two-bit choice and one for the road kind.
enum : int { NOISE_L = 1, NOISE_R, TRANSITION_L, TRANSITION_R, SIDEWALK_L, SIDEWALK_R, KIND };

const plat::dialog_control_t controls[] = {
    // The road.
    label("Road type", 0, 0), field(1020, kind_t::combo, 0, 0),
    label("Road shader", 0, 1), field(1021, kind_t::combo, 0, 1),
    label("Center shader", 0, 2), field(1032, kind_t::combo, 0, 2),
    label("Distance type", 0, 3), field(1035, kind_t::combo, 0, 3),
    item(1102, kind_t::radio, "Road", 0, 4, KIND),
    item(1103, kind_t::radio, "City road", 0, 5, KIND),
    item(1104, kind_t::radio, "Terrain", 0, 6, KIND),
    item(1134, kind_t::check, "No Traffic", 0, 7),
    item(1135, kind_t::check, "Half road step", 0, 8),
    item(1136, kind_t::check, "Show in ui map", 0, 9),
    item(1137, kind_t::check, "No speed signs", 0, 10),
    item(1138, kind_t::check, "No Boundary", 0, 11),
    item(1139, kind_t::check, "No random sign", 0, 12),
    item(1140, kind_t::check, "Cracks", 0, 13),
    button(1051, "Reset Stamps", 0, 15),
    button(891, "Edit Signs", 0, 16),
    button(890, "Use as defaults", 0, 17),
    button(1, "OK", 0, 19, true),
    button(2, "Cancel", 0, 20),
    // The left side.
    heading("Left", 1, 0),
    label("Road height offset", 1, 1), field(1004, kind_t::edit, 1, 1),
    label("Model dist", 1, 2), field(1011, kind_t::edit, 1, 2),
    label("Model offset", 1, 3), field(1008, kind_t::edit, 1, 3),
    label("Railing offset", 1, 4), field(1006, kind_t::edit, 1, 4),
    label("Model", 1, 5), field(1023, kind_t::combo, 1, 5),
    label("Railing", 1, 6), field(1022, kind_t::combo, 1, 6),
    label("Terrain Shader", 1, 7), field(1024, kind_t::combo, 1, 7),
    label("Quad Count", 1, 8), field(1000, kind_t::edit, 1, 8),
    label("Profile coef.", 1, 9), field(1001, kind_t::edit, 1, 9),
    label("Terrain profile", 1, 10), field(1028, kind_t::combo, 1, 10),
    label("Vegetation", 1, 11), field(1030, kind_t::combo, 1, 11),
    label("Sidewalk", 1, 12), field(1033, kind_t::combo, 1, 12),
    item(1130, kind_t::check, "Invert railing", 1, 13),
    item(1132, kind_t::check, "Shift models", 1, 14),
    heading("Noise power", 1, 15),
    item(1092, kind_t::radio, "100%", 1, 16, NOISE_L),
    item(1091, kind_t::radio, "50%", 1, 17, NOISE_L),
    item(1090, kind_t::radio, "0%", 1, 18, NOISE_L),
    heading("Transition", 1, 19),
    item(1098, kind_t::radio, "16", 1, 20, TRANSITION_L),
    item(1097, kind_t::radio, "8", 1, 21, TRANSITION_L),
    item(1096, kind_t::radio, "4", 1, 22, TRANSITION_L),
    heading("Sidewalk size", 1, 23),
    item(1105, kind_t::radio, "2 m", 1, 24, SIDEWALK_L),
    item(1106, kind_t::radio, "8 m", 1, 25, SIDEWALK_L),
    item(1107, kind_t::radio, "12 m", 1, 26, SIDEWALK_L),
    item(1112, kind_t::radio, "0 m", 1, 27, SIDEWALK_L),
    // The right side.
    heading("Right", 2, 0),
    label("Road height offset", 2, 1), field(1005, kind_t::edit, 2, 1),
    label("Model dist", 2, 2), field(1010, kind_t::edit, 2, 2),
    label("Model offset", 2, 3), field(1009, kind_t::edit, 2, 3),
    label("Railing offset", 2, 4), field(1007, kind_t::edit, 2, 4),
    label("Model", 2, 5), field(1027, kind_t::combo, 2, 5),
    label("Railing", 2, 6), field(1026, kind_t::combo, 2, 6),
    label("Terrain Shader", 2, 7), field(1025, kind_t::combo, 2, 7),
    label("Quad Count", 2, 8), field(1002, kind_t::edit, 2, 8),
    label("Profile coef.", 2, 9), field(1003, kind_t::edit, 2, 9),
    label("Terrain profile", 2, 10), field(1029, kind_t::combo, 2, 10),
    label("Vegetation", 2, 11), field(1031, kind_t::combo, 2, 11),
    label("Sidewalk", 2, 12), field(1034, kind_t::combo, 2, 12),
    item(1131, kind_t::check, "Invert railing", 2, 13),
    item(1133, kind_t::check, "Shift models", 2, 14),
    heading("Noise power", 2, 15),
    item(1095, kind_t::radio, "100%", 2, 16, NOISE_R),
    item(1094, kind_t::radio, "50%", 2, 17, NOISE_R),
    item(1093, kind_t::radio, "0%", 2, 18, NOISE_R),
    heading("Transition", 2, 19),
    item(1101, kind_t::radio, "16", 2, 20, TRANSITION_R),
    item(1100, kind_t::radio, "8", 2, 21, TRANSITION_R),
    item(1099, kind_t::radio, "4", 2, 22, TRANSITION_R),
    item(900, kind_t::static_text, "Sidewalk size", 2, 23),
    item(1108, kind_t::radio, "2m", 2, 24, SIDEWALK_R),
    item(1109, kind_t::radio, "8m", 2, 25, SIDEWALK_R),
    item(1110, kind_t::radio, "12m", 2, 26, SIDEWALK_R),
    item(1111, kind_t::radio, "0 m", 2, 27, SIDEWALK_R),
};

}  // namespace

const plat::dialog_template_t road_edge_template = {ROAD_EDGE_TEMPLATE, "Road Edge Properties", width(3), height(28),
                                                    controls, sizeof controls / sizeof controls[0]};

}  // namespace morva
