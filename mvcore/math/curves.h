// cubic curves through and between control points: Bézier, the road curve, Catmull-Rom
#pragma once
#include "mvcore/math/vec_names.h"

namespace morva {

// The cubic Bézier point u³·c0 + 3u²t·c1 + 3ut²·c2 + t³·c3, u = 1 − t.
void bezier_curve(vec3* out, const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t);

// The curve of roads and lanes: the Bézier through start and end with the inner control
// points start + start_offset and end − end_offset (the offsets are a third of the end
// tangents). tangent, when not null, receives the unit direction of travel; where the
// derivative vanishes (a zero offset at an end) it is the direction from start to end,
// or zero when they coincide.
void smooth_curve(const vec3& start, const vec3& start_offset, const vec3& end, const vec3& end_offset, float t,
                  vec3* position, vec3* tangent);
// The signed curvature of that curve projected on the x–z plane; 0 where the derivative
// (nearly) vanishes.
float smooth_curve_planar_curvature(const vec3& start, const vec3& start_offset, const vec3& end,
                                    const vec3& end_offset, float t);
// The Catmull-Rom segment from c1 (t = 0) to c2 (t = 1). tangent, when not null, receives
// the unit derivative; where it vanishes, the direction from c1 to c2 (or zero).
void cr_curve(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t, vec3* position,
              vec3* tangent);

}  // namespace morva
