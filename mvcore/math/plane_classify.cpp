// free geometry functions: which side of a plane a point or a box lies on
#include <cmath>

#include "mvcore/math/geometry_planes.h"

namespace morva {

// Decides on which side of a plane a point or box lies from the value n·p + w, which is positive
// on the side the normal points to. Left means zero or below and right zero or above, so a point
// exactly on the plane is both. The box tests shift this value by the box's radius along the
// normal, and a tolerance widens the accepted range. The values are true distances only for a unit
// normal; otherwise they, and the meaning of eps, scale with its length. The last functions find
// the foot of the perpendicular and its distance.
static float signed_value(const vec3& p, const vec4& plane)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The radius of the box of half extents e along the plane's normal.
static float box_radius(const vec4& plane, const vec3& e)
{
    // The absolute values select the corner reaching farthest along the normal, whatever its
    // signs. For the normal (0.6, 0.8, 0) and half extents (1, 2, 3) the radius is 0.6 + 1.6 + 0 =
    // 2.2.
    return std::fabs(plane.x * e.x) + std::fabs(plane.y * e.y) + std::fabs(plane.z * e.z);
}

bool point_left(const vec3& p, const vec4& plane) { return signed_value(p, plane) <= 0.0f; }
bool point_left(const vec3& p, const vec4& plane, float eps) { return signed_value(p, plane) - eps <= 0.0f; }
bool point_right(const vec3& p, const vec4& plane) { return signed_value(p, plane) >= 0.0f; }
bool point_right(const vec3& p, const vec4& plane, float eps) { return signed_value(p, plane) + eps >= 0.0f; }

bool point_left(const vec4& a, const vec4& b) { return a.dot(b) <= 0.0f; }
bool point_left(const vec4& a, const vec4& b, float eps) { return a.dot(b) - eps <= 0.0f; }
bool point_right(const vec4& a, const vec4& b) { return a.dot(b) >= 0.0f; }
bool point_right(const vec4& a, const vec4& b, float eps) { return a.dot(b) + eps >= 0.0f; }

int point_side(const vec3& p, const vec4& plane)
{
    float s = signed_value(p, plane);
    if (s == 0.0f)
        return 0;
    return s > 0.0f ? 1 : -1;
}

int point_side(const vec3& p, const vec4& plane, float eps)
{
    float s = signed_value(p, plane);
    // The limit itself counts as on the plane, while point_on_plane compares strictly and so
    // accepts nothing when eps is 0.
    if (std::fabs(s) <= eps)
        return 0;
    return s > 0.0f ? 1 : -1;
}

bool point_on_plane(const vec3& p, const vec4& plane, float eps) { return std::fabs(signed_value(p, plane)) < eps; }

bool point_left(const vec3& p, const vec4& plane, const vec3& e)
{
    // Tests the corner lying lowest along the normal, so it holds as soon as part of the box
    // reaches the plane or the negative side. With value 1 and radius 2 it gives −1 and is true.
    return signed_value(p, plane) - box_radius(plane, e) <= 0.0f;
}

bool point_left(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    return signed_value(p, plane) - box_radius(plane, e) - eps <= 0.0f;
}

bool point_right(const vec3& p, const vec4& plane, const vec3& e)
{
    // The same lowest corner must be on or above the plane, so here the whole box has to lie on
    // the positive side.
    return signed_value(p, plane) - box_radius(plane, e) >= 0.0f;
}

bool point_right(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    return signed_value(p, plane) - box_radius(plane, e) + eps >= 0.0f;
}

bool point_left_inv(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    // Adding the radius tests the highest corner instead: the whole box must lie on the negative
    // side, give or take eps.
    return signed_value(p, plane) + box_radius(plane, e) - eps <= 0.0f;
}

bool point_left_inv(const vec3& p, const vec4& plane, float size, float eps)
{
    return point_left_inv(p, plane, vec3(size, size, size), eps);
}

bool point_right_inv(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    // Holds when the highest corner reaches the plane or the positive side, so a box straddling
    // the plane passes.
    return signed_value(p, plane) + box_radius(plane, e) + eps >= 0.0f;
}

int point_side(const vec3& p, const vec4& plane, const vec3& e)
{
    // Only the lowest corner counts: 1 means the box is wholly on the positive side, and −1 covers
    // both a straddling box and one wholly on the negative side.
    float v = signed_value(p, plane) - box_radius(plane, e);
    if (v == 0.0f)
        return 0;
    return v > 0.0f ? 1 : -1;
}

int point_side(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    float v = signed_value(p, plane) - box_radius(plane, e);
    if (std::fabs(v) <= eps)
        return 0;
    return v >= 0.0f ? 1 : -1;
}

bool point_on_plane(const vec3& p, const vec4& plane, const vec3& e, float eps)
{
    // Negating the plane flips the value but not the radius, so both tests together mean |value| ≤
    // radius + eps. With radius 2 and eps 0.1, values from −2.1 to 2.1 pass.
    return point_left(p, plane, e, eps) && point_left(p, -plane, e, eps);
}

// The foot of p along the normal on the given plane; a normal too short for the
// tolerance leaves the foot at p.
static void foot_point(const vec3& p, const vec4& plane, float eps, vec3* out, float* dist)
{
    vec3 foot = p;
    vec3 n(plane.x, plane.y, plane.z);
    if (compute_edge_plane_intersection(p, p + n, plane, &foot, eps) == 0)
        foot = p;
    *out = foot;
    // A length carries no sign, so both sides of the plane give a positive distance; dist may be
    // null.
    if (dist)
        *dist = (foot - p).length();
}

void get_plane_normal_point(const vec3& p, const vec4& plane, vec3* out, float* dist)
{
    foot_point(p, plane, 0.01f, out, dist);
}

void get_plane_normal_point(const vec3& p, const vec4& plane, const vec3& e, vec3* out, float* dist)
{
    vec4 pushed = plane;
    // A larger w moves the plane against its normal. For the normal (0, 0, 1), w = 0 and radius 2,
    // the plane moves to z = −2, and a point at z = 5 gets the distance 7.
    pushed.w += box_radius(plane, e);
    foot_point(p, pushed, 0.0001f, out, dist);
}

float get_plane_dist(const vec3& p, const vec4& plane)
{
    vec3 foot;
    float dist;
    get_plane_normal_point(p, plane, &foot, &dist);
    return dist;
}

}  // namespace morva
