// matrix builders, compositions and weighted vertex transforms over the kernel table
#pragma once
#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva {

// Transform and inverse built together. The rotation and quaternion forms need both
// matrices; the translation and scale forms skip a null pointer.
void matrix_pair_set_rotate(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv, const ypr_t& r);
void matrix_pair_set_quat(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv, const quat_t& q);
void matrix_pair_set_translate(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv, const vec_t<float, 3>& v);
// The inverse scale is 1/s per axis; a zero scale gives infinities.
void matrix_pair_set_scale(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv, const vec_t<float, 3>& s);
void matrix_pair_set_const_scale(mat_sq_t<float, 4>* m, mat_sq_t<float, 4>* inv, float s);

// m(i) += s·a(i) for every element.
void matrix_scaled_add(mat_sq_t<float, 4>* m, const mat_sq_t<float, 4>& a, float s);

// "left" puts the new transform first (it acts in m's local frame): m becomes X then m;
// "right" puts it last: m becomes m then X.
void matrix_rotate_left(mat_sq_t<float, 4>* m, const ypr_t& r);
void matrix_rotate_right(mat_sq_t<float, 4>* m, const ypr_t& r);
void matrix_translate_left(mat_sq_t<float, 4>* m, const vec_t<float, 3>& v);
void matrix_translate_right(mat_sq_t<float, 4>* m, const vec_t<float, 3>& v);
void matrix_scale_left(mat_sq_t<float, 4>* m, const vec_t<float, 3>& s);
void matrix_scale_right(mat_sq_t<float, 4>* m, const vec_t<float, 3>& s);

// dst = the product of a then b through a temporary: dst may be a or b.
void mult_matrix_matrix(mat_sq_t<float, 4>* dst, const mat_sq_t<float, 4>& a, const mat_sq_t<float, 4>& b);
// dst = the product of the rotation of q then m; dst must not be m.
void mult_quat_matrix(mat_sq_t<float, 4>* dst, const quat_t& q, const mat_sq_t<float, 4>& m);
// dst = the product of m then the rotation of q; dst may be m.
void mult_matrix_quat(mat_sq_t<float, 4>* dst, const mat_sq_t<float, 4>& m, const quat_t& q);
// The image of the origin: (m3, m7, m11), divided by m15 unless that is exactly 1 or 0.
void mult_zero_matrix(vec_t<float, 3>* out, const mat_sq_t<float, 4>& m);

// Skinning: each vertex is transformed by the sum of weight·matrix over its per_vertex
// (weight, matrix index) entries; a weight of exactly 0 ends the vertex's list. Points
// take the translation, directions do not; tangents transform x, y, z as a direction
// and keep w. Source and destination are tightly packed.
void mult_weighted_parray(vec_t<float, 3>* dst, const vec_t<float, 3>* src, const float* weights,
                          const unsigned char* indices, const mat_sq_t<float, 4>* matrices,
                          unsigned per_vertex, unsigned count);
void mult_weighted_narray(vec_t<float, 3>* dst, const vec_t<float, 3>* src, const float* weights,
                          const unsigned char* indices, const mat_sq_t<float, 4>* matrices,
                          unsigned per_vertex, unsigned count);
void mult_weighted_tarray(vec_t<float, 4>* dst, const vec_t<float, 4>* src, const float* weights,
                          const unsigned char* indices, const mat_sq_t<float, 4>* matrices,
                          unsigned per_vertex, unsigned count);

}  // namespace morva
