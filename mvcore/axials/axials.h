// axial transforms: a 4×4 transform kept together with its exact inverse
#pragma once
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// Every step multiplies the forward matrix on the right (F = F × step), so it acts in
// the frame F already describes: identity, translate(p), rotate(r) maps a local point v
// to R(r)·v + p. The inverse follows each step with the step's own inverse, so no
// general matrix inversion is needed. mult_i multiplies on the left, in the outer frame.
class axial_t {
public:
    mat4 forward;
    mat4 inverse;

    void identity();
    // F = F × a, I = a_inv × I.
    void mult(const mat4* a, const mat4* a_inv);
    // F = a × F, I = I × a_inv.
    void mult_i(const mat4* a, const mat4* a_inv);
    // F's rows 0 to 2 become x, y, z without translation; I is its transpose, which is
    // the inverse when the axes are orthonormal.
    void set(const vec3& x, const vec3& y, const vec3& z);
    void rotate(const ypr_t& r);
    // An identity quaternion (w exactly 1) changes nothing.
    void qrotate(const quat_t& q);
    void neg_qrotate(const quat_t& q);
    void translate(const vec3& v);
    void neg_translate(const vec3& v);
    void scale(const vec3& s);
    // Not usable: each stops the program with an assertion. Nothing calls them.
    [[noreturn]] void set_x(const vec3& v);
    [[noreturn]] void set_y(const vec3& v);
    [[noreturn]] void set_z(const vec3& v);
};

static_assert(sizeof(axial_t) == 32 * sizeof(float));

}  // namespace morva
