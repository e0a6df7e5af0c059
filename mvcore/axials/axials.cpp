// axial transforms: each step applied to the forward matrix and its inverse to the inverse
#include "mvcore/axials/axials.h"

#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"

namespace morva {

void axial_t::identity()
{
    fptr_matrix_set_identity(&forward);
    fptr_matrix_set_identity(&inverse);
}

void axial_t::mult(const mat4* a, const mat4* a_inv)
{
    // F × a is the product "a then F"; a_inv × I the product "I then a_inv".
    fptr_mult_matrix_matrix_ro(&forward, a, &forward);
    fptr_mult_matrix_matrix_lo(&inverse, &inverse, a_inv);
}

void axial_t::mult_i(const mat4* a, const mat4* a_inv)
{
    fptr_mult_matrix_matrix_lo(&forward, &forward, a);
    fptr_mult_matrix_matrix_ro(&inverse, a_inv, &inverse);
}

void axial_t::set(const vec3& x, const vec3& y, const vec3& z)
{
    const vec3* rows[3] = {&x, &y, &z};
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            forward.m[4 * r + c] = (*rows[r])[c];
        forward.m[4 * r + 3] = 0.0f;
    }
    forward.m[12] = forward.m[13] = forward.m[14] = 0.0f;
    forward.m[15] = 1.0f;
    fptr_matrix_transpose2(&inverse, &forward);
}

void axial_t::rotate(const ypr_t& r)
{
    mat4 R, R_inv;
    matrix_pair_set_rotate(&R, &R_inv, r);
    mult(&R, &R_inv);
}

void axial_t::qrotate(const quat_t& q)
{
    if (q.is_identity())
        return;
    mat4 R, R_inv;
    q.get_matrix_pair(&R, &R_inv);
    mult(&R, &R_inv);
}

void axial_t::neg_qrotate(const quat_t& q)
{
    if (q.is_identity())
        return;
    mat4 R, R_inv;
    q.get_matrix_pair(&R, &R_inv);
    mult(&R_inv, &R);
}

void axial_t::translate(const vec3& v)
{
    mat4 T, T_inv;
    matrix_pair_set_translate(&T, &T_inv, v);
    mult(&T, &T_inv);
}

void axial_t::neg_translate(const vec3& v)
{
    mat4 T, T_inv;
    matrix_pair_set_translate(&T, &T_inv, v);
    mult(&T_inv, &T);
}

void axial_t::scale(const vec3& s)
{
    mat4 S, S_inv;
    matrix_pair_set_scale(&S, &S_inv, s);
    mult(&S, &S_inv);
}

// The source name and lines are those the assertion texts have always carried.
void axial_t::set_x(const vec3&) { v_abort_fail("axial_t::set_x() is complete nonsense.", "axials", 67, "unknown fn"); }
void axial_t::set_y(const vec3&) { v_abort_fail("axial_t::set_y() is complete nonsense.", "axials", 140, "unknown fn"); }
void axial_t::set_z(const vec3&) { v_abort_fail("axial_t::set_z() is complete nonsense.", "axials", 212, "unknown fn"); }

}  // namespace morva
