// planes, spheres, axis-aligned boxes: tests, growth and transforms
#include "mvcore/math/shapes.h"

#include <cfloat>
#include <cmath>

#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva {

// --- plane_t ------------------------------------------------------------------------------

plane_t::plane_t(const vec3& n, const vec3& point) : normal(n), d(-n.dot(point)) {}

plane_t::plane_t(const vec3& a, const vec3& b, const vec3& c)
{
    normal = (b - a).cross(c - a);
    float l2 = normal.length_squared();
    // The squared length is tested before dividing, so a degenerate triangle never divides by
    // zero. A tiny but valid triangle also falls below the limit and keeps its short normal, which
    // scales its signed distances down with it.
    if (l2 > 1e-5f)
        normal *= 1.0f / std::sqrt(l2);
    // Taken after the scaling so that d matches the final normal. Any corner would serve, since
    // the normal is perpendicular to both edges.
    d = -normal.dot(b);
}

float plane_t::get_distance(const vec3& p) const { return std::fabs(get_signed_distance(p)); }

unsigned plane_t::get_normal_octant() const
{
    // A zero component leaves its bit clear, which costs nothing: both box faces on that axis are
    // then equally far along the normal. For example, (1, −1, 0) gives 1, the corner (max.x,
    // min.y, min.z).
    return (normal.x > 0.0f ? 1u : 0u) | (normal.y > 0.0f ? 2u : 0u) | (normal.z > 0.0f ? 4u : 0u);
}

vec3 plane_t::project(const vec3& p) const { return p - normal * get_signed_distance(p); }

bool plane_t::intersection(const vec3& a, const vec3& b, vec3* out) const
{
    float sa = get_signed_distance(a), sb = get_signed_distance(b);
    // Rejects end points on the same side or on the plane. What remains has opposite signs, so sa
    // − sb below cannot be zero.
    if (sa * sb >= 0.0f)
        return false;
    // The fraction of the way from a to b: sa = 3 and sb = −1 give t = 0.75. The normal's length
    // cancels out, so it need not be a unit vector.
    float t = sa / (sa - sb);
    *out = b * t + a * (1.0f - t);
    return true;
}

// --- sphere_t -------------------------------------------------------------------------------

bool sphere_t::contains(const vec3& p) const { return (p - center).length_squared() < radius * radius; }

bool sphere_t::intersects(const sphere_t& o) const
{
    float r = radius + o.radius;
    return (o.center - center).length_squared() < r * r;
}

bool sphere_t::intersects(const vec3& a, const vec3& b) const
{
    vec3 w = center - a;
    float L = w.length_squared();
    float r2 = radius * radius;
    if (L <= r2)
        return true;
    vec3 e = b - a;
    float k = w.dot(e);
    // a is already known to be outside, so a segment that heads away from the centre cannot reach
    // the sphere.
    if (k < 0.0f)
        return false;
    float e2 = e.length_squared();
    // Squared length of w's projection on the segment; L − q is then the squared distance from the
    // centre to the line. With a = (0, 0, 0), b = (4, 0, 0), centre (2, 1, 0): L = 5, k = 8, q =
    // 4, leaving 1.
    float q = k * k / e2;
    if (q < e2)
        return L - q <= r2;
    // The foot of the perpendicular lies at or beyond b, so b is the nearest point. A segment of
    // zero length also ends here, because q is then NaN and the comparison above fails.
    return (center - b).length_squared() < r2;
}

void sphere_t::enlarge(const sphere_t& o)
{
    float D = (o.center - center).length();
    if (D + o.radius <= radius)
        return;
    if (D + radius < o.radius) {
        *this = o;
        return;
    }
    // D is not zero here: with equal centres one sphere contains the other, and one of the returns
    // above has been taken.
    vec3 u = (o.center - center) * (1.0f / D);
    // Midpoint of the two outer ends on the line of centres; it needs the old radius, so it comes
    // before the radius update. Radius 1 at x = 0 and radius 2 at x = 5 span −1 to 7: centre 3,
    // radius 4.
    vec3 c = ((o.center + u * o.radius) + (center - u * radius)) * 0.5f;
    radius = (o.radius + radius + D) * 0.5f;
    center = c;
}

// --- aabox_t --------------------------------------------------------------------------------

void aabox_t::translate(const vec3& v)
{
    min += v;
    max += v;
}

vec3 aabox_t::get_center() const { return (min + max) * 0.5f; }

vec3 aabox_t::get_corner(unsigned i) const
{
    return vec3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

bool aabox_t::contains(const vec3& p) const
{
    return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y && min.z < p.z && p.z < max.z;
}

bool aabox_t::contains(const aabox_t& o) const
{
    return min.x < o.min.x && min.y < o.min.y && min.z < o.min.z && o.max.x < max.x && o.max.y < max.y &&
           o.max.z < max.z;
}

bool aabox_t::intersects(const aabox_t& o) const
{
    return min.x <= o.max.x && min.y <= o.max.y && min.z <= o.max.z && max.x >= o.min.x && max.y >= o.min.y &&
           max.z >= o.min.z;
}

bool aabox_t::intersects(const sphere_t& s) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (!(min[i] - s.radius < s.center[i] && s.center[i] < max[i] + s.radius))
            return false;
    return true;
}

void aabox_t::scale(float f)
{
    min *= f;
    max *= f;
}

void aabox_t::scale(const vec3& f)
{
    for (unsigned i = 0; i < 3; ++i) {
        min[i] *= f[i];
        max[i] *= f[i];
    }
}

void aabox_t::scale_local(float f) { scale_local(vec3(f, f, f)); }

void aabox_t::scale_local(const vec3& f)
{
    for (unsigned i = 0; i < 3; ++i) {
        // Both old bounds are saved because each new bound depends on both. With f = 2 the range
        // 0..1 becomes −1..2; f = 0.5 collapses it to the centre, and a smaller f swaps min and
        // max.
        float lo = min[i], hi = max[i];
        min[i] = f[i] * lo + (1.0f - f[i]) * hi;
        max[i] = f[i] * hi + (1.0f - f[i]) * lo;
    }
}

void aabox_t::set_reverse_extents()
{
    min = vec3(FLT_MAX, FLT_MAX, FLT_MAX);
    max = vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void aabox_t::enlarge(const vec3& p)
{
    min = min.min(p);
    max = max.max(p);
}

void aabox_t::enlarge(const aabox_t& o)
{
    min = min.min(o.min);
    max = max.max(o.max);
}

void aabox_t::transform(const mat4& m)
{
    vec3 corners[8];
    for (unsigned i = 0; i < 8; ++i)
        corners[i] = get_corner(i);
    // All corners are collected before the extents are reset, since get_corner reads min and max.
    // The result bounds the turned box, so repeated rotations can make it grow: a unit square
    // turned by 45° becomes about 1.41 wide.
    fptr_mult_point_matrix_fast(corners, corners, &m, 8, sizeof(vec3), sizeof(vec3));
    set_reverse_extents();
    for (const vec3& c : corners)
        enlarge(c);
}

void aabox_t::encapsulate(unsigned n, const vec3* points)
{
    // The first point seeds both corners, so no reversed box is needed and the loop starts at 1.
    min = max = points[0];
    for (unsigned i = 1; i < n; ++i)
        enlarge(points[i]);
}

void aabox_t::rotate(const quat_t& q)
{
    mat4 m;
    q.get_matrix(&m);
    transform(m);
}

void aabox_t::rotate_local(const quat_t& q)
{
    vec3 c = get_center();
    // Moves the centre to the origin, because rotate turns about the origin; c was saved first and
    // brings the box back afterwards.
    translate(-c);
    rotate(q);
    translate(c);
}

}  // namespace morva
