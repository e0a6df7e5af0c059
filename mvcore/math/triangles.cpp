// free geometry functions: points in triangles, segments through triangles, tangents
#include <cmath>

#include "mvcore/math/geometry_planes.h"

namespace morva {

// Solves p − a = u·(c − a) + v·(b − a) using only the coordinates i and j, so u belongs to c and v
// to b. Edges count as inside. The outputs may be null and are written only on success. For a =
// (0, 0), b = (4, 0), c = (0, 4) and p = (1, 2) the result is u = 0.5, v = 0.25.
bool point_inside_triangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, int i, int j, float* u,
                           float* v)
{
    vec3 P = p - a, B = b - a, C = c - a;
    float uu, vv;
    // With B[i] zero the i equation no longer contains v, so u follows from it directly and v from
    // the j equation. The general branch would divide by B[i].
    if (B[i] == 0.0f) {
        if (C[i] == 0.0f || B[j] == 0.0f)
            return false;
        uu = P[i] / C[i];
        if (uu < 0.0f || uu > 1.0f)
            return false;
        vv = (P[j] - uu * C[j]) / B[j];
    } else {
        float D = C[j] * B[i] - C[i] * B[j];
        // The triangle has no area when projected on these two coordinates, so there is no unique
        // solution.
        if (D == 0.0f)
            return false;
        uu = (B[i] * P[j] - B[j] * P[i]) / D;
        if (uu < 0.0f || uu > 1.0f)
            return false;
        vv = (P[i] - uu * C[i]) / B[i];
    }
    if (vv < 0.0f || uu + vv > 1.0f)
        return false;
    if (u)
        *u = uu;
    if (v)
        *v = vv;
    return true;
}

bool point_inside_triangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, int i, int j)
{
    return point_inside_triangle(p, a, b, c, i, j, nullptr, nullptr);
}

// Whether p, known to lie in the plane of the triangle, is inside it: seen along the
// dominant axis of the normal, every edge has p on the same side (edges count as
// inside; either winding).
static bool inside_along_normal(const vec3& p, const vec3& a, const vec3& b, const vec3& c, const vec4& plane)
{
    float nx = std::fabs(plane.x), ny = std::fabs(plane.y), nz = std::fabs(plane.z);
    unsigned i, j;
    // Dropping the axis where the normal is largest keeps the projected triangle from collapsing
    // to a line.
    if (nx >= ny && nx >= nz)
        i = 1, j = 2;
    else if (ny >= nx && ny >= nz)
        i = 0, j = 2;
    else
        i = 0, j = 1;
    const vec3* corners[3] = {&a, &b, &c};
    float E[3];
    for (unsigned k = 0; k < 3; ++k) {
        const vec3& s = *corners[k];
        const vec3& t = *corners[(k + 1) % 3];
        // 2D cross product of the edge s–t with p − t: its sign tells the side, and 0 means p is
        // on the edge's line. The winding flips all three signs together, hence the two accepted
        // cases below.
        E[k] = (t[j] - s[j]) * (p[i] - t[i]) - (t[i] - s[i]) * (p[j] - t[j]);
    }
    return (E[0] <= 0.0f && E[1] <= 0.0f && E[2] <= 0.0f) || (E[0] >= 0.0f && E[1] >= 0.0f && E[2] >= 0.0f);
}

bool compute_triangle_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& p, const vec3& q,
                                   vec3* out)
{
    // A degenerate triangle leaves a plane that no line meets.
    vec4 plane(0.0f, 0.0f, 0.0f, 0.0f);
    points_compute_equation(a, b, c, &plane, 1e-5f);
    if (compute_edge_plane_intersection(p, q, plane, out, 1e-5f) == 0)
        return false;
    // The plane hit is already in out at this point, so out can be changed even when the result is
    // false.
    return inside_along_normal(*out, a, b, c, plane);
}

bool triangle_interval_intersection(const vec3& a, const vec3& b, const vec3& c, const vec4& plane, const vec3& p,
                                    const vec3& q, vec3* out)
{
    if (!compute_limited_plane_intersection(p, q, plane, out, 0.01f))
        return false;
    // Drops hits closer than 1 unit to q, so a segment that ends on or just past the surface does
    // not count as crossing it. At a distance of exactly 1 the hit is kept.
    if (static_cast<double>((*out - q).length_squared()) < 1.0)
        return false;
    // The plane must belong to this triangle, since its normal chooses the axis that is dropped.
    return inside_along_normal(*out, a, b, c, plane);
}

bool triangle_interval_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& p, const vec3& q,
                                    vec3* out)
{
    vec4 plane(0.0f, 0.0f, 0.0f, 0.0f);
    points_compute_equation(a, b, c, &plane, 0.01f);
    return triangle_interval_intersection(a, b, c, plane, p, q, out);
}

void compute_tangent(vec4* out, const vec3& n, const vec3& p0, const vec3& p1, const vec3& p2, const vec2& t0,
                     const vec2& t1, const vec2& t2)
{
    vec3 E1 = p1 - p0, E2 = p2 - p0;
    vec2 T1 = t1 - t0, T2 = t2 - t0;
    // s·T1 + r·T2 = (1, 0) and = (0, 1), by Cramer's rule; both share one determinant.
    float det = T1.x * T2.y - T1.y * T2.x;
    // Texture coordinates without area define no direction, so a fixed tangent along X is
    // returned, whatever n is.
    if (det == 0.0f) {
        *out = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float s = T2.y / det, r = -T1.y / det;
    float s2 = -T2.x / det, r2 = T1.x / det;
    vec3 T = E1 * s + E2 * r;
    vec3 B = E1 * s2 + E2 * r2;
    // Removes the part along n, which needs n to be of unit length; T is scaled to unit length
    // only after that.
    T -= n * T.dot(n);
    B -= n * B.dot(n);
    T *= 1.0f / T.length();
    // B serves only for this sign, with which the bitangent can be rebuilt as w·(n × T). For edges
    // along X and Y and n along Z, matching texture axes give 1, and a mirrored v axis gives −1.
    float w = n.cross(T).dot(B) < 0.0f ? -1.0f : 1.0f;
    *out = vec4(T.x, T.y, T.z, w);
}

}  // namespace morva
