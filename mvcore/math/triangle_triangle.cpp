// the triangle–triangle overlap test: Möller's interval test with the epsilon check
#include <cmath>

#include "mvcore/math/geometry_planes.h"

namespace morva {

namespace {

// Signed values below this magnitude count as lying on the other triangle's plane.
constexpr double PLANE_EPSILON = 1e-6;

// The interval on the line of intersection that a triangle covers, from its corners
// projected on the line (c) and their signed values against the other plane (s).
// Returns false when the triangles turned out to be coplanar.
bool line_interval(const float c[3], const float s[3], float* lo, float* hi)
{
    int k;
    if (s[0] * s[1] > 0.0f)
        k = 2;
    else if (s[0] * s[2] > 0.0f)
        k = 1;
    else if (s[1] * s[2] > 0.0f || s[0] != 0.0f)
        k = 0;
    else if (s[1] != 0.0f)
        k = 1;
    else if (s[2] != 0.0f)
        k = 2;
    else
        return false;
    int m = k == 0 ? 1 : 0;
    int o = k == 2 ? 1 : 2;
    float e0 = c[k] + (c[m] - c[k]) * s[k] / (s[k] - s[m]);
    float e1 = c[k] + (c[o] - c[k]) * s[k] / (s[k] - s[o]);
    *lo = e0 < e1 ? e0 : e1;
    *hi = e0 < e1 ? e1 : e0;
    return true;
}

// Edge v0–v1 of one triangle against the edge u0–u1 of the other, in the coordinates
// i0 and i1 (bounds inclusive).
bool edge_edge(const vec3& v0, float ax, float ay, const vec3& u0, const vec3& u1, int i0, int i1)
{
    float bx = u0[i0] - u1[i0], by = u0[i1] - u1[i1];
    float cx = v0[i0] - u0[i0], cy = v0[i1] - u0[i1];
    float f = ay * bx - ax * by;
    float d = by * cx - bx * cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
        float e = ax * cy - ay * cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    return false;
}

bool edge_against_triangle(const vec3& v0, const vec3& v1, const vec3& u0, const vec3& u1, const vec3& u2, int i0,
                           int i1)
{
    float ax = v1[i0] - v0[i0], ay = v1[i1] - v0[i1];
    return edge_edge(v0, ax, ay, u0, u1, i0, i1) || edge_edge(v0, ax, ay, u1, u2, i0, i1) ||
           edge_edge(v0, ax, ay, u2, u0, i0, i1);
}

// Whether p lies strictly inside the triangle u0, u1, u2 in the coordinates i0, i1.
bool point_in_triangle_2d(const vec3& p, const vec3& u0, const vec3& u1, const vec3& u2, int i0, int i1)
{
    const vec3* u[3] = {&u0, &u1, &u2};
    float d[3];
    for (int k = 0; k < 3; ++k) {
        const vec3& s = *u[k];
        const vec3& t = *u[(k + 1) % 3];
        float a = t[i1] - s[i1];
        float b = -(t[i0] - s[i0]);
        float c = -a * s[i0] - b * s[i1];
        d[k] = a * p[i0] + b * p[i1] + c;
    }
    return d[0] * d[1] > 0.0f && d[0] * d[2] > 0.0f;
}

bool coplanar_overlap(const vec3& n, const vec3& v0, const vec3& v1, const vec3& v2, const vec3& u0, const vec3& u1,
                      const vec3& u2)
{
    // Project on the coordinate plane that drops the normal's largest component.
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int i0, i1;
    if (ax > ay) {
        if (ax > az)
            i0 = 1, i1 = 2;
        else
            i0 = 0, i1 = 1;
    } else {
        if (az > ay)
            i0 = 0, i1 = 1;
        else
            i0 = 0, i1 = 2;
    }
    return edge_against_triangle(v0, v1, u0, u1, u2, i0, i1) || edge_against_triangle(v1, v2, u0, u1, u2, i0, i1) ||
           edge_against_triangle(v2, v0, u0, u1, u2, i0, i1) || point_in_triangle_2d(v0, u0, u1, u2, i0, i1) ||
           point_in_triangle_2d(u0, v0, v1, v2, i0, i1);
}

// Signed values of the three corners against a plane, tiny ones set to 0; true when all
// three lie strictly on one side.
bool corner_values(const vec3& n, float d, const vec3& p0, const vec3& p1, const vec3& p2, float s[3])
{
    const vec3* p[3] = {&p0, &p1, &p2};
    for (int k = 0; k < 3; ++k) {
        s[k] = n.dot(*p[k]) + d;
        if (std::fabs(static_cast<double>(s[k])) < PLANE_EPSILON)
            s[k] = 0.0f;
    }
    return s[0] * s[1] > 0.0f && s[0] * s[2] > 0.0f;
}

}  // namespace

bool triangle_triangle_intersection(const vec3& a0, const vec3& a1, const vec3& a2, const vec3& b0,
                                    const vec3& b1, const vec3& b2)
{
    vec3 n1 = (a1 - a0).cross(a2 - a0);
    float d1 = -n1.dot(a0);
    float sb[3];
    if (corner_values(n1, d1, b0, b1, b2, sb))
        return false;

    vec3 n2 = (b1 - b0).cross(b2 - b0);
    float d2 = -n2.dot(b0);
    float sa[3];
    if (corner_values(n2, d2, a0, a1, a2, sa))
        return false;

    // Project both triangles on the axis closest to the line of intersection.
    vec3 D = n1.cross(n2);
    int index = 0;
    float max = std::fabs(D.x);
    if (std::fabs(D.y) > max)
        max = std::fabs(D.y), index = 1;
    if (std::fabs(D.z) > max)
        index = 2;
    float ca[3] = {a0[index], a1[index], a2[index]};
    float cb[3] = {b0[index], b1[index], b2[index]};

    float alo, ahi, blo, bhi;
    if (!line_interval(ca, sa, &alo, &ahi) || !line_interval(cb, sb, &blo, &bhi))
        return coplanar_overlap(n1, a0, a1, a2, b0, b1, b2);
    return !(ahi < blo || bhi < alo);
}

}  // namespace morva
