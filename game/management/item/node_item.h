// map nodes: the points that anchor map items, with their record in the binary map
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"

namespace morva {

// Node flags.
enum node_flag_t : uint32_t {
    NF_ITEM_START = 0x1,          // the start node of an edge item, the first of a one-node or list item
    NF_SHOW_ROAD_NAME = 0x2,      // show the road name on the interface map
    NF_HANDLE = 0x4,              // shapes one item only and never joins the network
    NF_CLOSED_ROAD = 0x8,         // belongs to a road closed to traffic
    NF_IN_CITY = 0x1000000,       // lies inside a city area
    NF_NO_CITY_ARROW = 0x2000000, // the city arrow is not shown
    NF_VISITED = 0x80000000u,     // visit mark of the road-name walk, always cleared again
};

// The node record: position, direction, backward and forward item index, flags and the
// road name index.
constexpr uint32_t NODE_RECORD_SIZE = 37;
// A node without a road name.
constexpr uint8_t NODE_NO_ROAD_NAME = 255;

// A point of the road network and the anchor of map items: a position, the direction of
// travel from the item that ends here (backward) to the item that starts here (forward).
// Nodes are anonymous units without attributes, kept in the controller's node array and
// written to the binary map after the items.
class node_item_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(node_item_u, unit_base_t)
public:
    // Lets go of both items.
    void destroy() override;

    // Takes position, direction, flags and road name index of another node (not its items).
    virtual void copy_from(const node_item_u* node);
    // Writes the node record, the items as their indices in the controller's item array;
    // true only if every write succeeded.
    virtual bool save(file_t& file);
    // Reads the node record; item indices are offset by item_base, the item count before
    // this file. An index past the controller's items is reported and leaves its item as
    // it was; the answer is the AND of the reads, and false (reported with the file's name)
    // for a node outside the world (is_world_position) or without a direction
    // (is_node_direction).
    virtual bool load(file_t& file, uint32_t item_base);
    // The editor's node dialog; without the map editor nothing is edited and 0 answered.
    virtual int32_t edit_properties();

    // The direction as a unit vector, as curves and placements take it whatever length the
    // map or the editor gave it; a direction without a length is answered as it is.
    vec3 unit_direction() const;

    // The 24-bit position in the controller's node array, numbered before a map is saved.
    uint32_t get_node_index() const
    {
        return uint32_t(node_index[0]) | uint32_t(node_index[1]) << 8 | uint32_t(node_index[2]) << 16;
    }
    void set_node_index(uint32_t index)
    {
        node_index[0] = uint8_t(index);
        node_index[1] = uint8_t(index >> 8);
        node_index[2] = uint8_t(index >> 16);
    }

    vec3 position = vec3(0.0f, 0.0f, 0.0f);
    vec3 direction = vec3(1.0f, 0.0f, 0.0f);
    ref_ptr_t<kdop_item_u> backward_item;
    ref_ptr_t<kdop_item_u> forward_item;
    uint32_t flags = 0;
    uint8_t road_name_index = NODE_NO_ROAD_NAME;
    uint8_t node_index[3] = {0, 0, 0};
    uint32_t serial = next_serial();

private:
    // The process-wide node counter: each new node takes its value, then it grows.
    static uint32_t next_serial();
};

// A direction is a unit vector: float rounding leaves a stored one within a few parts in ten
// million of length 1, a typed one such as (3, 0, 4) is a few units long. A direction past
// this length is no direction anyone set but a damaged value.
constexpr float NODE_DIRECTION_MAX_LENGTH = 1000.0f;

// Whether a node can point along d: curves leave a node along its direction, so it has a
// length, neither none (nor one too small for a float to square) nor one past 1000, which
// no unit vector comes near (a NaN or infinite part has none).
bool is_node_direction(const vec3& d);

}  // namespace morva
