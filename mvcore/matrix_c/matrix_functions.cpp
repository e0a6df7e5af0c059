// matrix builders, compositions and weighted vertex transforms over the kernel table
#include "mvcore/matrix_c/matrix_functions.h"

namespace morva {

using mat4 = mat_sq_t<float, 4>;
using vec3 = vec_t<float, 3>;
using vec4 = vec_t<float, 4>;

void matrix_pair_set_rotate(mat4* m, mat4* inv, const ypr_t& r)
{
    fptr_matrix_set_rotate(m, r);
    // The transpose of a pure rotation is its inverse. It is read from m, so m must be built
    // first, and neither pointer may be null, unlike in the translate and scale pairs.
    fptr_matrix_transpose2(inv, m);
}

void matrix_pair_set_quat(mat4* m, mat4* inv, const quat_t& q)
{
    // The second matrix is only a transpose, so it is the inverse only when q has unit length.
    q.get_matrix_pair(m, inv);
}

void matrix_pair_set_translate(mat4* m, mat4* inv, const vec3& v)
{
    // Either pointer may be null when the caller needs just one of the two matrices.
    if (m)
        fptr_matrix_set_translate(m, v);
    if (inv)
        fptr_matrix_set_translate_inv(inv, v);
}

void matrix_pair_set_scale(mat4* m, mat4* inv, const vec3& s)
{
    if (m)
        fptr_matrix_set_scale(m, s);
    // The inverse takes reciprocals, (2, 4, 1) giving (0.5, 0.25, 1), so no component of s may be
    // zero when inv is requested.
    if (inv)
        fptr_matrix_set_scale(inv, vec3(1.0f / s.x, 1.0f / s.y, 1.0f / s.z));
}

void matrix_pair_set_const_scale(mat4* m, mat4* inv, float s)
{
    matrix_pair_set_scale(m, inv, vec3(s, s, s));
}

void matrix_scaled_add(mat4* m, const mat4& a, float s)
{
    // Adds to what m already holds, so the caller must initialise it. All 16 elements take part:
    // for affine matrices, weights that sum to 1 keep the last element at 1.
    for (unsigned i = 0; i < 16; ++i)
        m->m[i] += s * a.m[i];
}

void matrix_rotate_left(mat4* m, const ypr_t& r)
{
    mat4 rot;
    fptr_matrix_set_rotate(&rot, r);
    // m is both the second factor and the destination here; the rotate and translate functions use
    // the _ro kernel for this overlap and the _lo kernel where m is the first factor.
    fptr_mult_matrix_matrix_ro(m, &rot, m);
}

void matrix_rotate_right(mat4* m, const ypr_t& r)
{
    mat4 rot;
    fptr_matrix_set_rotate(&rot, r);
    fptr_mult_matrix_matrix_lo(m, m, &rot);
}

void matrix_translate_left(mat4* m, const vec3& v)
{
    mat4 t;
    fptr_matrix_set_translate(&t, v);
    fptr_mult_matrix_matrix_ro(m, &t, m);
}

void matrix_translate_right(mat4* m, const vec3& v)
{
    mat4 t;
    fptr_matrix_set_translate(&t, v);
    fptr_mult_matrix_matrix_lo(m, m, &t);
}

void matrix_scale_left(mat4* m, const vec3& s)
{
    // Scales the first three columns and leaves the translation in elements 3, 7 and 11 alone, so
    // the scale acts on a point before the rest of m.
    for (unsigned r = 0; r < 4; ++r) {
        m->m[4 * r] *= s.x;
        m->m[4 * r + 1] *= s.y;
        m->m[4 * r + 2] *= s.z;
    }
}

void matrix_scale_right(mat4* m, const vec3& s)
{
    // Scales whole rows, translation included, so the scale acts after m: a translation of 5 along
    // X with s.x = 2 becomes 10.
    for (unsigned c = 0; c < 4; ++c) {
        m->m[c] *= s.x;
        m->m[4 + c] *= s.y;
        m->m[8 + c] *= s.z;
    }
}

void mult_matrix_matrix(mat4* dst, const mat4& a, const mat4& b)
{
    // The product is built in a temporary, so dst may be the same matrix as a or b.
    mat4 t;
    fptr_mult_matrix_matrix_no(&t, &a, &b);
    *dst = t;
}

void mult_quat_matrix(mat4* dst, const quat_t& q, const mat4& m)
{
    mat4 r;
    // q is used as it is; without unit length the matrix is not a pure rotation.
    q.get_matrix(&r);
    fptr_mult_matrix_matrix_no(dst, &r, &m);
}

void mult_matrix_quat(mat4* dst, const mat4& m, const quat_t& q)
{
    mat4 r;
    q.get_matrix(&r);
    fptr_mult_matrix_matrix_lo(dst, &m, &r);
}

// The image of the origin: only the fourth column contributes, so no full multiplication is
// needed.
void mult_zero_matrix(vec3* out, const mat4& m)
{
    *out = vec3(m.m[3], m.m[7], m.m[11]);
    // Divides by the homogeneous coordinate, skipping 1, where it changes nothing, and 0, where it
    // is impossible. An x of 6 with a last element of 2 gives 3.
    if (m.m[15] != 1.0f && m.m[15] != 0.0f)
        *out *= 1.0f / m.m[15];
}

namespace {

// The blend of one vertex's matrices; a weight of exactly 0 ends its list.
void blend_matrices(mat4* out, const float* weights, const unsigned char* indices, const mat4* matrices,
                    unsigned per_vertex)
{
    *out = mat4(0.0f);
    for (unsigned k = 0; k < per_vertex; ++k) {
        const float w = weights[k];
        // Used weights must come first: (0.5, 0.5, 0) blends two matrices, but (0.5, 0, 0.5) loses
        // the last one. Indices from the zero on are not read, and the weights are not rescaled to
        // sum to 1.
        if (w == 0.0f)
            break;
        matrix_scaled_add(out, matrices[indices[k]], w);
    }
}

}  // namespace

void mult_weighted_parray(vec3* dst, const vec3* src, const float* weights, const unsigned char* indices,
                          const mat4* matrices, unsigned per_vertex, unsigned count)
{
    mat4 blend;
    // Weights and indices advance by per_vertex even when a list ended early, so each vertex must
    // occupy a full group in both arrays.
    for (unsigned i = 0; i < count; ++i, weights += per_vertex, indices += per_vertex) {
        blend_matrices(&blend, weights, indices, matrices, per_vertex);
        fptr_mult_point_matrix_fast(dst + i, src + i, &blend, 1, sizeof(vec3), sizeof(vec3));
    }
}

void mult_weighted_narray(vec3* dst, const vec3* src, const float* weights, const unsigned char* indices,
                          const mat4* matrices, unsigned per_vertex, unsigned count)
{
    mat4 blend;
    for (unsigned i = 0; i < count; ++i, weights += per_vertex, indices += per_vertex) {
        blend_matrices(&blend, weights, indices, matrices, per_vertex);
        // Normals get the same blended matrix as points; no inverse transpose is built and no unit
        // length is restored here.
        fptr_mult_normal_matrix_fast(dst + i, src + i, &blend, 1, sizeof(vec3), sizeof(vec3));
    }
}

void mult_weighted_tarray(vec4* dst, const vec4* src, const float* weights, const unsigned char* indices,
                          const mat4* matrices, unsigned per_vertex, unsigned count)
{
    mat4 blend;
    for (unsigned i = 0; i < count; ++i, weights += per_vertex, indices += per_vertex) {
        blend_matrices(&blend, weights, indices, matrices, per_vertex);
        // The copy keeps the fourth component available even when dst and src are the same array.
        const vec4 s = src[i];
        vec3 d;
        const vec3 v(s.x, s.y, s.z);
        fptr_mult_normal_matrix_fast(&d, &v, &blend, 1, sizeof(vec3), sizeof(vec3));
        // Only x, y and z are transformed, as a direction; w, the handedness sign in tangents from
        // compute_tangent, passes through unchanged.
        dst[i] = vec4(d.x, d.y, d.z, s.w);
    }
}

}  // namespace morva
