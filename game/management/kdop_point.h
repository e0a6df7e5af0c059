// k-DOP point widening: a 10-direction bound enlarged to hold one more point
#pragma once
#include "mvcore/math/vec_names.h"

namespace morva {

// Widens a bound of ten floats (the minima along x, y, z, (x + z) / 2 and (x - z) / 2,
// then the maxima along the same axes) so that it holds the point. A bound widened from
// empty by one point has each minimum equal to its maximum.
void kdop_add_point(float* bound, const vec3& point);
// The same for separate minimum and maximum arrays of five floats each.
void kdop_add_point(float* minimum, float* maximum, const vec3& point);

}  // namespace morva
