// free geometry functions: plane equations, plane intersections and plane comparisons
#include <cmath>

#include "mvcore/math/geometry_planes.h"
#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva {

static vec3 normal_of(const vec4& plane) { return vec3(plane.x, plane.y, plane.z); }

bool construct_equation(const vec3& p, const vec3& n, vec4* out)
{
    // The zero test is exact, so a very short normal still yields a plane; d = −n·p then makes p
    // satisfy n·p + d = 0.
    if (n.length_squared() == 0.0f)
        return false;
    *out = vec4(n.x, n.y, n.z, -n.dot(p));
    return true;
}

void points_compute_normal(const vec3& p0, const vec3& p1, const vec3& p2, vec4* out)
{
    // Both factors are negated against (p1 − p0) × (p2 − p0), so the signs cancel: (0,0,0),
    // (1,0,0), (0,1,0) give (0,0,1). Swapping two points flips the normal.
    vec3 n = (p0 - p1).cross(p0 - p2);
    *out = vec4(n.x, n.y, n.z, -n.dot(p0));
}

void points_compute_normal(const vec3& p0, const vec3& p1, const vec3& p2, vec3* out)
{
    vec3 n = (p0 - p1).cross(p0 - p2);
    *out = n * (1.0f / n.length());
}

void get_plane_equation(const vec3& a, const vec3& b, const vec3& q, vec4* out)
{
    vec3 n = b - a;
    *out = vec4(n.x, n.y, n.z, -n.dot(q));
}

bool compute_equation(const vec3& p, const vec3& u, const vec3& v, vec4* out, float eps)
{
    vec3 n = u.cross(v);
    // Written before the length test, so a failing call still hands back the raw product.
    out->x = n.x;
    out->y = n.y;
    out->z = n.z;
    float len = n.length();
    if (len < eps)
        return false;
    // Scaling must come before d is computed, or d would not match the unit normal.
    n *= 1.0f / len;
    *out = vec4(n.x, n.y, n.z, -n.dot(p));
    return true;
}

bool points_compute_equation(const vec3& a, const vec3& b, const vec3& c, vec4* out, float eps)
{
    return compute_equation(a, b - a, c - a, out, eps);
}

void plane_normalize(vec4* out, const vec4& plane)
{
    vec4 p = plane;
    *out = p * (1.0f / normal_of(p).length());
}

void plane_point(vec3* out, const vec4& plane)
{
    // Dividing by |n|² makes this right for normals of other lengths too: (0,0,2,−6) gives 2 · 6/4
    // = 3, the point (0,0,3).
    vec3 n = normal_of(plane);
    *out = n * (-plane.w / n.length_squared());
}

void translate_plane(vec4* out, const vec4& plane, const vec3& v)
{
    vec4 p = plane;
    // From n·(p + v) + d' = 0 follows d' = d − n·v: (0,1,0,−2) moved by (0,3,0) gets w = −5, the
    // plane y = 5.
    p.w = plane.w - normal_of(plane).dot(v);
    *out = p;
}

void translate_plane(vec4* plane, const vec3& v) { translate_plane(plane, *plane, v); }

void transform_plane(vec4* out, const vec4& plane, const mat4& m)
{
    vec3 q, q2, n = normal_of(plane), n2;
    // The point and normal are held in locals, so out may be the input plane. Translation reaches
    // the result only through this point, from which d is rebuilt.
    plane_point(&q, plane);
    fptr_mult_point_matrix_fast(&q2, &q, &m, 1, sizeof(vec3), sizeof(vec3));
    fptr_mult_normal_matrix(&n2, &n, &m, 1, sizeof(vec3), sizeof(vec3));
    *out = vec4(n2.x, n2.y, n2.z, -n2.dot(q2));
}

void transform_plane(vec4* plane, const mat4& m) { transform_plane(plane, *plane, m); }

void swap_planes(vec4* a, vec4* b)
{
    vec4 t = *a;
    *a = *b;
    *b = t;
}

// Three-way lexicographic comparison by a, b, c, d.
static int compare_planes(const vec4& p, const vec4& q)
{
    for (unsigned i = 0; i < 4; ++i) {
        if (p[i] < q[i])
            return -1;
        if (p[i] > q[i])
            return 1;
    }
    return 0;
}

void reorder_equations(vec4* a, vec4* b, vec4* c)
{
    // After two exchanges the largest plane is in c; the third orders a and b. Keys 3,2,1 become
    // 2,3,1, then 2,1,3, then 1,2,3.
    if (compare_planes(*a, *b) > 0)
        swap_planes(a, b);
    if (compare_planes(*b, *c) > 0)
        swap_planes(b, c);
    if (compare_planes(*a, *b) > 0)
        swap_planes(a, b);
}

static float det3_rows(const float m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool plane_intersection(const vec4& p0, const vec4& p1, const vec4& p2, vec3* out, float eps)
{
    vec4 planes[3] = {p0, p1, p2};
    // Sorting copies makes the rounding independent of argument order, so corners shared by
    // several callers agree.
    reorder_equations(&planes[0], &planes[1], &planes[2]);
    float m[3][3];
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m[r][c] = planes[r][c];
    float D = det3_rows(m);
    // The determinant grows with the normals' lengths, so eps measures only their directions when
    // they are unit length.
    if (std::fabs(D) < eps)
        return false;
    float k = 1.0f / D;
    vec3 x;
    for (unsigned col = 0; col < 3; ++col) {
        float mc[3][3];
        // Cramer's rule for n·x = −d: the column being solved is replaced by −w.
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 3; ++c)
                mc[r][c] = c == col ? -planes[r].w : m[r][c];
        float v = det3_rows(mc) * k;
        // Coordinates that come out within 0.01 of a whole number are snapped to two
        // decimals, so that corners computed from different planes meet exactly.
        if (std::fabs(std::floor(v + 0.5f) - v) < 0.01f)
            v = std::floor(v * 100.0f + 0.5f) * 0.01f;
        // For example 2.996 lies 0.004 from 3 and becomes floor(300.1) · 0.01 = 3, while 2.98
        // stays unchanged.
        x[col] = v;
    }
    *out = x;
    return true;
}

// The four-component dot product and the distance between the planes' nearest points.
static void plane_relation(const vec4& p, const vec4& q, float* dot, float* gap_squared)
{
    *dot = p.dot(q);
    vec3 p0, q0;
    plane_point(&p0, p);
    plane_point(&q0, q);
    *gap_squared = (q0 - p0).length_squared();
}

bool planes_identical(const vec4& p, const vec4& q, float eps)
{
    float D = p.dot(q);
    // D includes the product of the w terms, so equal unit planes give 1 + d². This is only a
    // quick rejection: (1,0,0,10) and (0,1,0,10) reach 100, and the gap test below refuses them.
    // The negated form also rejects NaN.
    if (!(D >= 1.0f - eps))
        return false;
    float gap2;
    plane_relation(p, q, &D, &gap2);
    if (!(gap2 <= eps * eps))
        return false;
    return D > 0.0f;
}

bool planes_touch(const vec4& p, const vec4& q, float eps)
{
    float D = p.dot(q);
    // Negating a plane flips D but leaves its nearest point in place, so the magnitude admits both
    // orientations.
    if (!(std::fabs(D) >= 1.0f - eps))
        return false;
    float gap2;
    plane_relation(p, q, &D, &gap2);
    return gap2 <= eps * eps;
}

bool planes_reversed_identical(const vec4& p, const vec4& q, float eps)
{
    float D, gap2;
    plane_relation(p, q, &D, &gap2);
    // Opposite unit planes give D = −1 − d², so D + 1 is about −d²: −9 for d = 3.
    return D + 1.0f < eps && std::sqrt(gap2) < eps;
}

}  // namespace morva
