// free geometry functions: projections onto and distances to lines and segments
#include <cmath>

#include "mvcore/math/geometry_points.h"

namespace morva {

// Projects vectors and points onto lines with dot products and measures distances from the
// projected point. project_point_on_line supplies the foot and its parameter t; the squared
// distances build on it, the plain ones take their root, and the segment versions replace a foot
// outside the ends by the nearer end. Directions need not be unit length, but the two points of a
// line must differ, since the projections divide by its length. The 2D classifier works on two
// coordinates, which its wrappers pick from 3D points.
void project_vector2vector(const vec3& a, const vec3& b, vec3* out)
{
    vec3 unit = a * (1.0f / a.length());
    *out = unit * b.dot(unit);
}

// Gives the part of b perpendicular to a, not the part along it: a = (1, 0, 0) and b = (3, 4, 0)
// give (0, 4, 0).
void project_vector(const vec3& a, const vec3& b, vec3* out)
{
    if (b.length_squared() == 0.0f) {
        *out = b;
        return;
    }
    vec3 c = a.cross(b);
    // Parallel vectors, or a zero a, have no perpendicular part; going on would divide by the zero
    // length of w.
    if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) {
        *out = vec3(0.0f, 0.0f, 0.0f);
        return;
    }
    // This second product lies in the plane of a and b, at right angles to a and on b's side.
    vec3 w = c.cross(a);
    w *= 1.0f / w.length();
    *out = w * b.dot(w);
}

float project_point_on_line(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    vec3 e = b - a;
    // The squared length both normalises e and scales t to 1 at b. For a = (0, 0, 0), b = (4, 0,
    // 0), p = (6, 1, 0), t is 24/16 = 1.5, left unclamped.
    float t = (p - a).dot(e) / e.length_squared();
    *out = a + e * t;
    return t;
}

void get_edge_point(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    vec3 u = b - a;
    // With u of unit length, the difference of the dot products is the distance from a along the
    // line.
    u *= 1.0f / u.length();
    *out = a + u * (u.dot(p) - u.dot(a));
}

float get_edge_squaredist(const vec3& a, const vec3& b, const vec3& p)
{
    vec3 ap = p - a, e = b - a;
    float k = ap.dot(e);
    // Pythagoras without computing the foot: a at the origin, b = (2, 0, 0), p = (3, 4, 0) give 25
    // − 36/4 = 16.
    return ap.length_squared() - k * k / e.length_squared();
}

float get_edge_dist(const vec3& a, const vec3& b, const vec3& p) { return std::sqrt(get_edge_squaredist(a, b, p)); }

float get_line_point_squaredist(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    get_edge_point(a, b, p, out);
    return (*out - p).length_squared();
}

float point_line_distance_squared(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    project_point_on_line(a, b, p, out);
    // p is read again after out is written, so the two must not share storage.
    return (*out - p).length_squared();
}

float point_line_distance_squared(const vec3& a, const vec3& b, const vec3& p)
{
    vec3 foot;
    return point_line_distance_squared(a, b, p, &foot);
}

float point_line_distance(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    return std::sqrt(point_line_distance_squared(a, b, p, out));
}

float point_line_distance(const vec3& a, const vec3& b, const vec3& p)
{
    return std::sqrt(point_line_distance_squared(a, b, p));
}

float point_segment_distance_squared(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    vec3 foot;
    // t decides which point is closest. With a, b and p as (0, 0, 0), (4, 0, 0) and (6, 1, 0), t =
    // 1.5 selects b and the squared distance is 4 + 1 = 5.
    float t = project_point_on_line(a, b, p, &foot);
    *out = t < 0.0f ? a : (t > 1.0f ? b : foot);
    return (*out - p).length_squared();
}

float point_segment_distance_squared(const vec3& a, const vec3& b, const vec3& p)
{
    vec3 closest;
    return point_segment_distance_squared(a, b, p, &closest);
}

float point_segment_distance(const vec3& a, const vec3& b, const vec3& p, vec3* out)
{
    return std::sqrt(point_segment_distance_squared(a, b, p, out));
}

float point_segment_distance(const vec3& a, const vec3& b, const vec3& p)
{
    return std::sqrt(point_segment_distance_squared(a, b, p));
}

bool points_in_line(const vec3& p, const vec3& a, const vec3& b)
{
    vec3 c = (p - a).cross(b - a);
    // The product grows with the length of the edge, so the tolerance shrinks as a and b move
    // apart: for an edge of length 10 along x, p may be just under 0.005 off in y or z. Points
    // beyond the ends pass too.
    return std::fabs(c.x) < 0.05f && std::fabs(c.y) < 0.05f && std::fabs(c.z) < 0.05f;
}

int point_on_line_2d(const float& ax, const float& ay, const float& bx, const float& by, const float& px,
                     const float& py)
{
    float extent = std::fmax(std::fabs(bx - ax), std::fabs(by - ay));
    // Dividing the product by the larger extent gives the offset along the other axis, which must
    // stay below 1. From (0, 0) to (10, 0), (5, 0.9) passes and (5, 1) does not. When a equals b
    // the extent is 0 and the result is 0 for every finite p.
    if (std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) >= extent)
        return 0;
    // 1 means before a, 3 beyond b and 2 between them. The comparisons are strict, so the end
    // points themselves give 2: on the x axis from 0 to 10, −3 gives 1, 10 gives 2 and 12 gives 3.
    if ((bx < ax && ax < px) || (by < ay && ay < py) || (px < ax && ax < bx) || (py < ay && ay < by))
        return 1;
    if ((ax < bx && bx < px) || (ay < by && by < py) || (px < bx && bx < ax) || (py < by && by < ay))
        return 3;
    return 2;
}

int point_on_line_xz(const vec3& a, const vec3& b, const vec3& p)
{
    // Heights are ignored, so points far above or below the line can still count as on it.
    return point_on_line_2d(a.x, a.z, b.x, b.z, p.x, p.z);
}

int point_on_line_xy(const vec3& a, const vec3& b, const vec3& p)
{
    return point_on_line_2d(a.x, a.y, b.x, b.y, p.x, p.y);
}

int point_on_line_zy(const vec3& a, const vec3& b, const vec3& p)
{
    return point_on_line_2d(a.y, a.z, b.y, b.z, p.y, p.z);
}

}  // namespace morva
