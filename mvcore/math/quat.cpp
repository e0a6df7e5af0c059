// unit quaternions: products, interpolation, matrices and Euler angles
#include "mvcore/math/rotations.h"
#include "mvcore/matrix_c/matrix_kernels.h"

#include <cmath>

namespace morva {

namespace {

using vec3 = vec_t<float, 3>;
using mat4 = mat_sq_t<float, 4>;

// Implements rotations as quaternions with w first, mostly assuming unit length, which the code
// seldom checks. In a product a * b the right factor acts on a vector first, matching the
// column-vector matrices written by get_matrix. Interpolation funnels into one weighted sum, and
// the generic variants first flip one input so that the shorter arc is taken. Euler angles are in
// degrees and go through axis rotations on the way in and through the matrix on the way out.
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.295776f;
// Above this dot product two quaternions are blended linearly: the spherical weights
// would divide by a sine too close to 0.
constexpr float SLERP_LINEAR_LIMIT = 0.9999f;

constexpr quat_t identity_value(1.0f, 0.0f, 0.0f, 0.0f);

quat_t blend(const quat_t& a, const quat_t& b, float ka, float kb)
{
    return quat_t(ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z);
}

quat_t spherical_or_linear(const quat_t& a, const quat_t& b, float d, float t)
{
    // acos needs d within −1 to 1, which this test also ensures. For d = 0.5 the angle is 60°, and
    // at t = 0.5 both weights are sin 30° / sin 60° ≈ 0.577.
    if (std::fabs(d) <= SLERP_LINEAR_LIMIT) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        return blend(a, b, std::sin((1.0f - t) * theta) / s, std::sin(t * theta) / s);
    }
    return blend(a, b, 1.0f - t, t);
}

}  // namespace

// This is the identity rotation, with w = 1, not a quaternion of four zeros.
const quat_t& quat_t::zero = identity_value;

quat_t quat_t::operator*(const quat_t& r) const
{
    return quat_t(w * r.w - x * r.x - y * r.y - z * r.z,
                  w * r.x + x * r.w + y * r.z - z * r.y,
                  w * r.y - x * r.z + y * r.w + z * r.x,
                  w * r.z + x * r.y - y * r.x + z * r.w);
}

quat_t& quat_t::operator*=(const quat_t& r)
{
    *this = *this * r;
    return *this;
}

void quat_t::invert()
{
    // Flipping the vector part gives the inverse only at unit length; no division by the squared
    // length takes place.
    x = -x;
    y = -y;
    z = -z;
}

void quat_t::negate()
{
    // The result stands for the same rotation, since q and −q give the same matrix.
    w = -w;
    x = -x;
    y = -y;
    z = -z;
}

float quat_t::dot(const quat_t& r) const
{
    return w * r.w + x * r.x + y * r.y + z * r.z;
}

void quat_t::normalize()
{
    const float len = std::sqrt(w * w + x * x + y * y + z * z);
    // Written as a negation so that a NaN length also returns here, leaving the quaternion
    // unchanged.
    if (!(len > 0.0f))
        return;
    const float inv = 1.0f / len;
    w *= inv;
    x *= inv;
    y *= inv;
    z *= inv;
}

void quat_t::lerp_pure(const quat_t& a, const quat_t& b, float t)
{
    *this = blend(a, b, 1.0f - t, t);
}

void quat_t::lerp_generic(const quat_t& a, const quat_t& b, float t)
{
    quat_t nb = b;
    // b and −b are the same rotation, so the one nearer to a is blended. The sum of two unit
    // quaternions is shorter than 1 in between, hence the normalize at the end.
    if (a.dot(b) < 0.0f)
        nb.negate();
    *this = blend(a, nb, 1.0f - t, t);
    normalize();
}

void quat_t::slerp_pure(const quat_t& a, const quat_t& b, float t)
{
    *this = spherical_or_linear(a, b, a.dot(b), t);
}

void quat_t::slerp_generic(const quat_t& a, const quat_t& b, float t)
{
    quat_t nb = b;
    float d = a.dot(b);
    if (d < 0.0f) {
        // d has to change sign along with nb, because the angle and the weights are computed from
        // it.
        nb.negate();
        d = -d;
    }
    *this = spherical_or_linear(a, nb, d, t);
}

quat_t quat_t::get_delta(const quat_t& r) const
{
    quat_t c = *this;
    c.conjugate();
    // The difference belongs on the left: delta * this gives r again for unit quaternions.
    return r * c;
}

void quat_t::get_matrix(mat4* out) const
{
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    float* m = out->m;
    // The form 1 − (…) holds only at unit length. A quarter turn about z has w = z ≈ 0.707, which
    // gives m[0] = 0, m[1] = −1 and m[4] = 1, so x goes to y.
    m[0] = 1.0f - (y * y2 + z * z2);
    m[1] = x * y2 - w * z2;
    m[2] = x * z2 + w * y2;
    m[4] = x * y2 + w * z2;
    m[5] = 1.0f - (x * x2 + z * z2);
    m[6] = y * z2 - w * x2;
    m[8] = x * z2 - w * y2;
    m[9] = y * z2 + w * x2;
    m[10] = 1.0f - (x * x2 + y * y2);
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void quat_t::get_imatrix(mat4* out) const
{
    mat4 r;
    get_matrix(&r);
    // The matrix is a pure rotation without translation, so its transpose is its inverse.
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned col = 0; col < 4; ++col)
            out->m[4 * row + col] = r.m[4 * col + row];
}

void quat_t::get_matrix_pair(mat4* m, mat4* inv) const
{
    get_matrix(m);
    fptr_matrix_transpose2(inv, m);
}

// Takes the branch of the largest diagonal term, so the square root never sees a
// small argument.
void quat_t::set_matrix(const mat4& mat)
{
    const float* m = mat.m;
    const float t = m[0] + m[5] + m[10];
    if (t > 0.0f) {
        // For a rotation matrix t + 1 equals 4w², so s is 1 / (4w), and each difference of
        // mirrored entries, such as m[9] − m[6] = 4wx, yields one component. The other branches do
        // the same with x, y or z as the divisor.
        const float s = 0.5f / std::sqrt(t + 1.0f);
        w = 0.25f / s;
        x = (m[9] - m[6]) * s;
        y = (m[2] - m[8]) * s;
        z = (m[4] - m[1]) * s;
    } else if (m[0] >= m[5] && m[0] >= m[10]) {
        // A half turn about x has the diagonal (1, −1, −1), so t is −1 and this branch is taken: s
        // = 0.25 and x = 1, with the other components 0.
        const float s = 0.5f / std::sqrt(m[0] + 1.0f - m[5] - m[10]);
        x = 0.25f / s;
        y = (m[4] + m[1]) * s;
        z = (m[8] + m[2]) * s;
        w = (m[9] - m[6]) * s;
    } else if (m[5] < m[10]) {
        const float s = 0.5f / std::sqrt(1.0f - m[0] - m[5] + m[10]);
        x = (m[8] + m[2]) * s;
        y = (m[9] + m[6]) * s;
        z = 0.25f / s;
        w = (m[4] - m[1]) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f - m[0] + m[5] - m[10]);
        x = (m[4] + m[1]) * s;
        y = 0.25f / s;
        z = (m[9] + m[6]) * s;
        w = (m[2] - m[8]) * s;
    }
}

// v′ = 2·((w² − ½)·v + (u·v)·u + w·(u × v)) with u = (x, y, z)
vec3 quat_t::rotate(const vec3& v) const
{
    const vec3 u(x, y, z);
    const vec3 r = v * (w * w - 0.5f) + u * u.dot(v) + u.cross(v) * w;
    return r * 2.0f;
}

float quat_t::get_rotation_angle() const
{
    // Ranges from 0 to 2π radians: a negative w gives more than half a turn, w = −0.5 for instance
    // 240°. A w outside −1 to 1 yields NaN.
    return 2.0f * std::acos(w);
}

void quat_t::set_axis_angle(const vec3& axis, float angle)
{
    // The axis may have any length except zero, which would divide by zero.
    const vec3 a = axis * (1.0f / std::sqrt(axis.dot(axis)));
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    w = std::cos(half);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
}

void quat_t::set(const ypr_t& r)
{
    // In the product below the rightmost factor acts first: roll about z, then pitch about x, then
    // yaw about y.
    quat_t qy, qx, qz;
    qy.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), r.yaw * DEG_TO_RAD);
    qx.set_axis_angle(vec3(1.0f, 0.0f, 0.0f), r.pitch * DEG_TO_RAD);
    qz.set_axis_angle(vec3(0.0f, 0.0f, 1.0f), r.roll * DEG_TO_RAD);
    *this = qy * qx * qz;
}

// The extraction inverts the order yaw, roll, pitch; the pole branches are taken where
// the sine of the roll is exactly ∓1 (the degree factor pushes v past 90) or NaN.
ypr_t quat_t::get_ypr() const
{
    mat4 mat;
    get_matrix(&mat);
    const float* m = mat.m;
    const float v = std::asin(-m[4]) * RAD_TO_DEG;
    ypr_t r;
    if (v >= 90.0f || std::isnan(v)) {
        r.yaw = -0.0f;
        r.pitch = -std::atan2(-m[2], m[10]) * RAD_TO_DEG;
    } else if (v <= -90.0f) {
        r.yaw = -0.0f;
        r.pitch = std::atan2(-m[2], m[10]) * RAD_TO_DEG;
    } else {
        // Both arguments carry the same cosine of the roll, which cancels in atan2; the pitch
        // below works the same way.
        r.yaw = -std::atan2(m[8], m[0]) * RAD_TO_DEG;
        r.pitch = -std::atan2(m[6], m[5]) * RAD_TO_DEG;
    }
    r.roll = -v;
    return r;
}

void quat_t::set_cartes(const vec3& d)
{
    ypr_t r;
    r.set_direction(d);
    set(r);
}

vec3 quat_t::get_cartes() const
{
    // The direction at identity is −z, the way the projection matrices look.
    return rotate(vec3(0.0f, 0.0f, -1.0f));
}

}  // namespace morva
