// cubic curves: points, unit tangents and planar curvature
#include "mvcore/math/curves.h"

#include <cmath>

namespace morva {

namespace {

// Evaluates cubic curves as sums of four control points weighted by polynomials in t. The Bézier
// helpers supply position, first and second derivative; smooth_curve and its curvature turn their
// offsets into inner control points and reuse them, while cr_curve has weights of its own.
// Tangents from both curves pass through unit_direction. Nothing clamps t, so values outside 0 to
// 1 extrapolate.
vec3 blend(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float w0, float w1, float w2, float w3)
{
    return c0 * w0 + c1 * w1 + c2 * w2 + c3 * w3;
}

vec3 bezier_point(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t)
{
    float u = 1.0f - t;
    return blend(c0, c1, c2, c3, u * u * u, 3.0f * u * u * t, 3.0f * u * t * t, t * t * t);
}

vec3 bezier_first(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t)
{
    float u = 1.0f - t;
    // These weights sum to 0, so moving all points together leaves the derivative alone. At t = 0
    // they are −3, 3, 0, 0, giving 3·(c1 − c0).
    return blend(c0, c1, c2, c3, -3.0f * u * u, 3.0f - 12.0f * t + 9.0f * t * t, 6.0f * t - 9.0f * t * t,
                 3.0f * t * t);
}

vec3 bezier_second(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t)
{
    return blend(c0, c1, c2, c3, 6.0f - 6.0f * t, 18.0f * t - 12.0f, 6.0f - 18.0f * t, 6.0f * t);
}

// d scaled to unit length; a vanishing d falls back to the chord, then to zero.
vec3 unit_direction(const vec3& d, const vec3& chord)
{
    float len = d.length();
    // A NaN length fails the first comparison; an infinite one would scale d by 0, so it takes the
    // chord as well.
    if (len > 0.0f && std::isfinite(len))
        return d * (1.0f / len);
    len = chord.length();
    if (len > 0.0f)
        return chord * (1.0f / len);
    return vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace

void bezier_curve(vec3* out, const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t)
{
    *out = bezier_point(c0, c1, c2, c3, t);
}

void smooth_curve(const vec3& start, const vec3& start_offset, const vec3& end, const vec3& end_offset, float t,
                  vec3* position, vec3* tangent)
{
    // The position is written before the tangent is worked out, so it must not share storage with
    // start or end when a tangent is wanted.
    const vec3 c1 = start + start_offset, c2 = end - end_offset;
    *position = bezier_point(start, c1, c2, end, t);
    if (tangent)
        *tangent = unit_direction(bezier_first(start, c1, c2, end, t), end - start);
}

float smooth_curve_planar_curvature(const vec3& start, const vec3& start_offset, const vec3& end,
                                    const vec3& end_offset, float t)
{
    const vec3 c1 = start + start_offset, c2 = end - end_offset;
    vec3 d1 = bezier_first(start, c1, c2, end, t);
    vec3 d2 = bezier_second(start, c1, c2, end, t);
    // D is the cube of the speed in the x–z plane, so the cut-off below treats speeds under about
    // 0.0215 as standing still and avoids a division by almost 0.
    float D = std::pow(d1.x * d1.x + d1.z * d1.z, 1.5f);
    if (D < 1e-5f)
        return 0.0f;
    // Positive when the curve turns from +x towards +z: d1 = (3, 0, 0) and d2 = (0, 0, 6) give 18
    // / 27 ≈ 0.67.
    return (d1.x * d2.z - d1.z * d2.x) / D;
}

void cr_curve(const vec3& c0, const vec3& c1, const vec3& c2, const vec3& c3, float t, vec3* position,
              vec3* tangent)
{
    // After the final halving the weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the
    // segment passes exactly through c1 and c2.
    float t2 = t * t, t3 = t2 * t;
    *position = blend(c0, c1, c2, c3, -t3 + 2.0f * t2 - t, 3.0f * t3 - 5.0f * t2 + 2.0f, -3.0f * t3 + 4.0f * t2 + t,
                      t3 - t2) *
                0.5f;
    if (tangent) {
        // The derivative is (c2 − c0)/2 at t = 0 and (c3 − c1)/2 at t = 1, so segments that
        // advance by one control point join without a kink.
        vec3 d = blend(c0, c1, c2, c3, -3.0f * t2 + 4.0f * t - 1.0f, 9.0f * t2 - 10.0f * t,
                       -9.0f * t2 + 8.0f * t + 1.0f, 3.0f * t2 - 2.0f * t) *
                 0.5f;
        *tangent = unit_direction(d, c2 - c1);
    }
}

}  // namespace morva
