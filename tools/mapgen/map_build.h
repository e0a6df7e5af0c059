// map building: a read map source made into the world's nodes and items and saved as a binary map
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapgen/map_source.h"

namespace morva {
class base_ctrl_u;
}

namespace morva::mapgen {

// The item kinds mapgen knows, in the order their item classes came.
const std::vector<map_kind_t>& known_kinds();

// Makes the source's start position, nodes and items in the world, which is the current
// controller: nodes with find_or_create_node in file order, then every item from the item
// factory, filled by its kind, placed on its nodes as the editor places it and bounded.
// False after one report "mapgen: FILE:LINE: what".
bool build_map(const map_source_t& source, base_ctrl_u& world);

// Whether the game would read back every item build_map made from the source: each item's
// values within what the world holds (item_values_hold), and every square kilometre within
// what it may stand (map_work_holds). False after one report "mapgen: FILE:LINE: what" at
// the first item that is not, or that takes a square past its bound.
bool check_item_values(const map_source_t& source, const base_ctrl_u& world);

// The world saved as a binary map into bytes; false (the save reported it) when a write
// failed.
bool save_map_bytes(base_ctrl_u& world, std::vector<uint8_t>& out);

}  // namespace morva::mapgen
