// the individual kernel implementations, for the selection code and its tests
#pragma once
#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva::kernels {

using mat4 = mat_sq_t<float, 4>;
using vec3 = vec_t<float, 3>;
using vec4 = vec_t<float, 4>;

// plain implementations, correct on every processor
void plain_set_identity(mat4* m);
void plain_set_translate(mat4* m, const vec3& v);
void plain_set_translate_inv(mat4* m, const vec3& v);
void plain_set_scale(mat4* m, const vec3& s);
void plain_set_const_scale(mat4* m, float s);
void plain_set_rotate(mat4* m, const ypr_t& r);
void plain_set_rotate_inv(mat4* m, const ypr_t& r);
void plain_set_quat(mat4* m, const quat_t& q);
void plain_set_mirror(mat4* m, const vec4& plane);
void plain_mult_point(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
void plain_mult_point_fast(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
void plain_mult_point_z(float* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
void plain_mult_normal(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
void plain_mult_normal_fast(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
void plain_mult_vector(vec4* dst, const vec4* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride);
// row by row after reading b's row: dst may be b
void plain_mult_matrix_ro(mat4* dst, const mat4* a, const mat4* b);
// column by column after reading a's column: dst may be a
void plain_mult_matrix_lo(mat4* dst, const mat4* a, const mat4* b);
void plain_transpose(mat4* m);
void plain_transpose2(mat4* dst, const mat4* src);
bool plain_get_inverse(mat4* dst, const mat4* src);
void* plain_memcpy(void* dst, const void* src, unsigned n);

// SSE implementations, built where the compiler targets SSE2 (every x86-64)
#if defined(__SSE2__)
#define MORVA_HAVE_SSE_KERNELS 1
// loads all of a, then reads b row by row: any aliasing of dst is safe
void sse_mult_matrix(mat4* dst, const mat4* a, const mat4* b);
// aligned non-temporal 64-byte blocks
void* sse_memcpy(void* dst, const void* src, unsigned n);
#endif

}  // namespace morva::kernels
