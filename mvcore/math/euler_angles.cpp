// yaw-pitch-roll in degrees and attitudes in radians: directions and conversions
#include "mvcore/math/rotations.h"
#include "mvcore/matrix_c/matrix_kernels.h"

#include <cmath>

namespace morva {

namespace {

using vec3 = vec_t<float, 3>;
using mat4 = mat_sq_t<float, 4>;

constexpr float RAD_TO_DEG = 57.295776f;
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_PI = 6.2831853f;
// Directions shorter than this have no angles; z components smaller than this count
// as 0 when the yaw is worked out.
constexpr float DIRECTION_EPSILON = 1e-5f;

// Yaw and pitch of d with the angle unit given by the quarter turn and the factor from
// radians; the yaw lies in [0, full turn).
void direction_angles(const vec3& d, float quarter, float from_radians, float* yaw, float* pitch)
{
    const float len = d.length();
    if (len < DIRECTION_EPSILON) {
        *yaw = 0.0f;
        *pitch = 0.0f;
        return;
    }
    float s = d.y / len;
    s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    *pitch = std::asin(s) * from_radians;
    if (std::fabs(d.z) >= DIRECTION_EPSILON) {
        const float a = std::atan(d.x / d.z) * from_radians;
        if (d.z >= 0.0f)
            *yaw = a + 2.0f * quarter;
        else if (a >= 0.0f)
            *yaw = a;
        else
            *yaw = a + 4.0f * quarter;
    } else if (d.x < 0.0f) {
        *yaw = quarter;
    } else if (d.x == 0.0f) {
        *yaw = 0.0f;
    } else {
        *yaw = 3.0f * quarter;
    }
}

// ((a + π) mod 2π, made non-negative) − π: into [−π, π)
float wrap_signed(float a)
{
    float r = std::fmod(a + PI, TWO_PI);
    if (r < 0.0f)
        r += TWO_PI;
    return r - PI;
}

}  // namespace

void ypr_t::set_direction(const vec3& d)
{
    roll = 0.0f;
    direction_angles(d, 90.0f, RAD_TO_DEG, &yaw, &pitch);
}

vec3 ypr_t::get_direction() const
{
    mat4 m;
    fptr_matrix_set_rotate(&m, *this);
    const vec3 forward(0.0f, 0.0f, -1.0f);
    vec3 out;
    fptr_mult_normal_matrix_fast(&out, &forward, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

quat_t attitude_t::get_quaternion() const
{
    quat_t qy, qx, qz;
    qy.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), yaw);
    qx.set_axis_angle(vec3(1.0f, 0.0f, 0.0f), pitch);
    qz.set_axis_angle(vec3(0.0f, 0.0f, 1.0f), roll);
    return qy * qx * qz;
}

void attitude_t::get_matrix(mat4* m) const
{
    get_quaternion().get_matrix(m);
}

vec3 attitude_t::rotate(const vec3& v) const
{
    return get_quaternion().rotate(v);
}

vec3 attitude_t::get_direction() const
{
    const float cp = std::cos(pitch);
    return vec3(-std::sin(yaw) * cp, std::sin(pitch), -std::cos(yaw) * cp);
}

vec3 attitude_t::get_horizontal_direction() const
{
    return vec3(-std::sin(yaw), 0.0f, -std::cos(yaw));
}

void attitude_t::set(const vec3& d)
{
    roll = 0.0f;
    direction_angles(d, HALF_PI, 1.0f, &yaw, &pitch);
}

void attitude_t::set(const quat_t& q)
{
    mat4 mat;
    q.get_matrix(&mat);
    const float* m = mat.m;
    roll = std::asin(m[4]);
    if (roll < -HALF_PI) {
        yaw = 0.0f;
        pitch = -std::atan2(-m[2], m[10]);
    } else if (roll <= HALF_PI) {
        pitch = -std::atan2(m[6], m[5]);
        yaw = -std::atan2(m[8], m[0]);
    } else {
        yaw = 0.0f;
        pitch = std::atan2(-m[2], m[10]);
    }
}

void attitude_t::normalize()
{
    pitch = wrap_signed(pitch);
    if (std::fabs(pitch) > HALF_PI) {
        // Looking backwards over the vertical: the same view with yaw and roll turned.
        pitch = pitch <= 0.0f ? -PI - pitch : PI - pitch;
        roll += PI;
        yaw += PI;
    }
    roll = wrap_signed(roll);
    yaw = std::fmod(yaw, TWO_PI);
    if (yaw < 0.0f)
        yaw += TWO_PI;
}

}  // namespace morva
