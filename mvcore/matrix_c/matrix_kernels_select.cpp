// the kernel table and its filling for the processor's feature word
#include "mvcore/matrix_c/matrix_kernels_impl.h"

namespace morva {

matrix_set_fn_t fptr_matrix_set_identity = nullptr;
matrix_set_vec_fn_t fptr_matrix_set_translate = nullptr;
matrix_set_vec_fn_t fptr_matrix_set_translate_inv = nullptr;
matrix_set_vec_fn_t fptr_matrix_set_scale = nullptr;
matrix_set_float_fn_t fptr_matrix_set_const_scale = nullptr;
matrix_set_ypr_fn_t fptr_matrix_set_rotate = nullptr;
matrix_set_ypr_fn_t fptr_matrix_set_rotate_inv = nullptr;
matrix_set_quat_fn_t fptr_matrix_set_quat = nullptr;
matrix_set_plane_fn_t fptr_matrix_set_mirror = nullptr;
mult_vec3_matrix_fn_t fptr_mult_point_matrix = nullptr;
mult_vec3_matrix_fn_t fptr_mult_point_matrix_fast = nullptr;
mult_z_matrix_fn_t fptr_mult_point_matrix_z = nullptr;
mult_vec3_matrix_fn_t fptr_mult_normal_matrix = nullptr;
mult_vec3_matrix_fn_t fptr_mult_normal_matrix_fast = nullptr;
mult_vec4_matrix_fn_t fptr_mult_vector_matrix = nullptr;
mult_vec4_matrix_fn_t fptr_mult_vector_matrix_fast = nullptr;
mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_ro = nullptr;
mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_lo = nullptr;
mult_matrix_matrix_fn_t fptr_mult_matrix_matrix_no = nullptr;
matrix_set_fn_t fptr_matrix_transpose = nullptr;
matrix_transpose2_fn_t fptr_matrix_transpose2 = nullptr;
matrix_get_inverse_fn_t fptr_matrix_get_inverse = nullptr;
mm_memcpy_fn_t fptr_mm_memcpy = nullptr;

void matrix_kernels_set_generic()
{
    using namespace kernels;
    fptr_matrix_set_identity = plain_set_identity;
    fptr_matrix_set_translate = plain_set_translate;
    fptr_matrix_set_translate_inv = plain_set_translate_inv;
    fptr_matrix_set_scale = plain_set_scale;
    fptr_matrix_set_const_scale = plain_set_const_scale;
    fptr_matrix_set_rotate = plain_set_rotate;
    fptr_matrix_set_rotate_inv = plain_set_rotate_inv;
    fptr_matrix_set_quat = plain_set_quat;
    fptr_matrix_set_mirror = plain_set_mirror;
    fptr_mult_point_matrix = plain_mult_point;
    fptr_mult_point_matrix_fast = plain_mult_point_fast;
    fptr_mult_point_matrix_z = plain_mult_point_z;
    fptr_mult_normal_matrix = plain_mult_normal;
    fptr_mult_normal_matrix_fast = plain_mult_normal_fast;
    fptr_mult_vector_matrix = plain_mult_vector;
    fptr_mult_vector_matrix_fast = plain_mult_vector;
    fptr_mult_matrix_matrix_ro = plain_mult_matrix_ro;
    fptr_mult_matrix_matrix_lo = plain_mult_matrix_lo;
    fptr_mult_matrix_matrix_no = plain_mult_matrix_ro;
    fptr_matrix_transpose = plain_transpose;
    fptr_matrix_transpose2 = plain_transpose2;
    fptr_matrix_get_inverse = plain_get_inverse;
}

// Only the products have a tuned form here: the plain kernels already compile to
// scalar SSE on x86-64, so a set tuned for the floating-point unit alone would add
// nothing. The SSE product allows every aliasing, so it serves all three pointers.
void matrix_kernels_select(unsigned features)
{
#if defined(MORVA_HAVE_SSE_KERNELS)
    const unsigned fpu_sse = CPU_FEATURE_FPU | CPU_FEATURE_SSE;
    if ((features & fpu_sse) == fpu_sse) {
        fptr_mult_matrix_matrix_ro = kernels::sse_mult_matrix;
        fptr_mult_matrix_matrix_lo = kernels::sse_mult_matrix;
        fptr_mult_matrix_matrix_no = kernels::sse_mult_matrix;
    }
#else
    (void)features;
#endif
}

void mm_memcpy_set_generic()
{
    fptr_mm_memcpy = kernels::plain_memcpy;
}

// The MMX copies are not built; machines with MMX but without SSE keep the plain copy.
void mm_memcpy_select(unsigned features)
{
#if defined(MORVA_HAVE_SSE_KERNELS)
    if (features & CPU_FEATURE_SSE)
        fptr_mm_memcpy = kernels::sse_memcpy;
#else
    (void)features;
#endif
}

}  // namespace morva
