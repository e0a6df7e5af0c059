// SSE matrix product: all of a in registers, b read row by row
#include "mvcore/matrix_c/matrix_kernels_impl.h"

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace morva::kernels {

// Row r of the product of a then b is Σj b(r, j)·(row j of a). With a held in
// registers and each row of b read before that row of dst is written, dst may be a, b
// or neither.
void sse_mult_matrix(mat4* dst, const mat4* a, const mat4* b)
{
    const __m128 a0 = _mm_loadu_ps(a->m);
    const __m128 a1 = _mm_loadu_ps(a->m + 4);
    const __m128 a2 = _mm_loadu_ps(a->m + 8);
    const __m128 a3 = _mm_loadu_ps(a->m + 12);
    for (unsigned r = 0; r < 4; ++r) {
        const __m128 row = _mm_loadu_ps(b->m + 4 * r);
        __m128 sum = _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 0)), a0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 1, 1)), a1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 2, 2)), a2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(3, 3, 3, 3)), a3));
        _mm_storeu_ps(dst->m + 4 * r, sum);
    }
}

}  // namespace morva::kernels
#endif
