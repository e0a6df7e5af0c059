// short names of the single-precision vector and matrix types used by the geometry code
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec.h"

namespace morva {

using vec2 = vec_t<float, 2>;
using vec3 = vec_t<float, 3>;
using vec4 = vec_t<float, 4>;
using mat4 = mat_sq_t<float, 4>;

}  // namespace morva
