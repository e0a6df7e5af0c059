// map item values: the numbers of item records that place, turn or scale what an item builds, and the bounds the world holds them to
#pragma once
#include "game/management/world_extent.h"

namespace morva {

class kdop_item_u;
class node_item_u;

// An edge's length is the measure of its curve between its two nodes, and it scales the
// curve's tangents. A curve between two nodes measures at most about 1.3 times the straight
// distance between them (and 3 m for nodes on one spot, where its measure starts): a length
// past EDGE_LENGTH_CHORDS times that distance and EDGE_LENGTH_SLACK metres more is no measure
// of the curve but a damaged value, which would swing the curve, and what stands or drives
// on it, far from its nodes.
constexpr float EDGE_LENGTH_CHORDS = 4.0f;
constexpr float EDGE_LENGTH_SLACK = 100.0f;

// Factors that scale what an item builds (a model's scale along each axis, a terrain
// profile's heights, a building row's stretch) stay within this either way: a metre of a
// model or of a profile becomes a kilometre at most.
constexpr float MAP_SCALE_MAX = 1000.0f;

// A road sign stands at a place along its road's curve, 0 at the first node and 1 at the
// second, up to a road's length before or past the road; and no farther beside or above the
// road than two places of the world can lie apart (the diagonal of its cube).
constexpr float SIGN_POSITION_MIN = -1.0f;
constexpr float SIGN_POSITION_MAX = 2.0f;
constexpr float SIGN_REACH = 3.4641016f * WORLD_EXTENT;

// A mover runs along its path at no more than this many metres a second, either way.
constexpr float MOVER_SPEED_MAX = 1000.0f;

// Items build around their nodes (terrain strips, scaled models, building rows), so their
// bounds may reach well past the world's edge, but not ten times as far from the origin.
constexpr float ITEM_BOUNDS_REACH = 10.0f * WORLD_EXTENT;

// Bounds kept in a map are those of what the item built around its nodes, and they hold
// those nodes: the world finds an item in view, and the truck its ground, by its bounds, so
// an item whose bounds lie elsewhere would be missing where it stands. A node may lie
// outside them only by what the item's own values move its build away from it: a road's
// halves up to their height offsets above or below it and up to its look's widths beside
// it, a model item's model up to its reach (the farthest point of its model from its
// origin, scaled). ITEM_NODE_TOLERANCE covers the rounding of floats far from the origin
// and the half metre by which built bounds are grown. Every node of an item built into
// segments (roads, prefabs, building rows, models) is held to it; of the others (places,
// areas, movers, cut planes) the first, since an animated model's trigger may stand
// anywhere; and of an item whose build held nothing the first, around which the world
// bounds it.
constexpr float ITEM_NODE_TOLERANCE = 1.0f;

// The longest length an edge between the two nodes may have.
float edge_length_limit(const node_item_u& a, const node_item_u& b);

// A value the world cannot hold, described to follow the item's name in a message
// ("has the length 1e+15, more than ...").
struct item_value_fault_t {
    char text[224] = "";
};

// Whether the item's bounds and every value of its record that places, turns, scales or
// multiplies what it builds are numbers within the bounds above: the lengths of roads,
// building rows and mover segments, a row's stretch, the terrain profile coefficients of
// roads and prefabs, the height offsets of a road's halves and the roadside models a side
// asks for (ROAD_HEIGHT_OFFSET_MAX, ROAD_MIN_MODEL_DISTANCE, ROAD_MAX_ROW_MODELS), a model's
// angles and scale, the place, offset, height and turn of a road's signs, a mover's speed,
// and bounds that hold the item's nodes (ITEM_NODE_TOLERANCE). The widths of a road's look
// and the reach of a model item's model come from the current world's definitions; without
// them a road is held to its height offsets alone and a model item's nodes are not held.
// When one is not, false, and the first such value is described in fault.
bool item_values_hold(const kdop_item_u& item, item_value_fault_t* fault);

}  // namespace morva
