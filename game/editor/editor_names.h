// editor names: the tools, the new-item types and the grid steps the editor's display lists, with the ids they stand for
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

// The editor's tools by id (the id is what the controller stores, compares and saves).
enum editor_tool_t : uint32_t {
    TOOL_NONE = 0,
    TOOL_NEW_ITEM = 1,
    TOOL_MOVE_ITEM = 2,
    TOOL_DELETE = 3,
    TOOL_ITEM_PROPERTIES = 4,
    TOOL_NODE_PROPERTIES = 5,
    TOOL_PLACE_START = 6,
    TOOL_IMPORT = 7,
    TOOL_BRUSH = 8,
    TOOL_HEIGHT = 9,
    TOOL_ROTATE_X = 10,
    TOOL_ROTATE_Y = 11,
    TOOL_ROTATE_Z = 12,
    TOOL_SIGN_ADD = 13,
};

// One entry of a list the display fills: the name shown and the datum it carries.
struct editor_name_t {
    const char* name;
    uint32_t datum;
};

// The tools in the display's order (14), each with its tool id.
extern const editor_name_t EDITOR_TOOLS[];
extern const size_t EDITOR_TOOL_COUNT;
// The item types "New Item" can create, in the display's order (13), each with its item
// type id.
extern const editor_name_t EDITOR_ITEM_TYPES[];
extern const size_t EDITOR_ITEM_TYPE_COUNT;
// The grid steps in the display's order (10), each with its length in centimetres.
extern const editor_name_t EDITOR_GRID_STEPS[];
extern const size_t EDITOR_GRID_STEP_COUNT;

}  // namespace morva
