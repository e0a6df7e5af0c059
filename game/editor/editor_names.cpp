// editor names: the tools, the new-item types and the grid steps the editor's display lists, with the ids they stand for
#include "game/editor/editor_names.h"

namespace morva {

// The position is only the display order; the id is the datum. "Height" stands seventh but carries
// 9, so never use an index as a tool id.
const editor_name_t EDITOR_TOOLS[] = {
    {"None", TOOL_NONE},
    {"New Item", TOOL_NEW_ITEM},
    {"Move Item", TOOL_MOVE_ITEM},
    {"Delete", TOOL_DELETE},
    {"Item Properties", TOOL_ITEM_PROPERTIES},
    {"Node Properties", TOOL_NODE_PROPERTIES},
    {"Height", TOOL_HEIGHT},
    {"Place Start", TOOL_PLACE_START},
    {"Rotate X", TOOL_ROTATE_X},
    {"Rotate Y", TOOL_ROTATE_Y},
    {"Rotate Z", TOOL_ROTATE_Z},
    {"Import", TOOL_IMPORT},
    {"Brush", TOOL_BRUSH},
    {"Sign Add", TOOL_SIGN_ADD},
};
// Counted here because the header declares the array without a size, so sizeof works only beside
// the definition.
const size_t EDITOR_TOOL_COUNT = sizeof EDITOR_TOOLS / sizeof EDITOR_TOOLS[0];

// The ids are neither in order nor without gaps: 9 and 12 have no entry.
const editor_name_t EDITOR_ITEM_TYPES[] = {
    {"Road", 2},     {"Prefab", 3},    {"Buildings", 1},       {"Model", 4},       {"Services point", 6},
    {"Cut plane", 7}, {"Mover", 8},    {"City", 11},           {"No Weather", 10}, {"Animated Model", 14},
    {"Company", 5},  {"Parking", 13},  {"Headquarter", 15},
};
const size_t EDITOR_ITEM_TYPE_COUNT = sizeof EDITOR_ITEM_TYPES / sizeof EDITOR_ITEM_TYPES[0];

// Name and datum must agree: the datum times 0.01 becomes the editor's step, so 10 gives 0.1 m.
const editor_name_t EDITOR_GRID_STEPS[] = {
    {"10 cm", 10},   {"1 m", 100},     {"2 m", 200},     {"5 m", 500},     {"10 m", 1000},
    {"20 m", 2000},  {"50 m", 5000},   {"100 m", 10000}, {"200 m", 20000}, {"500 m", 50000},
};
const size_t EDITOR_GRID_STEP_COUNT = sizeof EDITOR_GRID_STEPS / sizeof EDITOR_GRID_STEPS[0];

}  // namespace morva
