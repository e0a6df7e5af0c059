// axial transforms and bounding volumes: kept inverses, corner tests, sphere growth
#include <cstring>

#include "mvcore/axials/axials.h"
#include "mvcore/axials/bounding_volumes.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_mat;
using morva_test::near_vec;

namespace {

// TEST_F takes the suite name from the fixture class, so this empty subclass gives the tests their
// name and the shared set-up of generic_kernels.
class axials : public morva_test::generic_kernels {};

// The product is the unit matrix only while both halves of the transform match, which lets a test
// check the pair without knowing either matrix.
mat4 forward_times_inverse(const axial_t& a)
{
    mat4 p;
    mult_matrix_matrix(&p, a.inverse, a.forward);  // F × I
    return p;
}

// The steps run on one object, so an error in the inverse of one step stays in the product to the
// end. A failure shows that some step is wrong, but not which one.
TEST_F(axials, every_step_keeps_the_inverse)
{
    quat_t q;
    q.set(ypr_t(10, 20, 30));
    axial_t a;
    a.identity();
    a.translate(vec3(1, 2, 3));
    a.rotate(ypr_t(30, -20, 5));
    a.qrotate(q);
    // With unequal factors the inverse is no longer the transpose: it has to carry 1/2, 2 and 1/3.
    a.scale(vec3(2, 0.5f, 3));
    a.neg_translate(vec3(-4, 0, 1));
    a.neg_qrotate(q);
    mat4 m = morva_test::sample_matrix(0.3f), m_inv;
    ASSERT_TRUE(fptr_matrix_get_inverse(&m_inv, &m));
    // Both calls take a matrix together with its inverse, and the second gets the pair in swapped
    // order. The inverse must therefore have been found first, which the ASSERT above ensures.
    a.mult(&m, &m_inv);
    a.mult_i(&m_inv, &m);
    EXPECT_TRUE(near_mat(forward_times_inverse(a), mat4(1.0f), 1e-4f));
}

TEST_F(axials, steps_act_in_the_current_frame)
{
    axial_t a;
    a.identity();
    a.translate(vec3(1, 2, 3));
    a.rotate(ypr_t(90, 0, 0));
    vec3 p;
    const vec3 v(0, 0, -1);
    fptr_mult_point_matrix(&p, &v, &a.forward, 1, sizeof(vec3), sizeof(vec3));
    // The turn takes (0, 0, −1) to (−1, 0, 0), and adding (1, 2, 3) gives (0, 2, 3). With the
    // steps applied the other way round, (1, 2, 2) would be turned to (2, 2, −1).
    EXPECT_TRUE(near_vec(p, vec3(0, 2, 3)));  // forward turned to −x, then moved

    // Copies for a byte comparison: identity rotations must leave both matrices bit for bit as
    // they were, which a comparison with a tolerance could not show. The second quaternion has x =
    // 0.3 and would change the matrices if it were multiplied in.
    const mat4 before_f = a.forward, before_i = a.inverse;
    a.qrotate(quat_t(1, 0, 0, 0));
    a.neg_qrotate(quat_t(1, 0.3f, 0, 0));  // w exactly 1 counts as identity
    EXPECT_EQ(std::memcmp(&a.forward, &before_f, sizeof(mat4)), 0);
    EXPECT_EQ(std::memcmp(&a.inverse, &before_i, sizeof(mat4)), 0);
    a.translate(vec3(5, -1, 2));
    a.neg_translate(vec3(5, -1, 2));
    EXPECT_TRUE(near_mat(a.forward, before_f));

    // These axes are orthonormal, a quarter turn about z. set has to replace the inverse along
    // with the forward matrix, or the product would still hold the earlier steps.
    a.set(vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1));
    EXPECT_TRUE(near_mat(forward_times_inverse(a), mat4(1.0f)));
}

class axials_death : public testing::Test {
protected:
    // The threadsafe style runs the test binary again for each death test instead of continuing in
    // a forked copy, so threads of the parent can't disturb it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(axials_death, set_xyz_abort_with_their_texts)
{
    // EXPECT_DEATH runs its block in a child process and matches the pattern against that child's
    // stderr, so the console object is built inside the block. The numbers in parentheses are part
    // of the matched text, and the doubled backslashes make the parentheses literal.
    axial_t a;
    const vec3 v(1, 0, 0);
    EXPECT_DEATH(
        {
            message_stdio_t console;
            a.set_x(v);
        },
        "axials\\(67\\): unknown fn: axial_t::set_x\\(\\) is complete nonsense\\.");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            a.set_y(v);
        },
        "axials\\(140\\): unknown fn: axial_t::set_y\\(\\) is complete nonsense\\.");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            a.set_z(v);
        },
        "axials\\(212\\): unknown fn: axial_t::set_z\\(\\) is complete nonsense\\.");
}

TEST_F(axials, bbox_corners_planes_and_tests)
{
    bbox_t box;
    // The corner index is a bit mask that picks the minimum or maximum on each axis, so corner 5
    // (bits 0 and 2) would be (0, 2, 3).
    box.set(0, 0, 0, 1, 2, 3);
    box.expand();
    EXPECT_EQ(box.base_corners[1], vec3(0, 0, 3));  // bit 0 takes z
    EXPECT_EQ(box.base_corners[2], vec3(1, 0, 0));  // bit 1 takes x
    EXPECT_EQ(box.base_corners[4], vec3(0, 2, 0));  // bit 2 takes y
    // Face order: minimum y, maximum y, minimum x, maximum z, maximum x, minimum z. Normals point
    // outwards and w is minus the distance along the normal, so y = 2 gives (0, 1, 0, −2) and
    // points within the box give values of at most 0.
    const vec4 normals[6] = {vec4(0, -1, 0, 0), vec4(0, 1, 0, -2), vec4(-1, 0, 0, 0),
                             vec4(0, 0, 1, -3), vec4(1, 0, 0, -1), vec4(0, 0, -1, 0)};
    for (unsigned f = 0; f < 6; ++f)
        EXPECT_EQ(box.planes[f][0], normals[f]) << "face " << f;

    EXPECT_TRUE(box.inside(vec3(1, 1, 1)));  // on a face
    EXPECT_FALSE(box.inside(vec3(1.01f, 1, 1)));

    mat4 identity(1.0f);
    box.transform(&identity);
    EXPECT_TRUE(box.overlap(&box));
    // The second index selects the base plane (0) or the transformed one (1). After a unit
    // transform the two are equal.
    EXPECT_EQ(box.planes[3][1], box.planes[3][0]);

    // Two boxes crossing like a plus sign: no corner of either inside the other.
    bbox_t wide, tall;
    // Both boxes contain the cube from −1 to 1, but a corner of wide has x = ±3 and a corner of
    // tall has y = ±3, each outside the other's ±1. The corner tests therefore answer false.
    wide.set(-3, -1, -1, 3, 1, 1);
    tall.set(-1, -3, -1, 1, 3, 1);
    wide.expand();
    tall.expand();
    wide.transform(&identity);
    tall.transform(&identity);
    EXPECT_FALSE(wide.intersect(&tall));
    EXPECT_FALSE(tall.intersect(&wide));
    EXPECT_FALSE(wide.overlap(&tall));

    // Moved by a translation, the transformed copy follows and the base stays.
    mat4 t;
    fptr_matrix_set_translate(&t, vec3(10, 0, 0));
    tall.transform(&t);
    EXPECT_EQ(tall.trans_min, vec3(9, -3, -1));
    EXPECT_TRUE(tall.inside_trans(vec3(10, 0, 0)));
    // inside looks at the base box, still around the origin, while inside_trans looks at the copy
    // that now spans x from 9 to 11.
    EXPECT_FALSE(tall.inside(vec3(10, 0, 0)));
    EXPECT_TRUE(tall.overlap_trans(&tall));
    EXPECT_FALSE(wide.intersect(&tall));
    EXPECT_TRUE(tall.intersect_trans(&tall));
    EXPECT_NEAR(tall.planes[4][1].w, -11.0f, 1e-5f);  // maximum x face moved to x = 11
    // The matrix is applied to the base box, not to the copy already moved: −1 + 10 = 9, where a
    // second move of the copy would give 19.
    tall.transform_base(&t);
    EXPECT_EQ(tall.base_min, vec3(9, -3, -1));
    EXPECT_EQ(tall.base_corners[0], vec3(9, -3, -1));

    bbox_t grown;
    grown.set(vec3(0, 0, 0), vec3(0, 0, 0));
    // Each axis grows on its own: x = −1 lowers the minimum, y = 2 raises the maximum, and z = 0
    // lies within the box and changes nothing.
    grown.resize(vec3(-1, 2, 0));
    EXPECT_EQ(grown.base_min, vec3(-1, 0, 0));
    EXPECT_EQ(grown.base_max, vec3(0, 2, 0));
}

TEST_F(axials, bsphere_growth_and_overlap)
{
    bsphere_t s;
    s.set(vec3(0, 0, 0), 100);
    // radius_squared is stored beside radius and has to follow each change: 101² = 10201.
    s.expand();
    EXPECT_NEAR(s.radius, 101.0f, 1e-3f);
    EXPECT_NEAR(s.radius_squared, 10201.0f, 0.1f);

    s.set(vec3(0, 0, 0), 2);
    s.resize(vec3(2, 0, 0));  // on the surface: unchanged
    EXPECT_EQ(s.radius, 2.0f);
    EXPECT_EQ(s.center, vec3(0, 0, 0));
    // The new sphere runs from the far side of the old one to the point: 8 across, so radius 4 and
    // centre (−2 + 6) / 2 = 2.
    s.resize(vec3(6, 0, 0));  // spans −2 … 6
    EXPECT_TRUE(near_vec(s.center, vec3(2, 0, 0)));
    EXPECT_FLOAT_EQ(s.radius, 4.0f);
    EXPECT_FLOAT_EQ(s.radius_squared, 16.0f);

    s.resize(vec3(2, 0, 0), 10);  // a sphere containing this one replaces it
    EXPECT_EQ(s.radius, 10.0f);
    s.resize(vec3(2, 0, 0), 1);  // inside: unchanged
    EXPECT_EQ(s.radius, 10.0f);
    // The old sphere covers −8 to 12 and the added one 7 to 17. Together they are 25 across, which
    // gives radius 12.5 and centre 4.5.
    s.resize(vec3(12, 0, 0), 5);  // spans −8 … 17
    EXPECT_TRUE(near_vec(s.center, vec3(4.5f, 0, 0)));
    EXPECT_FLOAT_EQ(s.radius, 12.5f);
    EXPECT_FLOAT_EQ(s.radius_squared, 156.25f);

    bsphere_t a, b;
    a.set(vec3(0, 0, 0), 1);
    b.set(vec3(0, 0, 0), 2);
    mat4 t;
    fptr_matrix_set_translate(&t, vec3(3, 0, 0));
    // Only b is transformed, while a is used as it was set. The radii add up to 3, so a centre
    // distance of exactly 3 still overlaps and 3.01 does not.
    b.transform(&t);
    EXPECT_EQ(b.trans_center, vec3(3, 0, 0));
    EXPECT_TRUE(a.overlap(&b));  // touching
    fptr_matrix_set_translate(&t, vec3(3.01f, 0, 0));
    b.transform(&t);
    EXPECT_FALSE(a.overlap(&b));
}

}  // namespace
