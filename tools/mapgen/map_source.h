// map sources: the text that mapgen turns into a binary map, read into start position, nodes and items
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mvcore/math/vec_names.h"

namespace morva {
class kdop_item_u;
}

namespace morva::mapgen {

// The language, one statement a line; "#" starts a comment outside double quotes, words
// are split at blanks, a quoted word takes \" and \\, numbers take C prefixes (0x, a
// leading 0 for octal):
//
//   start X Y Z                      at most once; 0 0 0 without it
//   node NAME X Y Z [dir=DX,DY,DZ] [flags=N] [road_name=N]
//   item TYPE NAME [view_class=N] [flags=N] [nodes=A,B,...] [keys of the kind]
//
// Names are shared by nodes and items and must differ. TYPE is an item type name of the
// game's item factory ("road_item"); an item is made only of a kind mapgen knows, and a
// kind names the keys of its own fields. Nodes are made in file order, then items in file
// order, each placed on its nodes as the map editor places it.

// One key=value word of an item.
struct map_key_t {
    std::string key;
    std::string value;
};

// A kind of map item mapgen can place.
struct map_kind_t {
    std::string type_name;          // the factory's type name of the class
    std::vector<std::string> keys;  // the keys of the kind's own fields
    std::vector<std::string> repeatable;  // those of them that may be given more than once
    bool link_nodes = false;        // placed between two nodes with link_nodes, else node by node
    bool place_from_first = false;  // placed with link_nodes from its first node alone
    bool node_list = false;         // takes its nodes in order as its list, node 0 its start
    // Reads the kind's keys (only those listed above reach it) into a new item; false with
    // what is wrong.
    std::function<bool(kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what)> fill;
    // What the editor's dialog sets once the item is placed (null when nothing): the same
    // keys, read again after placing and before the bounds.
    std::function<bool(kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what)> placed;
};

struct map_node_source_t {
    std::string name;
    uint32_t line = 0;
    vec3 position{0.0f, 0.0f, 0.0f};
    vec3 direction{1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    uint8_t road_name = 255;
};

struct map_item_source_t {
    std::string name;
    uint32_t line = 0;
    uint32_t type = 0;
    const map_kind_t* kind = nullptr;
    uint8_t view_class = 0;
    uint32_t flags = 0;
    std::vector<unsigned> nodes;  // positions in map_source_t::nodes
    std::vector<map_key_t> keys;  // the kind's keys, in source order
};

struct map_source_t {
    std::string path;
    vec3 start{0.0f, 0.0f, 0.0f};
    std::vector<map_node_source_t> nodes;
    std::vector<map_item_source_t> items;
};

// Reads a source file with the kinds mapgen knows (kinds must outlive the result). False
// after one report "mapgen: FILE:LINE: what" on the standard error.
bool read_map_source(const std::string& path, const std::vector<map_kind_t>& kinds, map_source_t& out);
// The same over text already read; path names it in reports.
bool parse_map_source(const std::string& path, const std::string& text, const std::vector<map_kind_t>& kinds,
                      map_source_t& out);

// Reports "mapgen: FILE:LINE: what" on the standard error and returns false.
bool report(const std::string& path, uint32_t line, const std::string& what);

}  // namespace morva::mapgen
