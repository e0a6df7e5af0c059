// road edge template: the "Road Edge Properties" dialog's controls (template 100)
#include "game/editor/dialogs/road_edge_dialog.h"

#include <array>
#include <cstddef>

#include "game/editor/dialogs/template_layout.h"

namespace morva {

namespace {

using namespace layout;

// Radio groups: one per two-bit choice and one for the road kind.
enum : int { NOISE_L = 1, NOISE_R, TRANSITION_L, TRANSITION_R, SIDEWALK_L, SIDEWALK_R, KIND };

// Column 0 of the dialog. The dialog code finds a control by its number, so an id changed here has
// to change there too. `KIND` joins the three road kinds into one choice, and rows 14 and 18 are
// left empty around the buttons.
constexpr plat::dialog_control_t road_controls[] = {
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
};

// The labelled fields of a side, rows 1 to 12.
struct side_field_t {
    // The unnamed namespace keeps this type apart from the `side_field_t` in the dialog's own
    // source.
    const char* label;
    kind_t kind;
};
// Paired by position with `side_t::fields`: entry 1, "Model dist", takes id 1011 on the left and
// 1010 on the right. A new entry needs an id at the same place in both sides.
constexpr side_field_t SIDE_FIELDS[] = {
    {"Road height offset", kind_t::edit}, {"Model dist", kind_t::edit},     {"Model offset", kind_t::edit},
    {"Railing offset", kind_t::edit},     {"Model", kind_t::combo},         {"Railing", kind_t::combo},
    {"Terrain Shader", kind_t::combo},    {"Quad Count", kind_t::edit},     {"Profile coef.", kind_t::edit},
    {"Terrain profile", kind_t::combo},   {"Vegetation", kind_t::combo},    {"Sidewalk", kind_t::combo},
};
constexpr int SIDE_FIELD_COUNT = sizeof SIDE_FIELDS / sizeof SIDE_FIELDS[0];

// One side's column: its heading, the ids of its fields, checks and radios, its radio groups,
// the id of its sidewalk size heading and the texts of the sizes.
struct side_t {
    int column;
    const char* heading;
    int fields[SIDE_FIELD_COUNT];
    int invert_railing, shift_models;
    int noise[3], noise_group;
    int transition[3], transition_group;
    // The right side's heading needs a fixed id because the dialog retitles it when the road kind
    // changes.
    int sidewalk_heading;
    int sidewalk[4], sidewalk_group;
    const char* sidewalk_texts[4];
};
// Radios stand in the order shown, not by stored value: 1105 comes first and reads "2 m", while
// the dialog stores 2 for it.
constexpr side_t LEFT_SIDE = {1, "Left", {1004, 1011, 1008, 1006, 1023, 1022, 1024, 1000, 1001, 1028, 1030, 1033},
                              1130, 1132, {1092, 1091, 1090}, NOISE_L, {1098, 1097, 1096}, TRANSITION_L,
                              label_id(1, 23), {1105, 1106, 1107, 1112}, SIDEWALK_L, {"2 m", "8 m", "12 m", "0 m"}};
// The dialog relabels heading 900 and radios 1108 to 1110 for terrain; the texts here equal the
// ones it puts back for the other kinds.
constexpr side_t RIGHT_SIDE = {2, "Right", {1005, 1010, 1009, 1007, 1027, 1026, 1025, 1002, 1003, 1029, 1031, 1034},
                               1131, 1133, {1095, 1094, 1093}, NOISE_R, {1101, 1100, 1099}, TRANSITION_R,
                               900, {1108, 1109, 1110, 1111}, SIDEWALK_R, {"2m", "8m", "12m", "0 m"}};

constexpr size_t ROAD_COUNT = sizeof road_controls / sizeof road_controls[0];
// Has to equal the number of controls `make_controls` writes for a side: 1 + 24 + 2 + 4 + 4 + 5 =
// 40, which with the 23 road controls makes 103. If the count is too small the build fails on a
// write past the array; if it is too large, zeroed controls are left at the end.
constexpr size_t SIDE_COUNT = 1 + 2 * SIDE_FIELD_COUNT + 2 + 4 + 4 + 5;
using controls_t = std::array<plat::dialog_control_t, ROAD_COUNT + 2 * SIDE_COUNT>;

// The road's column, then the left and the right side's, top to bottom.
constexpr controls_t make_controls()
{
    controls_t out{};
    size_t n = 0;
    for (const plat::dialog_control_t& c : road_controls)
        out[n++] = c;
    for (const side_t& s : {LEFT_SIDE, RIGHT_SIDE}) {
        const int c = s.column;
        out[n++] = heading(s.heading, c, 0);
        // The heading holds row 0, so field i sits on row i + 1; the twelve fields end on row 12
        // and the checks follow on 13.
        for (int i = 0; i < SIDE_FIELD_COUNT; ++i) {
            out[n++] = label(SIDE_FIELDS[i].label, c, i + 1);
            out[n++] = field(s.fields[i], SIDE_FIELDS[i].kind, c, i + 1);
        }
        out[n++] = item(s.invert_railing, kind_t::check, "Invert railing", c, 13);
        out[n++] = item(s.shift_models, kind_t::check, "Shift models", c, 14);
        out[n++] = heading("Noise power", c, 15);
        // Paired with the ids by position: on the left side 1092 reads "100%", and the dialog
        // stores 0 for it.
        const char* const noise[] = {"100%", "50%", "0%"};
        for (int i = 0; i < 3; ++i)
            out[n++] = item(s.noise[i], kind_t::radio, noise[i], c, 16 + i, s.noise_group);
        out[n++] = heading("Transition", c, 19);
        const char* const transition[] = {"16", "8", "4"};
        for (int i = 0; i < 3; ++i)
            out[n++] = item(s.transition[i], kind_t::radio, transition[i], c, 20 + i, s.transition_group);
        out[n++] = item(s.sidewalk_heading, kind_t::static_text, "Sidewalk size", c, 23);
        // The last of these lands on row 27, which is why the template is 28 rows high.
        for (int i = 0; i < 4; ++i)
            out[n++] = item(s.sidewalk[i], kind_t::radio, s.sidewalk_texts[i], c, 24 + i, s.sidewalk_group);
    }
    return out;
}
constexpr controls_t controls = make_controls();

}  // namespace

// Takes a pointer into `controls`, which has static storage, so the pointer stays valid for as
// long as the program runs.
const plat::dialog_template_t road_edge_template = {ROAD_EDGE_TEMPLATE, "Road Edge Properties", width(3), height(28),
                                                    controls.data(), int(controls.size())};

}  // namespace morva
