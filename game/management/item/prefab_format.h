// prefab descriptor format: the header words, record sizes and field offsets of a .zdd file
#pragma once
#include <cstdint>

namespace morva {

// The layout of a prefab descriptor file: a header of u32 words, then tables of fixed
// records at the offsets the header gives. Every value is little-endian.
namespace prefab_format {
constexpr uint32_t VERSION = 15;
constexpr uint32_t HEADER_WORDS = 17;
constexpr uint32_t HEADER_SIZE = 4 * HEADER_WORDS;
enum header_word_t : uint32_t {
    W_VERSION = 0,
    W_NODES = 1,
    W_CURVES = 2,
    W_SIGNS = 3,
    W_LIGHTS = 4,
    W_NODE_TABLE = 9,
    W_CURVE_TABLE = 10,
    W_SIGN_TABLE = 11,
    W_LIGHT_TABLE = 12,
    W_EDGE_POINTS = 15,
    W_EDGE_NORMALS = 16,
};
constexpr uint32_t NODE_SIZE = 1376;
constexpr uint32_t CURVE_SIZE = 116;
constexpr uint32_t SIGN_SIZE = 60;
constexpr uint32_t LIGHT_SIZE = 32;
constexpr uint32_t EDGE_SIZE = 12;
// A prefab item holds at most this many nodes; each node has this many lanes each way.
constexpr uint32_t MAX_NODES = 6;
constexpr uint32_t LANES = 8;
constexpr uint32_t MAX_LINKS = 4;
constexpr uint32_t NONE = 0xFFFFFFFFu;

// A table of fixed records: the header words of its offset and of its record count, and
// the size of one record.
struct table_t {
    header_word_t offset_word, count_word;
    uint32_t record_size;
};
constexpr table_t NODE_RECORDS{W_NODE_TABLE, W_NODES, NODE_SIZE};
constexpr table_t CURVE_RECORDS{W_CURVE_TABLE, W_CURVES, CURVE_SIZE};
constexpr table_t SIGN_RECORDS{W_SIGN_TABLE, W_SIGNS, SIGN_SIZE};
constexpr table_t LIGHT_RECORDS{W_LIGHT_TABLE, W_LIGHTS, LIGHT_SIZE};

// Node record.
constexpr uint32_t NODE_TERRAIN_FIRST = 0;
constexpr uint32_t NODE_TERRAIN_COUNT = 4;
constexpr uint32_t NODE_POSITION = 8;
constexpr uint32_t NODE_DIRECTION = 20;
constexpr uint32_t NODE_INPUT_LANES = 1312;
constexpr uint32_t NODE_OUTPUT_LANES = 1344;
// Curve record.
constexpr uint32_t CURVE_FLAGS = 8;
constexpr uint32_t CURVE_EXIT_MASK = 12;
constexpr uint32_t CURVE_START = 20;
constexpr uint32_t CURVE_END = 32;
constexpr uint32_t CURVE_START_DIRECTION = 44;
constexpr uint32_t CURVE_END_DIRECTION = 56;
constexpr uint32_t CURVE_LENGTH = 68;
constexpr uint32_t CURVE_SUCCESSORS = 72;
constexpr uint32_t CURVE_PREDECESSORS = 88;
constexpr uint32_t CURVE_SUCCESSOR_COUNT = 104;
constexpr uint32_t CURVE_PREDECESSOR_COUNT = 108;
constexpr uint32_t CURVE_PHASE = 112;
// Sign locator record.
constexpr uint32_t SIGN_POSITION = 8;
constexpr uint32_t SIGN_ROTATION = 20;
constexpr uint32_t SIGN_DEFINITION = 36;
// Traffic-light locator record.
constexpr uint32_t LIGHT_POSITION = 0;
constexpr uint32_t LIGHT_ROTATION = 12;
constexpr uint32_t LIGHT_NODE = 28;
}  // namespace prefab_format

}  // namespace morva
