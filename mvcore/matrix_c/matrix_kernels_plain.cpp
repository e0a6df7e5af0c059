// plain matrix kernels: builders, strided transforms, products, transposes, inverse
#include "mvcore/matrix_c/matrix_kernels_impl.h"

#include <cstdint>

namespace morva::kernels {

namespace {

// Scalar kernels for 4×4 matrices stored row by row and applied to column vectors, so a
// translation sits in elements 3, 7 and 11 and the last row produces w. matrix_kernels_set_generic
// installs them in the kernel table, where the products may later be replaced by SSE ones. The
// array loops find their elements through the byte-stepping helper below, so vectors embedded in
// larger vertex records can be processed in place. They keep no state between calls and check
// neither pointers nor strides.
template <typename T>
inline T* element_at(T* base, unsigned i, unsigned stride)
{
    // Widening i before the multiplication keeps large offsets from wrapping at 32 bits on 64-bit
    // targets.
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(i) * stride);
}

}  // namespace

void plain_set_identity(mat4* m)
{
    *m = mat4(1.0f);
}

void plain_set_translate(mat4* m, const vec3& v)
{
    *m = mat4(1.0f);
    m->m[3] = v.x;
    m->m[7] = v.y;
    m->m[11] = v.z;
}

void plain_set_translate_inv(mat4* m, const vec3& v)
{
    *m = mat4(1.0f);
    // With an identity 3×3 block, negating the offsets is the whole inverse.
    m->m[3] = -v.x;
    m->m[7] = -v.y;
    m->m[11] = -v.z;
}

void plain_set_scale(mat4* m, const vec3& s)
{
    *m = mat4(1.0f);
    m->m[0] = s.x;
    m->m[5] = s.y;
    m->m[10] = s.z;
}

void plain_set_const_scale(mat4* m, float s)
{
    *m = mat4(1.0f);
    // Element 15 stays 1, so the scale does not leak into w.
    m->m[0] = m->m[5] = m->m[10] = s;
}

void plain_set_rotate(mat4* m, const ypr_t& r)
{
    quat_t q;
    q.set(r);
    q.get_matrix(m);
}

// Starts from the same quaternion as plain_set_rotate, so the pair describes one rotation.
void plain_set_rotate_inv(mat4* m, const ypr_t& r)
{
    quat_t q;
    q.set(r);
    q.get_imatrix(m);
}

void plain_set_quat(mat4* m, const quat_t& q)
{
    q.get_matrix(m);
}

// Maps p to p − 2(n·p + d)n with n = (a, b, c), which is a reflection only for a unit normal;
// nothing here normalises it. Plane (0, 0, 1, −5) gives e[10] = −1 and e[11] = 10, so z = 7 lands
// on 3.
void plain_set_mirror(mat4* m, const vec4& plane)
{
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    float* e = m->m;
    e[0] = 1.0f - 2.0f * a * a;
    // The 3×3 block is symmetric, so mirrored elements share one product.
    e[1] = e[4] = -2.0f * a * b;
    e[2] = e[8] = -2.0f * a * c;
    e[5] = 1.0f - 2.0f * b * b;
    e[6] = e[9] = -2.0f * b * c;
    e[10] = 1.0f - 2.0f * c * c;
    e[3] = -2.0f * d * a;
    e[7] = -2.0f * d * b;
    e[11] = -2.0f * d * c;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
}

void plain_mult_point(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3* s = element_at(src, i, src_stride);
        // Local copies let dst be src: the later rows still need the old x, y and z.
        const float x = s->x, y = s->y, z = s->z;
        float rx = e[0] * x + e[1] * y + e[2] * z + e[3];
        float ry = e[4] * x + e[5] * y + e[6] * z + e[7];
        float rz = e[8] * x + e[9] * y + e[10] * z + e[11];
        const float w = e[12] * x + e[13] * y + e[14] * z + e[15];
        // Affine matrices give w = 1 and the division changes nothing. Only an exact 0 is skipped;
        // a tiny w still divides and may overflow to infinity.
        if (w != 0.0f) {
            const float inv = 1.0f / w;
            rx *= inv;
            ry *= inv;
            rz *= inv;
        }
        vec3* d = element_at(dst, i, dst_stride);
        d->x = rx;
        d->y = ry;
        d->z = rz;
    }
}

// Agrees with plain_mult_point when the last row is 0, 0, 0, 1; any other last row is ignored
// here.
void plain_mult_point_fast(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3* s = element_at(src, i, src_stride);
        const float x = s->x, y = s->y, z = s->z;
        vec3* d = element_at(dst, i, dst_stride);
        d->x = e[0] * x + e[1] * y + e[2] * z + e[3];
        d->y = e[4] * x + e[5] * y + e[6] * z + e[7];
        d->z = e[8] * x + e[9] * y + e[10] * z + e[11];
    }
}

// The output stride counts bytes between floats, so 4 packs the results tightly.
void plain_mult_point_z(float* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3* s = element_at(src, i, src_stride);
        const float z = e[8] * s->x + e[9] * s->y + e[10] * s->z + e[11];
        *element_at(dst, i, dst_stride) = z;
    }
}

// Elements 3, 7, 11 and 15 are left out, so translation has no effect and an affine matrix gives w
// = 0, skipping the division. The matrix is applied as given and the result is not renormalised:
// scaling x by 2 turns (1, 1, 0) into (2, 1, 0), so keeping normals perpendicular under uneven
// scale needs an inverse transpose from the caller.
void plain_mult_normal(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3* s = element_at(src, i, src_stride);
        const float x = s->x, y = s->y, z = s->z;
        float rx = e[0] * x + e[1] * y + e[2] * z;
        float ry = e[4] * x + e[5] * y + e[6] * z;
        float rz = e[8] * x + e[9] * y + e[10] * z;
        const float w = e[12] * x + e[13] * y + e[14] * z;
        if (w != 0.0f) {
            const float inv = 1.0f / w;
            rx *= inv;
            ry *= inv;
            rz *= inv;
        }
        vec3* d = element_at(dst, i, dst_stride);
        d->x = rx;
        d->y = ry;
        d->z = rz;
    }
}

void plain_mult_normal_fast(vec3* dst, const vec3* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3* s = element_at(src, i, src_stride);
        const float x = s->x, y = s->y, z = s->z;
        vec3* d = element_at(dst, i, dst_stride);
        d->x = e[0] * x + e[1] * y + e[2] * z;
        d->y = e[4] * x + e[5] * y + e[6] * z;
        d->z = e[8] * x + e[9] * y + e[10] * z;
    }
}

// The input's own w decides whether translation counts: 1 takes it fully, 0 drops it. The
// resulting w is stored, not divided out.
void plain_mult_vector(vec4* dst, const vec4* src, const mat4* m, unsigned count, unsigned dst_stride, unsigned src_stride)
{
    const float* e = m->m;
    for (unsigned i = 0; i < count; ++i) {
        const vec4* s = element_at(src, i, src_stride);
        const float x = s->x, y = s->y, z = s->z, w = s->w;
        vec4* d = element_at(dst, i, dst_stride);
        d->x = e[0] * x + e[1] * y + e[2] * z + e[3] * w;
        d->y = e[4] * x + e[5] * y + e[6] * z + e[7] * w;
        d->z = e[8] * x + e[9] * y + e[10] * z + e[11] * w;
        d->w = e[12] * x + e[13] * y + e[14] * z + e[15] * w;
    }
}

// Each result row needs one row of b but all of a. Were dst a, row 0 would be overwritten before
// row 1 reads it.
void plain_mult_matrix_ro(mat4* dst, const mat4* a, const mat4* b)
{
    const float* ea = a->m;
    for (unsigned r = 0; r < 4; ++r) {
        const float b0 = b->m[4 * r], b1 = b->m[4 * r + 1], b2 = b->m[4 * r + 2], b3 = b->m[4 * r + 3];
        for (unsigned c = 0; c < 4; ++c)
            dst->m[4 * r + c] = b0 * ea[c] + b1 * ea[4 + c] + b2 * ea[8 + c] + b3 * ea[12 + c];
    }
}

// The same product in column order: each result column needs one column of a but all of b, which
// reverses the permitted aliasing.
void plain_mult_matrix_lo(mat4* dst, const mat4* a, const mat4* b)
{
    const float* eb = b->m;
    for (unsigned c = 0; c < 4; ++c) {
        const float a0 = a->m[c], a1 = a->m[4 + c], a2 = a->m[8 + c], a3 = a->m[12 + c];
        for (unsigned r = 0; r < 4; ++r)
            dst->m[4 * r + c] = eb[4 * r] * a0 + eb[4 * r + 1] * a1 + eb[4 * r + 2] * a2 + eb[4 * r + 3] * a3;
    }
}

void plain_transpose(mat4* m)
{
    // Starting past the diagonal swaps each pair once; a full inner loop would swap everything
    // back.
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = r + 1; c < 4; ++c) {
            const float t = m->m[4 * r + c];
            m->m[4 * r + c] = m->m[4 * c + r];
            m->m[4 * c + r] = t;
        }
}

// In place, dst[1] would take src[4] and dst[4] would then read that same value back, losing the
// old element 1.
void plain_transpose2(mat4* dst, const mat4* src)
{
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            dst->m[4 * r + c] = src->m[4 * c + r];
}

// The adjugate from the 2×2 minors of the upper and lower row pairs, then the
// determinant from its first column and the source's first row.
bool plain_get_inverse(mat4* dst, const mat4* src)
{
    const float* a = src->m;
    // All sixteen elements are copied first, so dst may be src; the determinant below still needs
    // the original first row.
    const float a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3];
    const float a10 = a[4], a11 = a[5], a12 = a[6], a13 = a[7];
    const float a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11];
    const float a30 = a[12], a31 = a[13], a32 = a[14], a33 = a[15];

    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3. Suffixes 0 to 5 stand
    // for column pairs 01, 02, 03, 12, 13 and 23 in both sets.
    const float s0 = a00 * a11 - a10 * a01, s1 = a00 * a12 - a10 * a02, s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02, s4 = a01 * a13 - a11 * a03, s5 = a02 * a13 - a12 * a03;
    const float c5 = a22 * a33 - a32 * a23, c4 = a21 * a33 - a31 * a23, c3 = a21 * a32 - a31 * a22;
    const float c2 = a20 * a33 - a30 * a23, c1 = a20 * a32 - a30 * a22, c0 = a20 * a31 - a30 * a21;

    float* b = dst->m;
    b[0] = a11 * c5 - a12 * c4 + a13 * c3;
    b[1] = -a01 * c5 + a02 * c4 - a03 * c3;
    b[2] = a31 * s5 - a32 * s4 + a33 * s3;
    b[3] = -a21 * s5 + a22 * s4 - a23 * s3;
    b[4] = -a10 * c5 + a12 * c2 - a13 * c1;
    b[5] = a00 * c5 - a02 * c2 + a03 * c1;
    b[6] = -a30 * s5 + a32 * s2 - a33 * s1;
    b[7] = a20 * s5 - a22 * s2 + a23 * s1;
    b[8] = a10 * c4 - a11 * c2 + a13 * c0;
    b[9] = -a00 * c4 + a01 * c2 - a03 * c0;
    b[10] = a30 * s4 - a31 * s2 + a33 * s0;
    b[11] = -a20 * s4 + a21 * s2 - a23 * s0;
    b[12] = -a10 * c3 + a11 * c1 - a12 * c0;
    b[13] = a00 * c3 - a01 * c1 + a02 * c0;
    b[14] = -a30 * s3 + a31 * s1 - a32 * s0;
    b[15] = a20 * s3 - a21 * s1 + a22 * s0;

    // For the diagonal 2, 4, 5, 1, b[0] is 20 and the determinant 40, so the final b[0] is 0.5.
    const float det = b[0] * a00 + b[4] * a01 + b[8] * a02 + b[12] * a03;
    // By now dst is overwritten, so a failed in-place call has lost its source. Nearly singular
    // input still returns true, with very large elements.
    if (det == 0.0f)
        return false;
    const float inv = 1.0f / det;
    for (float& e : dst->m)
        e *= inv;
    return true;
}

}  // namespace morva::kernels
