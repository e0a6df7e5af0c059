// free geometry functions: where an edge or a segment meets a plane
#include <cmath>

#include "mvcore/math/geometry_planes.h"

namespace morva {

namespace {

// Finds where a + t·(b − a) meets a plane by dividing the negated plane value at a by the normal's
// dot product with the edge. The functions differ in what they treat as parallel, which t they
// accept and whether they write out on failure. Overloads taking extents e first shift the plane
// by box_radius, which gives the centre position at which an axis-aligned box with those half
// extents has just passed behind the plane.
float signed_value(const vec3& p, const vec4& plane) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

float box_radius(const vec4& plane, const vec3& e)
{
    return std::fabs(plane.x * e.x) + std::fabs(plane.y * e.y) + std::fabs(plane.z * e.z);
}

float along_normal(const vec3& edge, const vec4& plane) { return plane.x * edge.x + plane.y * edge.y + plane.z * edge.z; }

}  // namespace

int compute_edge_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, float eps)
{
    vec3 e = b - a;
    // An edge shorter than 0.0001 counts as a point: a is reported as a hit without looking at the
    // plane.
    if (static_cast<double>(e.length_squared()) < 1e-8) {
        *out = a;
        return 1;
    }
    float den = along_normal(e, plane);
    if (std::fabs(den) <= eps)
        return 0;
    float t = -signed_value(a, plane) / den;
    *out = a + e * t;
    // Only a crossing behind a gives −1; one beyond b still gives 1. From y = 2 to y = 1 against
    // the plane y = 0, t is 2 and the result 1.
    return t < 0.0f ? -1 : 1;
}

bool compute_edge_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, const vec3& e,
                                     float eps)
{
    vec4 pushed = plane;
    // For the plane y = 0 with normal +y and e = (1, 2, 3) this adds 2, so the crossing is found
    // at y = −2.
    pushed.w += box_radius(plane, e);
    // Parallel (0) and behind a (−1) both become false, but out is written in the second case.
    return compute_edge_plane_intersection(a, b, pushed, out, eps) == 1;
}

float compute_edge_intersection_coef(const vec3& a, const vec3& b, const vec4& plane, float eps)
{
    float den = along_normal(b - a, plane);
    // A result of 0 means either a parallel edge or one that starts on the plane.
    if (std::fabs(den) <= eps)
        return 0.0f;
    return -signed_value(a, plane) / den;
}

bool compute_limited_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, float eps)
{
    vec3 e = b - a;
    float den = along_normal(e, plane);
    if (static_cast<double>(e.length_squared()) < 1e-6 || std::fabs(static_cast<double>(den)) <= 0.0001) {
        *out = b;
        return false;
    }
    float t = -signed_value(a, plane) / den;
    *out = a + e * t;
    float L = e.length();
    // Multiplying by the length turns the fraction t into a distance, so eps is in units of
    // length: with L = 10 and eps = 0.5, t may run from −0.05 to 1.05.
    float at = t * L;
    return -eps <= at && at <= L + eps;
}

bool compute_limited_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out,
                                        const vec3& e, float eps)
{
    vec3 edge = b - a;
    float den = along_normal(edge, plane);
    // Here out stays untouched for a parallel edge, whereas the overload without extents sets it
    // to b.
    if (std::fabs(static_cast<double>(den)) <= 1e-6)
        return false;
    float t = -(signed_value(a, plane) + box_radius(plane, e)) / den;
    *out = a + edge * t;
    float L = edge.length();
    float at = t * L;
    return -eps <= at && at <= L + eps;
}

void compute_limited_plane_intersection_c(const vec3& a, const vec3& b, const vec4& plane, vec3* out,
                                          const vec3& e, float eps)
{
    vec3 edge = b - a;
    float den = along_normal(edge, plane);
    // Nothing tells the caller that out was left alone, so it needs a meaningful value beforehand.
    // Despite the name, t is not limited to the edge.
    if (std::fabs(den) <= eps)
        return;
    float t = -(signed_value(a, plane) + box_radius(plane, e)) / den;
    *out = a + edge * t;
}

}  // namespace morva
