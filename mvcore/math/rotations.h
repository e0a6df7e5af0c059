// orientations: unit quaternions, yaw-pitch-roll in degrees and attitudes in radians
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec.h"

namespace morva {

// World conventions: Y is up, an unrotated object looks along −Z; yaw turns about Y
// (positive from −Z towards −X), pitch about X (positive raises the view towards +Y),
// roll about Z.

class quat_t;

// Euler angles in degrees, in the order yaw, pitch, roll.
class ypr_t {
public:
    float yaw, pitch, roll;

    ypr_t() = default;
    constexpr ypr_t(float y, float p, float r) : yaw(y), pitch(p), roll(r) {}

    // Yaw in [0, 360) and pitch of the direction d, roll 0; a direction shorter than
    // 1e-5 gives (0, 0, 0).
    void set_direction(const vec_t<float, 3>& d);
    // The forward axis (0, 0, −1) turned by these angles; roll has no influence.
    vec_t<float, 3> get_direction() const;
};

// A rotation as w, x, y, z (w the scalar part); angle θ about the unit axis u is
// (cos θ/2, u·sin θ/2). q * r is the Hamilton product: it applies r first, then q.
class quat_t {
public:
    float w, x, y, z;

    // The identity rotation (1, 0, 0, 0).
    static const quat_t& zero;

    quat_t() = default;
    constexpr quat_t(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    quat_t& operator*=(const quat_t& r);
    quat_t operator*(const quat_t& r) const;
    bool operator==(const quat_t& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }

    // Negates x, y and z: the inverse of a unit quaternion. No normalisation.
    void invert();
    void conjugate() { invert(); }
    // All four components negated: the same rotation.
    void negate();
    float dot(const quat_t& r) const;
    // True when w is exactly 1; x, y and z are not looked at.
    bool is_identity() const { return w == 1.0f; }
    // Scales to unit length; a quaternion of length 0 is left unchanged.
    void normalize();

    // Interpolations of a and b by t (not clamped) into this quaternion, which may be
    // a or b. The pure forms keep the signs as given (and may take the longer arc); the
    // generic forms flip b to the shorter arc first. lerp_generic normalises its
    // result; the slerps fall back to the plain unnormalised blend when the quaternions
    // are within 0.9999 of each other.
    void lerp_pure(const quat_t& a, const quat_t& b, float t);
    void lerp_generic(const quat_t& a, const quat_t& b, float t);
    void slerp_pure(const quat_t& a, const quat_t& b, float t);
    void slerp_generic(const quat_t& a, const quat_t& b, float t);

    // r ⊗ conjugate(q): the rotation that, applied after q, gives r.
    quat_t get_delta(const quat_t& r) const;

    // The rotation matrix R(q), no translation; not normalised first.
    void get_matrix(mat_sq_t<float, 4>* m) const;
    // The transpose of R(q): the inverse rotation.
    void get_imatrix(mat_sq_t<float, 4>* m) const;
    // m = R(q), inv = its transpose; both are required.
    void get_matrix_pair(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv) const;
    // The rotation part of m.
    void set_matrix(const mat_sq_t<float, 4>& m);

    vec_t<float, 3> rotate(const vec_t<float, 3>& v) const;
    // (x, y, z), not normalised.
    vec_t<float, 3> get_rotation_axis() const { return vec_t<float, 3>(x, y, z); }
    // 2·acos(w) in radians.
    float get_rotation_angle() const;
    // The axis is scaled to unit length (it must not be zero); the angle is in radians.
    void set_axis_angle(const vec_t<float, 3>& axis, float angle);

    // From yaw, pitch, roll in degrees: roll is applied first, then pitch, then yaw.
    void set(const ypr_t& r);
    // Euler angles in degrees. They invert the order yaw, roll, pitch, not the order
    // set() builds: set() followed by get_ypr() returns the angles when pitch or roll
    // is 0, and other angles when both are not.
    ypr_t get_ypr() const;
    // Looks along d with roll 0.
    void set_cartes(const vec_t<float, 3>& d);
    // The forward direction: (0, 0, −1) rotated.
    vec_t<float, 3> get_cartes() const;
};

// Euler angles in radians, in the order yaw, pitch, roll.
class attitude_t {
public:
    float yaw, pitch, roll;

    attitude_t() = default;
    constexpr attitude_t(float y, float p, float r) : yaw(y), pitch(p), roll(r) {}

    void reset() { yaw = pitch = roll = 0.0f; }
    bool is_identity() const { return yaw == 0.0f && pitch == 0.0f && roll == 0.0f; }
    // Yaw about Y, then pitch about X, then roll about Z as quaternion factors, so roll
    // acts first.
    quat_t get_quaternion() const;
    void get_matrix(mat_sq_t<float, 4>* m) const;
    vec_t<float, 3> rotate(const vec_t<float, 3>& v) const;
    vec_t<float, 3> get_direction() const;
    // The direction projected on the ground plane: (−sin yaw, 0, −cos yaw).
    vec_t<float, 3> get_horizontal_direction() const;
    // Yaw in [0, 2π) and pitch of the direction d, roll 0.
    void set(const vec_t<float, 3>& d);
    // The Euler angles of q.
    void set(const quat_t& q);
    // Pitch into [−π/2, π/2] (turning yaw and roll by π when it looked backwards), roll
    // into [−π, π), yaw into [0, 2π).
    void normalize();
};

static_assert(sizeof(quat_t) == 16 && sizeof(ypr_t) == 12 && sizeof(attitude_t) == 12);

}  // namespace morva
