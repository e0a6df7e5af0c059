// 4×4 matrix kernels and the block copy behind exported pointers chosen for the processor
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec.h"

namespace morva {

// Every implementation of one pointer computes the same result up to floating-point
// rounding. Array kernels take an element count and byte strides: element i is read at
// src + i·src_stride and written at dst + i·dst_stride; all components of an element are
// read before its result is written, so dst may equal src. A count of 0 does nothing.
using matrix_set_fn_t = void (*)(mat_sq_t<float, 4>* m);
using matrix_set_vec_fn_t = void (*)(mat_sq_t<float, 4>* m, const vec_t<float, 3>& v);
using matrix_set_float_fn_t = void (*)(mat_sq_t<float, 4>* m, float s);
using matrix_set_ypr_fn_t = void (*)(mat_sq_t<float, 4>* m, const ypr_t& r);
using matrix_set_quat_fn_t = void (*)(mat_sq_t<float, 4>* m, const quat_t& q);
using matrix_set_plane_fn_t = void (*)(mat_sq_t<float, 4>* m, const vec_t<float, 4>& plane);
using mult_vec3_matrix_fn_t = void (*)(vec_t<float, 3>* dst, const vec_t<float, 3>* src,
                                       const mat_sq_t<float, 4>* m, unsigned count,
                                       unsigned dst_stride, unsigned src_stride);
using mult_z_matrix_fn_t = void (*)(float* dst, const vec_t<float, 3>* src, const mat_sq_t<float, 4>* m,
                                    unsigned count, unsigned dst_stride, unsigned src_stride);
using mult_vec4_matrix_fn_t = void (*)(vec_t<float, 4>* dst, const vec_t<float, 4>* src,
                                       const mat_sq_t<float, 4>* m, unsigned count,
                                       unsigned dst_stride, unsigned src_stride);
using mult_matrix_matrix_fn_t = void (*)(mat_sq_t<float, 4>* dst, const mat_sq_t<float, 4>* a,
                                         const mat_sq_t<float, 4>* b);
using matrix_transpose2_fn_t = void (*)(mat_sq_t<float, 4>* dst, const mat_sq_t<float, 4>* src);
using matrix_get_inverse_fn_t = bool (*)(mat_sq_t<float, 4>* dst, const mat_sq_t<float, 4>* src);
using mm_memcpy_fn_t = void* (*)(void* dst, const void* src, unsigned n);

// The kernel table, in storage order. Empty until the core library starts.
extern matrix_set_fn_t fptr_matrix_set_identity;
extern matrix_set_vec_fn_t fptr_matrix_set_translate;      // identity with translation v
extern matrix_set_vec_fn_t fptr_matrix_set_translate_inv;  // identity with translation −v
extern matrix_set_vec_fn_t fptr_matrix_set_scale;          // diagonal s.x, s.y, s.z, 1
extern matrix_set_float_fn_t fptr_matrix_set_const_scale;  // diagonal s, s, s, 1
extern matrix_set_ypr_fn_t fptr_matrix_set_rotate;         // rotation of the angles
extern matrix_set_ypr_fn_t fptr_matrix_set_rotate_inv;     // its inverse
extern matrix_set_quat_fn_t fptr_matrix_set_quat;          // rotation of the quaternion
extern matrix_set_plane_fn_t fptr_matrix_set_mirror;       // reflection in the plane
// Points: (x, y, z, 1) transformed and divided by w, left undivided when w is 0.
extern mult_vec3_matrix_fn_t fptr_mult_point_matrix;
// Points: the first three rows applied to (x, y, z, 1), no division.
extern mult_vec3_matrix_fn_t fptr_mult_point_matrix_fast;
// One float per point: m8·x + m9·y + m10·z + m11.
extern mult_z_matrix_fn_t fptr_mult_point_matrix_z;
// Directions: the upper-left 3×3 block, then divided by w′ = m12·x + m13·y + m14·z
// when that is not 0.
extern mult_vec3_matrix_fn_t fptr_mult_normal_matrix;
// Directions: the upper-left 3×3 block only.
extern mult_vec3_matrix_fn_t fptr_mult_normal_matrix_fast;
// All four rows applied to (x, y, z, w); both pointers hold the same operation.
extern mult_vec4_matrix_fn_t fptr_mult_vector_matrix;
extern mult_vec4_matrix_fn_t fptr_mult_vector_matrix_fast;
// dst = the product of a then b (b·a). They differ only in the aliasing allowed:
// ro: dst may be b but not a; lo: dst may be a but not b; no: dst must be neither.
extern mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_ro;
extern mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_lo;
extern mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_no;
extern matrix_set_fn_t fptr_matrix_transpose;             // in place
extern matrix_transpose2_fn_t fptr_matrix_transpose2;     // dst must not be src
// The inverse; false when the determinant is exactly 0, dst then holds the adjugate.
extern matrix_get_inverse_fn_t fptr_matrix_get_inverse;
// Copies n bytes between ranges that must not overlap and returns dst.
extern mm_memcpy_fn_t fptr_mm_memcpy;

// Processor feature bits the selection looks at.
enum : unsigned {
    CPU_FEATURE_FPU = 0x2,
    CPU_FEATURE_MMX = 0x4,
    CPU_FEATURE_3DNOW = 0x10,
    CPU_FEATURE_SSE = 0x40,
    CPU_FEATURE_MMXEXT = 0x200,
};

// Fills the 22 matrix pointers with the plain implementations.
void matrix_kernels_set_generic();
// Replaces pointers by the implementations tuned for the given feature word.
void matrix_kernels_select(unsigned features);
// Sets the block copy to the plain implementation.
void mm_memcpy_set_generic();
// Chooses the block copy for the feature word.
void mm_memcpy_select(unsigned features);

}  // namespace morva
