// free geometry functions: rotating points, scalar and component helpers, angles
#include "mvcore/math/geometry_points.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva {

namespace {

// The result is built in a local and returned by value, so callers can store it over the vector
// they passed in.
vec3 as_direction(const vec3& v, const mat4& m)
{
    vec3 out;
    fptr_mult_normal_matrix(&out, &v, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

vec3 as_point(const vec3& v, const mat4& m)
{
    vec3 out;
    fptr_mult_point_matrix(&out, &v, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

}  // namespace

// --- rotating points and directions -------------------------------------------------------

vec3 point_rotate(const vec3& v, const quat_t& q) { return q.rotate(v); }
void point_rotate(vec3* out, const vec3& v, const quat_t& q) { *out = q.rotate(v); }
vec3 normal_rotate(const vec3& v, const quat_t& q) { return q.rotate(v); }
void normal_rotate(vec3* out, const vec3& v, const quat_t& q) { *out = q.rotate(v); }

// The matrix is rebuilt on each call; for many vectors sharing one q, building it once outside
// saves work.
vec3 point_rotate_inv(const vec3& v, const quat_t& q)
{
    mat4 m;
    q.get_imatrix(&m);
    return as_direction(v, m);
}
void point_rotate_inv(vec3* out, const vec3& v, const quat_t& q) { *out = point_rotate_inv(v, q); }
vec3 normal_rotate_inv(const vec3& v, const quat_t& q) { return point_rotate_inv(v, q); }
void normal_rotate_inv(vec3* out, const vec3& v, const quat_t& q) { *out = point_rotate_inv(v, q); }

void point_rotate(vec3* out, const vec3& v, const ypr_t& r)
{
    mat4 m;
    fptr_matrix_set_rotate(&m, r);
    *out = as_direction(v, m);
}
void normal_rotate(vec3* out, const vec3& v, const ypr_t& r) { point_rotate(out, v, r); }

void point_rotate_inv(vec3* out, const vec3& v, const ypr_t& r)
{
    mat4 m;
    fptr_matrix_set_rotate_inv(&m, r);
    *out = as_direction(v, m);
}
void normal_rotate_inv(vec3* out, const vec3& v, const ypr_t& r) { point_rotate_inv(out, v, r); }

vec3 point_rotate(const vec3& v, const mat4& m) { return as_point(v, m); }

// A full inversion runs per call, so loops over many points should invert once and use
// point_rotate.
vec3 point_rotate_inv(const vec3& v, const mat4& m)
{
    mat4 inv;
    fptr_matrix_get_inverse(&inv, &m);
    return as_point(v, inv);
}

vec3 normal_rotate(const vec3& v, const mat4& m) { return as_direction(v, m); }

// The inverse is applied as it stands, without a transpose, making this the counterpart of
// normal_rotate for directions. Surface normals stay perpendicular only under rotations and
// uniform scales.
vec3 normal_rotate_inv(const vec3& v, const mat4& m)
{
    mat4 inv;
    fptr_matrix_get_inverse(&inv, &m);
    return as_direction(v, inv);
}

// --- scalar and component functions -------------------------------------------------------

float xz_length_squared(const vec3& v) { return v.x * v.x + v.z * v.z; }
// For (3, 9, 4) the squared form gives 25 and this one 5; comparisons against a squared limit can
// skip the root.
float xz_length(const vec3& v) { return std::sqrt(xz_length_squared(v)); }
float xz_distance_squared(const vec3& a, const vec3& b) { return xz_length_squared(b - a); }
float xz_distance(const vec3& a, const vec3& b) { return std::sqrt(xz_distance_squared(a, b)); }

float get_2d_dist(const vec3& a, const vec3& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Adding 0.5 before floor sends −2.5 to −2 and 2.5 to 3, so halves are not symmetric about zero.
template <unsigned N>
static vec_t<float, N> round_components(vec_t<float, N> v)
{
    for (unsigned i = 0; i < N; ++i)
        v[i] = std::floor(v[i] + 0.5f);
    return v;
}

vec2 v_round(const vec2& v) { return round_components(v); }
vec3 v_round(const vec3& v) { return round_components(v); }
vec4 v_round(const vec4& v) { return round_components(v); }

float round(float x, int n)
{
    // With n = 2, 2.379 scales to 237.9, is cut to 237 and returns as 2.37; −2.379 gives −2.37. A
    // negative n cuts whole digits: 1234 with n = −2 gives 1200. The negated range test below also
    // returns NaN and infinities unchanged.
    float scaled = x * std::pow(10.0f, static_cast<float>(n));
    // Out-of-range values would make the conversion undefined; they keep their magnitude.
    if (!(std::fabs(scaled) < 2147483648.0f))
        return x;
    return static_cast<float>(static_cast<int32_t>(scaled)) * std::pow(10.0f, static_cast<float>(-n));
}

unsigned bit_size(unsigned n)
{
    // The formula would give 0 here too, as countl_zero(0) is 32. Elsewhere it counts the bits of
    // the highest index: 5 items need 3 (index 4), 8 need 3 (index 7), 9 need 4 (index 8).
    if (n == 1)
        return 0;
    // For n = 0, n − 1 has all 32 bits set.
    return 32u - static_cast<unsigned>(std::countl_zero(n - 1));
}

unsigned bit_count(unsigned n) { return static_cast<unsigned>(std::popcount(n)); }

// NaN fails the comparison as well, so it becomes 0 like a negative component.
void vector_positive(vec3* v)
{
    for (unsigned i = 0; i < 3; ++i)
        (*v)[i] = (*v)[i] > 0.0f ? (*v)[i] : 0.0f;
}

bool valid_point(const vec3& v, float limit)
{
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

bool compare_vpoint(const vec3& a, const vec3& b) { return compare_vpoint(a, b, 0.01f); }

bool compare_vpoint(const vec3& a, const vec3& b, float eps)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

bool min_max_separated(const vec3& amin, const vec3& amax, const vec3& bmin, const vec3& bmax)
{
    // One separating axis settles the answer, so the order x, z, y affects only how early the loop
    // ends, not the result.
    static const unsigned order[3] = {0, 2, 1};
    for (unsigned axis : order)
        if (amin[axis] > bmax[axis] || amax[axis] < bmin[axis])
            return true;
    return false;
}

// The first branch that holds wins, which gives the tie order: (1, −3, 3) yields 1, 2, 0. Callers
// that may pass NaN must preset the indices, since all three branches then fail.
void axis_importance(const vec3& v, int* first, int* second, int* third)
{
    float X = std::fabs(v.x), Y = std::fabs(v.y), Z = std::fabs(v.z);
    if (X >= Y && X >= Z) {
        *first = 0;
        *second = Y >= Z ? 1 : 2;
        *third = Y >= Z ? 2 : 1;
    } else if (Y >= X && Y >= Z) {
        *first = 1;
        *second = X >= Z ? 0 : 2;
        *third = X >= Z ? 2 : 0;
    } else if (Z >= X && Z >= Y) {
        *first = 2;
        *second = X >= Y ? 0 : 1;
        *third = X >= Y ? 1 : 0;
    }
}

void axis_importance(const vec4& v, int* first, int* second, int* third)
{
    axis_importance(vec3(v.x, v.y, v.z), first, second, third);
}

bool get_axis_aligned(const vec3& v, vec3* out, float eps)
{
    float X = std::fabs(v.x), Y = std::fabs(v.y), Z = std::fabs(v.z);
    // A component exactly equal to eps is neither small nor large.
    bool xs = X < eps, ys = Y < eps, zs = Z < eps;
    bool xl = X > eps, yl = Y > eps, zl = Z > eps;
    // Exactly one component must be large and the other two small. The large one has no upper
    // bound, so v need not be unit length: with eps 0.01, (0.001, −5, 0) passes and gives (0, −1,
    // 0).
    bool aligned = (xs && ((yl && zs) || (zl && ys))) || (xl && ys && zs);
    if (!aligned)
        return false;
    if (out) {
        for (unsigned i = 0; i < 3; ++i)
            (*out)[i] = !(std::fabs(v[i]) > eps) ? 0.0f : (v[i] >= 0.0f ? 1.0f : -1.0f);
    }
    return true;
}

// All sixteen elements are written, so m may be uninitialised. With orthonormal axes, the input x
// comes out as (1, 0, 0).
void axis_to_matrix(mat4* m, const vec3& x, const vec3& y, const vec3& z)
{
    const vec3* rows[3] = {&x, &y, &z};
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            m->m[4 * r + c] = (*rows[r])[c];
        m->m[4 * r + 3] = 0.0f;
    }
    m->m[12] = m->m[13] = m->m[14] = 0.0f;
    m->m[15] = 1.0f;
}

// The 3×3 determinant with columns a, b, c.
static float det3(const vec3& a, const vec3& b, const vec3& c) { return a.dot(b.cross(c)); }

bool solve_formulas(const vec3& a, const vec3& b, const vec3& c, const vec3& d, float* x, float* y,
                    float* z)
{
    // Each unknown is the determinant with d in place of its own column, divided by D. For a =
    // (2,0,0), b = (0,4,0), c = (0,0,1), d = (6,8,5), D is 8 and the results are 24/8 = 3, 16/8 =
    // 2 and 40/8 = 5. Only an exactly zero D counts as singular.
    float D = det3(a, b, c);
    if (D == 0.0f) {
        *x = *y = 0.0f;
        if (z)
            *z = 0.0f;
        return false;
    }
    float k = 1.0f / D;
    *x = det3(d, b, c) * k;
    *y = det3(a, d, c) * k;
    if (z)
        *z = det3(a, b, d) * k;
    return true;
}

double cos_2_sin(double x)
{
    // Rounding can push x slightly past 1, which would make the root NaN; the test turns that into
    // 0. The result is never negative, so the quadrant is lost: 0.6 and −0.6 both give 0.8.
    double s = 1.0 - x * x;
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

double sin_2_cos(double x) { return cos_2_sin(x); }

// --- angles and spherical coordinates -----------------------------------------------------

float vec3_cos(const vec3& a, const vec3& b)
{
    // The squared lengths are multiplied in double because their product could overflow or vanish
    // in float.
    float q = static_cast<float>(std::sqrt(static_cast<double>(a.length_squared()) *
                                           static_cast<double>(b.length_squared())));
    // The limit applies to the product of the lengths: two vectors of length 0.03 give 0.0009 and
    // count as parallel.
    if (std::fabs(q) < 0.001f)
        return 1.0f;
    float k = a.dot(b) / q;
    if (std::fabs(k) <= 1.0f)
        return k;
    return k < 0.0f ? -1.0f : 1.0f;
}

// The cosine is already clamped, so acos stays in its domain; near-zero vectors give angle 0.
float vec3_angle(const vec3& a, const vec3& b) { return std::acos(vec3_cos(a, b)); }

float vec4_angle(const vec3& a, const vec3& b)
{
    // Only a product of exactly 0 is special here, so short vectors that vec3_angle treats as
    // parallel are still measured.
    float q = a.length() * b.length();
    if (q == 0.0f)
        return 0.0f;
    float k = static_cast<float>(static_cast<double>(a.dot(b)) / static_cast<double>(q));
    if (k > 1.0f)
        return 0.0f;
    if (k < -1.0f)
        return 3.1415927f;
    return std::acos(k);
}

static float clamp_unit(float v)
{
    if (!(v >= -1.0f))  // NaN counts as −1
        return -1.0f;
    return v > 1.0f ? 1.0f : v;
}

float determine_angle(float sine, float cosine)
{
    sine = clamp_unit(sine);
    cosine = clamp_unit(cosine);
    float rad;
    // The sign pair picks the quadrant, and each branch uses the inverse function whose range
    // covers it. Sine 0.5 with cosine −0.866 takes acos, about 150 degrees; sine −0.5 with the
    // same cosine gives about −150. Sine 0 with cosine −1 gives 180, not −180.
    if (sine >= 0.0f)
        rad = cosine >= 0.0f ? std::asin(sine) : std::acos(cosine);
    else
        rad = cosine < 0.0f ? -std::acos(cosine) : std::asin(sine);
    return rad * 57.295776f;
}

void cartes_2_spheric(vec3* out, const vec3& v)
{
    float r = v.length();
    // The guard avoids 0/0, so the zero vector gets θ = 0.
    float theta = r > 0.0f ? std::acos(v.x / r) : 0.0f;
    float phi;
    if (v.x > 0.0f)
        phi = std::atan(v.y / v.x);
    else if (v.y == 0.0f)
        phi = 0.0f;
    else
        phi = v.y < 0.0f ? -1.0f : 1.0f;
    *out = vec3(theta, phi, r);
}

void spheric_2_cartes(vec3* out, const vec3& s)
{
    // r scales c to length |r|, and the division below removes the magnitude but not the sign: θ =
    // 0 with r = −2 gives (0, 0, −1). r must not be 0, or the division yields NaN.
    float theta = s.x, phi = s.y, r = s.z;
    vec3 c(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta));
    *out = c * (1.0f / c.length());
}

}  // namespace morva
