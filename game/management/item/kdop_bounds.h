// item bounds: the five-axis k-DOP of a map item, emptied, widened by points and shifted
#pragma once
#include "mvcore/math/vec_names.h"
#include "mvcore/spatial/kdop.h"

namespace morva {

// An empty k-DOP: every minimum 3.37e38, every maximum -3.37e38, so that the first point
// added becomes the whole box. The two child pointers are cleared; items never use them.
kdop_node_t kdop_empty();
void kdop_set_empty(kdop_node_t* bounds);

// Widens the bounds to contain the point along x, y, z, (x + z) / 2 and (x - z) / 2.
void kdop_add_point(kdop_node_t* bounds, const vec3& point);

// The box from low to high as a k-DOP: its x, y and z ranges and the ranges of
// (x + z) / 2 and (x - z) / 2 over its corners.
kdop_node_t kdop_box(const vec3& low, const vec3& high);

// How far a box around the point must reach to each side along x, y and z to hold the
// bounds; 0 when empty bounds.
float kdop_reach(const kdop_node_t& bounds, const vec3& point);

// Moves the bounds by an offset: each axis pair by the offset's value on that axis.
void kdop_shift(kdop_node_t* bounds, const vec3& offset);

}  // namespace morva
