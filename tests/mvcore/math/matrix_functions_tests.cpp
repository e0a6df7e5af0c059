// matrix builders and compositions: pairs, left and right products, skinning arrays
#include "mvcore/matrix_c/matrix_functions.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using namespace morva_test;

namespace {

// Builds matrices by the pair, left, right and blended-array functions and judges most of them by
// where they send a point or by whether a product gives the identity. A matrix product here
// applies its first operand first. This helper sends one point through the table's point kernel,
// so the table must be filled before it is called; the fixture does that ahead of each test body.
// Matrices without special structure are used where a product must be right in every element.
vec3 apply_point(const mat4& m, const vec3& p)
{
    vec3 out;
    fptr_mult_point_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

}  // namespace

class matrix_functions : public generic_kernels {};

TEST_F(matrix_functions, pairs_are_inverse_to_each_other)
{
    mat4 m, inv, prod;
    matrix_pair_set_rotate(&m, &inv, ypr_t(10, 50, -30));
    fptr_mult_matrix_matrix_no(&prod, &m, &inv);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f)));
    // Four components of magnitude 0.5 give a quaternion of unit length, so the pair is a pure
    // rotation and its inverse.
    matrix_pair_set_quat(&m, &inv, quat_t(0.5f, 0.5f, -0.5f, 0.5f));
    fptr_mult_matrix_matrix_no(&prod, &m, &inv);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f)));
    matrix_pair_set_scale(&m, &inv, vec3(2, 4, 0.5f));
    fptr_mult_matrix_matrix_no(&prod, &m, &inv);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f)));
    // Either destination may be null, so the two halves can be built by separate calls and must
    // still cancel.
    matrix_pair_set_translate(&m, nullptr, vec3(1, 2, 3));
    matrix_pair_set_translate(nullptr, &inv, vec3(1, 2, 3));
    fptr_mult_matrix_matrix_no(&prod, &m, &inv);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f)));
    matrix_pair_set_const_scale(&m, &inv, 4.0f);
    EXPECT_FLOAT_EQ(m.m[10] * inv.m[10], 1.0f);
}

TEST_F(matrix_functions, left_acts_in_the_local_frame_right_in_the_outer_one)
{
    mat4 r;
    fptr_matrix_set_rotate(&r, ypr_t(90, 0, 0));
    const vec3 v(0, 0, -2), origin(0, 0, 0);
    mat4 left = r, right = r;
    matrix_translate_left(&left, v);
    matrix_translate_right(&right, v);
    EXPECT_TRUE(near_vec(apply_point(left, origin), vec3(-2, 0, 0)));  // R·v
    // Right applies the shift after the rotation: R leaves the origin in place, then v moves it to
    // (0, 0, -2) unturned.
    EXPECT_TRUE(near_vec(apply_point(right, origin), v));

    // Rotating a translation: left keeps the offset, right turns it.
    mat4 t;
    fptr_matrix_set_translate(&t, vec3(0, 0, -1));
    mat4 rl = t, rr = t;
    matrix_rotate_left(&rl, ypr_t(90, 0, 0));
    matrix_rotate_right(&rr, ypr_t(90, 0, 0));
    // On the left the rotation acts first and the origin does not move under it, so the offset
    // stays. On the right it acts last and turns (0, 0, -1) into (-1, 0, 0).
    EXPECT_TRUE(near_vec(apply_point(rl, origin), vec3(0, 0, -1)));
    EXPECT_TRUE(near_vec(apply_point(rr, origin), vec3(-1, 0, 0)));

    // Scaling: left scales the local point, right the result.
    mat4 sl, sr;
    fptr_matrix_set_translate(&sl, vec3(1, 1, 1));
    sr = sl;
    matrix_scale_left(&sl, vec3(2, 3, 4));
    matrix_scale_right(&sr, vec3(2, 3, 4));
    // Left scales first: (1, 1, 1) becomes (2, 3, 4), then the shift adds 1 to each. Right shifts
    // first to (2, 2, 2), then scales to (4, 6, 8).
    EXPECT_TRUE(near_vec(apply_point(sl, vec3(1, 1, 1)), vec3(3, 4, 5)));
    EXPECT_TRUE(near_vec(apply_point(sr, vec3(1, 1, 1)), vec3(4, 6, 8)));
}

TEST_F(matrix_functions, products_with_temporaries_and_quaternions)
{
    const mat4 a = sample_matrix(0.5f), b = sample_matrix(1.5f);
    mat4 separate, in_a = a, in_b = b;
    mult_matrix_matrix(&separate, a, b);
    // The destination may be either operand here, and the result must equal the separate one bit
    // for bit, hence the exact comparison.
    mult_matrix_matrix(&in_a, in_a, b);
    mult_matrix_matrix(&in_b, a, in_b);
    EXPECT_EQ(in_a, separate);
    EXPECT_EQ(in_b, separate);

    quat_t q;
    q.set(ypr_t(20, 30, 40));
    mat4 qm, expected, got;
    q.get_matrix(&qm);
    mult_matrix_matrix(&expected, qm, a);
    mult_quat_matrix(&got, q, a);
    EXPECT_TRUE(near_mat(got, expected, 1e-4f));
    mult_matrix_matrix(&expected, a, qm);
    // The matrix is both source and destination of the quaternion product, so its old elements
    // must survive until they have been used.
    got = a;
    mult_matrix_quat(&got, got, q);
    EXPECT_TRUE(near_mat(got, expected, 1e-4f));
}

TEST_F(matrix_functions, zero_image_divides_only_by_a_proper_w)
{
    mat4 m = sample_matrix(0.8f);
    vec3 out;
    // The image of the origin is the last column, with m[15] as its w. A w of 2 halves it, 1
    // changes nothing, and 0 must leave it undivided instead of producing infinities.
    for (float w : {1.0f, 2.0f, 0.0f}) {
        m.m[15] = w;
        mult_zero_matrix(&out, m);
        const float k = w == 2.0f ? 0.5f : 1.0f;
        EXPECT_EQ(out, vec3(m.m[3] * k, m.m[7] * k, m.m[11] * k)) << w;
    }
}

TEST_F(matrix_functions, weighted_arrays_blend_matrices_until_a_zero_weight)
{
    mat4 mats[2];
    fptr_matrix_set_translate(&mats[0], vec3(10, 0, 0));
    fptr_matrix_set_scale(&mats[1], vec3(2, 2, 2));
    const vec3 src[3] = {vec3(1, 1, 1), vec3(1, 2, 3), vec3(4, 5, 6)};
    // vertex 0: half each; vertex 1: only matrix 1 (the zero weight ends the list before
    // the 5.0 entry); vertex 2: first weight 0, so the zero matrix.
    const float weights[6] = {0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 5.0f};
    // Weights and indices lie two per vertex, matching the 2 passed before the vertex count of 3.
    const unsigned char indices[6] = {0, 1, 1, 0, 0, 0};
    vec3 dst[3];
    mult_weighted_parray(dst, src, weights, indices, mats, 2, 3);
    EXPECT_TRUE(near_vec(dst[0], vec3(0.5f * 11 + 0.5f * 2, 1.5f, 1.5f)));
    EXPECT_TRUE(near_vec(dst[1], vec3(2, 4, 6)));
    EXPECT_EQ(dst[2], vec3(0, 0, 0));
    mult_weighted_narray(dst, src, weights, indices, mats, 2, 3);
    // Directions take no translation: matrix 0 leaves (1, 1, 1), matrix 1 gives (2, 2, 2), and
    // half of each is 1.5.
    EXPECT_TRUE(near_vec(dst[0], vec3(1.5f, 1.5f, 1.5f)));
    EXPECT_EQ(dst[2], vec3(0, 0, 0));

    const vec4 tsrc[3] = {vec4(1, 1, 1, -1), vec4(1, 2, 3, 1), vec4(4, 5, 6, -1)};
    vec4 tdst[3];
    mult_weighted_tarray(tdst, tsrc, weights, indices, mats, 2, 3);
    EXPECT_EQ(tdst[1], vec4(2, 4, 6, 1));
    // The fourth component is carried over from the source, so it stays -1 even where the zero
    // weight clears x, y and z.
    EXPECT_EQ(tdst[2], vec4(0, 0, 0, -1));
}
