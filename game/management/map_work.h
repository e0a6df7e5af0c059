// map work: what a map's items ask the world to build where they are seen, counted per square kilometre, and the bounds a square is held to
#pragma once
#include <cstdint>

#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_item_u;
class road_item_u;
struct road_side_t;

// An item builds the whole of what it stands once any part of it is in view or near a
// vehicle: its segment with its terrain, its buildings, its roadside models and signs. The
// work of a map is therefore held where it is seen: the ground is cut into squares of this
// side (along x and z, from the origin), and every square an item reaches (along the line
// between its first two nodes) counts all of the item's work.
constexpr float MAP_AREA_SIDE = 1000.0f;

// Roadside models and road signs (the designer's and the automatic ones) a square
// kilometre stands. Each is an object of its own with a body (a lamp post with its light
// pool takes about 0.25 ms to build), and every body is met by every physics step: the
// world's step tests each static piece of ground near a vehicle against every body built,
// about 40 ns a pair. 250 is a city with lamps every 40 m along both sides of 5 km of its
// streets, or a road of 125 m with a model every metre on both sides (a 20 m road with one
// every centimetre stood 4,000). At the bound in every square, the world builds some 250 at
// the start and holds some 3,300 once the camera has looked every way (segments stay built
// up to 2 km away), which takes a physics step 4 to 6 ms: see the README's Benchmarks.
constexpr uint32_t MAP_AREA_BODIES = 250;

// The buildings of building rows a square kilometre stands: houses of 10 m along both sides
// of 5 km of streets. Each takes about 30 us and 8 KB to build into its row's segment.
constexpr uint32_t MAP_AREA_BUILDINGS = 1000;

// The terrain quads beside roads a square kilometre lays (a road's build steps times its
// quads across both strips). A quad takes about 0.25 us and 50 bytes to build: a square at
// the bound is some 12 MB of ground, twelve times what 10 km of road with 16 quads a side
// lays, and as much as 30 km of road with the 63 quads a strip may have on both sides.
constexpr uint32_t MAP_AREA_TERRAIN_QUADS = 250000;

// A square kilometre that holds more than the bounds above.
struct map_work_fault_t {
    // The item (its index among the items) whose work took the square past a bound.
    uint32_t item = 0;
    // What, to follow the item's name in a message ("takes the square kilometre from (0, 0)
    // to (1000, 1000) to 501 roadside models and road signs, more than ...").
    char text[224] = "";
};

// The roadside models and road signs a road stands, as a square counts them: each side's
// row (its length over its spacing, rounded up; none closer than a model needs), the
// designer's signs and the most automatic signs its build stands; none for a terrain-only
// road. Without the side given, when one is.
double map_road_bodies(const road_item_u& road, const road_side_t* without = nullptr);

// Whether every square kilometre stays within the bounds above with the items' work added
// in their order. When not, false, with the first item whose work takes a square past a
// bound and what it took past it.
bool map_work_holds(const owner_array_t<kdop_item_u>& items, map_work_fault_t* fault);

}  // namespace morva
