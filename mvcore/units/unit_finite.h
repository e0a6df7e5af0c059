// finite reals in unit values: the rule the unit loader and writer share for reals that are no finite numbers
#pragma once
#include <cmath>

#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/units/unit_types.h"

namespace morva::unit_finite {

// Whether every real a value is made of is a finite number; values without reals are.
template <class V>
bool finite_reals(const V&)
{
    return true;
}
inline bool finite_reals(const float& v) { return std::isfinite(v); }
template <unsigned N>
bool finite_reals(const vec_t<float, N>& v)
{
    for (unsigned i = 0; i < N; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}
inline bool finite_reals(const mat4& m)
{
    for (unsigned i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}
inline bool finite_reals(const quat_t& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
inline bool finite_reals(const placement_t& p) { return finite_reals(p.position) && finite_reals(p.orientation); }
inline bool finite_reals(const placement_scale_t& p)
{
    return finite_reals(p.position) && std::isfinite(p.scale) && finite_reals(p.orientation);
}
inline bool finite_reals(const placement_nonuniform_t& p)
{
    return finite_reals(p.position) && finite_reals(p.scale) && finite_reals(p.orientation);
}
inline bool finite_reals(const plane_t& p) { return finite_reals(p.normal) && std::isfinite(p.d); }
inline bool finite_reals(const sphere_t& s) { return finite_reals(s.center) && std::isfinite(s.radius); }
inline bool finite_reals(const aabox_t& b) { return finite_reals(b.min) && finite_reals(b.max); }

// Whether the attribute holds the value's reals: finite ones always, the others only when
// it is declared for them (UAF_NON_FINITE).
template <class V>
bool reals_held(const unit_attribute_t* attr, const V& value)
{
    return (attr->flags & UAF_NON_FINITE) != 0 || finite_reals(value);
}

}  // namespace morva::unit_finite
