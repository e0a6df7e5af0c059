// the extent of the world: how far from the origin a map may place its nodes and its start
#pragma once
#include "mvcore/math/vec_names.h"

namespace morva {

// Metres from the origin along each axis within which a map places its nodes and its start.
// Map positions are floats, and the road, building and collision meshes and everything
// drawn are built from them: up to 131,072 m a float keeps a position to 8 mm or better,
// beyond 1,000 km only to 6 cm and more, too coarse for wheels on a road mesh, while the
// physics and the item trees break down long before a float overflows. The sample map spans
// a few kilometres.
constexpr float WORLD_EXTENT = 100000.0f;

// Whether the world holds a position: every coordinate a number no farther from the
// origin than WORLD_EXTENT.
bool is_world_position(const vec3& p);

// What keeps a position out of the world, worded to follow it in a message ("which is no
// place", "more than 100000 m from the map's origin along an axis"); null for a position
// the world holds.
const char* world_position_fault(const vec3& p);

// The point of the world nearest to a position (a coordinate that is no number becomes 0).
vec3 world_clamped(const vec3& p);

}  // namespace morva
