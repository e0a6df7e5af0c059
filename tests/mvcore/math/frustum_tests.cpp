// the view frustum and the projection matrices
#include <cmath>

#include "mvcore/math/frustum.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_mat;
using morva_test::near_vec;

namespace {

class frustum : public morva_test::generic_kernels {};

TEST_F(frustum, points_and_spheres_on_the_planes_count_as_inside)
{
    frustum_t f;  // 90°, aspect 1, near 1, far 1000
    f.update(vec3(0, 0, 0), quat_t(1, 0, 0, 0));
    EXPECT_TRUE(f.contains(vec3(0, 0, -10)));
    EXPECT_TRUE(f.contains(vec3(0, 0, -1)));    // on the near plane
    // At 45° the side planes are as far from the axis as the point is deep: at z = −10 they stand
    // at x = ±10, between 9.9 and 10.1.
    EXPECT_TRUE(f.contains(vec3(-9.9f, 0, -10)));  // the left plane runs at 45°
    EXPECT_FALSE(f.contains(vec3(-10.1f, 0, -10)));
    EXPECT_FALSE(f.contains(vec3(0, 0, 5)));
    EXPECT_FALSE(f.contains(vec3(0, 0, -1001)));
    // A sphere whose surface touches the near plane from outside: distance −radius.
    EXPECT_TRUE(f.intersects(sphere_t(vec3(0, 0, 1), 2.0f)));
    // The near plane is at z = −1. A centre at z = 1 is 2 away, equal to the radius, and at 1.5 it
    // is 2.5 away, beyond the reach of the sphere.
    EXPECT_FALSE(f.intersects(sphere_t(vec3(0, 0, 1.5f), 2.0f)));
    EXPECT_TRUE(f.intersects(aabox_t(vec3(-1, -1, -5), vec3(1, 1, -3))));
    EXPECT_FALSE(f.intersects(aabox_t(vec3(-1, -1, 3), vec3(1, 1, 5))));
}

TEST_F(frustum, update_places_it_in_the_world)
{
    frustum_t f(90, 1, 1, 100);
    quat_t q;
    q.set(ypr_t(90, 0, 0));  // looking along −x
    f.update(vec3(0, 0, 50), q);
    EXPECT_TRUE(f.contains(vec3(-10, 0, 50)));
    // This point is 10 in front of the position along −z, so it would be inside if update ignored
    // the orientation.
    EXPECT_FALSE(f.contains(vec3(0, 0, 40)));
    EXPECT_FALSE(f.contains(vec3(10, 0, 50)));
    EXPECT_TRUE(f.intersects(aabox_t(vec3(-20, -1, 49), vec3(-19, 1, 51))));
    EXPECT_FALSE(f.intersects(aabox_t(vec3(19, -1, 49), vec3(20, 1, 51))));
    // Sphere tests compare plane distances with a radius, which needs normals of length 1 after
    // the move into the world as well.
    EXPECT_NEAR(f.get_world_plane(frustum_t::PLANE_NEAR).normal.length(), 1.0f, 1e-6f);
}

TEST_F(frustum, parameters_mark_only_real_changes)
{
    frustum_t f;
    EXPECT_FALSE(f.parameters_changed());
    // 90 and 1 are the defaults, so setting them again must not raise the flag.
    f.set_fov(90);
    f.set_near_plane(1);
    EXPECT_FALSE(f.parameters_changed());
    f.set_fov(60);
    EXPECT_TRUE(f.parameters_changed());
    f.update(vec3(0, 0, 0), quat_t(1, 0, 0, 0));
    EXPECT_FALSE(f.parameters_changed());
    // Half of 60° is 30°, so at depth 10 the side plane stands at 10 · tan 30° = 5.77. This also
    // shows that update rebuilt the planes and did not just clear the flag.
    EXPECT_FALSE(f.contains(vec3(-10, 0, -10)));  // now outside the narrower view
    // NaN is unequal to any number, so it counts as a change. A check for a difference above some
    // threshold would be false for NaN and miss it.
    f.set_far_plane(NAN);
    EXPECT_TRUE(f.parameters_changed());
}

TEST_F(frustum, aspect_narrows_the_vertical_opening)
{
    // Here the aspect is height over width: the half width at depth 10 is 10, the half height 10 ·
    // 0.5 = 5. The projection functions tested below use width over height instead.
    frustum_t f(90, 0.5f, 1, 1000);
    f.update(vec3(0, 0, 0), quat_t(1, 0, 0, 0));
    EXPECT_TRUE(f.contains(vec3(0, 4.9f, -10)));
    EXPECT_FALSE(f.contains(vec3(0, 5.1f, -10)));
}

TEST_F(frustum, projections_and_their_inverses)
{
    const rect_t r{-320, 320, 240, -240};
    mat4 p, inv, product;
    r_ortho_projection_matrix(&p, r, 1, 100);
    r_ortho_projection_inverse_matrix(&inv, r, 1, 100);
    mult_matrix_matrix(&product, inv, p);
    EXPECT_TRUE(near_mat(product, mat4(1.0f)));

    r_frustum_projection_matrix(&p, r, 1, 1000, 60, 0);
    r_frustum_projection_inverse_matrix(&inv, r, 1, 1000, 60, 0);
    mult_matrix_matrix(&product, inv, p);
    EXPECT_TRUE(near_mat(product, mat4(1.0f), 1e-4f));

    // Aspect 0 takes 640 / 480 from the rectangle; any other aspect ignores it.
    mat4 q;
    // This rectangle is square, so taking the aspect from it would give 1 and a different matrix
    // from p.
    r_frustum_projection_matrix(&q, rect_t{0, 1, 0, 1}, 1, 1000, 60, 4.0f / 3.0f);
    EXPECT_TRUE(near_mat(p, q, 1e-6f));
    r_frustum_projection_matrix(&p, r, 1, 1000, 60, 2);
    EXPECT_FLOAT_EQ(p.m[5], 2 * p.m[0]);
    EXPECT_EQ(p.m[15], 0.0f);
    // The last row is (0, 0, −1, 0), so the resulting w is −z, the depth in front of the viewer.
    EXPECT_EQ(p.m[14], -1.0f);

    plane_t near = r_extract_near_plane(p);
    EXPECT_TRUE(near_vec(near.normal, vec3(0, 0, -1)));
    // The plane reads −z − 1 = 0, so z = −1 for a near distance of 1. Points in view come out
    // positive: z = −10 gives 9.
    EXPECT_NEAR(near.d, -1.0f, 1e-5f);
}

}  // namespace
