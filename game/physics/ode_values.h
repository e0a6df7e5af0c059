// ODE values: the engine's float vectors and quaternions to and from the library's double precision, and the checks made before handing them over
#pragma once
#include <ode/ode.h>

#include <cmath>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/messages.h"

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

// The farthest from the origin, in metres on any axis, that a body is placed: the
// collision space counts its grid cells in integers and stops the process on a body beyond
// them (from about 10^8 m); maps span kilometres.
constexpr float PHYSICS_POSITION_LIMIT = 1.0e6f;

// A finite position within the limit on every axis.
inline bool is_usable_position(const vec3& v)
{
    return is_finite(v) && std::fabs(v.x) <= PHYSICS_POSITION_LIMIT && std::fabs(v.y) <= PHYSICS_POSITION_LIMIT &&
           std::fabs(v.z) <= PHYSICS_POSITION_LIMIT;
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

// The reports of a placement refused before it reaches the library.
inline void refuse_orientation(const quat_t& q)
{
    error("[phys] Refusing an actor orientation (%g, %g, %g, %g)", double(q.w), double(q.x), double(q.y),
          double(q.z));
}

inline void refuse_position(const vec3& p)
{
    error("[phys] Refusing an actor position (%g, %g, %g)", double(p.x), double(p.y), double(p.z));
}

// A positive, finite mass or mass dimension.
inline bool is_positive(float f)
{
    return std::isfinite(f) && f > 0.0f;
}

}  // namespace morva
