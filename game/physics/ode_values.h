// ODE values: the engine's float vectors and quaternions to and from the library's double precision, and the checks made before handing them over
#pragma once
#include <ode/ode.h>

#include <cmath>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

inline vec3 ode_vec3(const dReal* v)
{
    return vec3(float(v[0]), float(v[1]), float(v[2]));
}

// The library keeps quaternions scalar first, as the engine does.
inline quat_t ode_quat(const dReal* q)
{
    return quat_t(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

inline void to_ode(dQuaternion out, const quat_t& q)
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

inline void to_ode(dVector3 out, const vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0;
}

inline bool is_finite(float f)
{
    return std::isfinite(f);
}

inline bool is_finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The library normalises axes and quaternions and stops the process on a zero one; these
// tell a usable value from one it would stop on. The length is taken in double, as the
// library takes it.
inline bool is_usable_axis(const vec3& v)
{
    const double l = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    return is_finite(v) && l > 0.0;
}

inline bool is_usable_quat(const quat_t& q)
{
    const double l = double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && l > 0.0;
}

// A positive, finite mass or mass dimension.
inline bool is_positive(float f)
{
    return std::isfinite(f) && f > 0.0f;
}

}  // namespace morva
