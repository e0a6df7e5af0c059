// placements: matrices and their inverses, local and parent spaces, interpolation
#include <cmath>

#include "mvcore/math/geometry_points.h"
#include "mvcore/math/placement.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_mat;
using morva_test::near_vec;

namespace {

// Checks three kinds of placement: a plain one, one with a single scale factor and one with a
// factor for each axis. Points and whole placements go from local to parent space and back, and
// the matrices are compared with that direct mapping and multiplied with their inverses. Expected
// values come either from such round trips or from quarter turns about y, which take x to −z. The
// last test covers the operations that change a placement in place.
const float C45 = std::cos(3.14159265f / 4);

// The sign matters: a quaternion and its negative fail the comparison even though they turn points
// alike.
bool near_quat(const quat_t& a, const quat_t& b, float tol = 1e-5f)
{
    return std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

// Takes the angles in degrees, in the order yaw, pitch, roll.
quat_t from_ypr(float y, float p, float r)
{
    quat_t q;
    q.set(ypr_t(y, p, r));
    return q;
}

class placement : public morva_test::generic_kernels {};

TEST_F(placement, local_orientation_is_the_left_factor)
{
    const placement_t self(vec3(0, 0, 0), quat_t(C45, 0, C45, 0));  // 90° about y
    const placement_t local(vec3(0, 0, 0), quat_t(C45, C45, 0, 0));  // 90° about x
    placement_t out;
    self.from_local_space(&out, local);
    // Two different axes are needed to tell the orders apart: local times self gives z = +0.5,
    // self times local would give −0.5.
    EXPECT_TRUE(near_quat(out.orientation, quat_t(0.5f, 0.5f, 0.5f, 0.5f)));
}

TEST_F(placement, to_local_space_undoes_from_local_space)
{
    const placement_t self(vec3(1, 2, 3), from_ypr(30, 20, 10));
    const placement_t local(vec3(-4, 5, 0.5f), from_ypr(-60, 5, 45));
    const vec3 v(3, -1, 2);
    EXPECT_TRUE(near_vec(self.to_local_space(self.from_local_space(v)), v));
    placement_t world, back;
    self.from_local_space(&world, local);
    self.to_local_space(&back, world);
    EXPECT_TRUE(near_vec(back.position, local.position, 1e-4f));
    EXPECT_TRUE(near_quat(back.orientation, local.orientation));
    // The output may be the argument.
    back = local;
    // The call must have read what it needs from the argument before it writes the output. world
    // still holds the result made in a separate object; the scaled check below overwrites it.
    self.from_local_space(&back, back);
    EXPECT_TRUE(near_vec(back.position, world.position));

    const placement_scale_t scaled(vec3(1, 2, 3), 2.0f, from_ypr(30, 20, 10));
    // Here the way back must also undo the factor 2, not only the turn and the shift.
    EXPECT_TRUE(near_vec(scaled.to_local_space(scaled.from_local_space(v)), v));
    scaled.from_local_space(&world, local);
    scaled.to_local_space(&back, world);
    EXPECT_TRUE(near_vec(back.position, local.position, 1e-4f));
    EXPECT_TRUE(near_quat(back.orientation, local.orientation));
}

TEST_F(placement, matrices_match_the_point_mapping_and_invert_it)
{
    const placement_t p(vec3(1, 2, 3), from_ypr(30, 20, 10));
    const placement_scale_t s(vec3(1, 2, 3), 2.5f, from_ypr(30, 20, 10));
    const vec3 v(3, -1, 2);
    mat4 m, inv, product;
    p.compute_matrix(&m);
    p.compute_inverse_matrix(&inv);
    EXPECT_TRUE(near_vec(point_rotate(v, m), p.from_local_space(v)));
    mult_matrix_matrix(&product, m, inv);
    EXPECT_TRUE(near_mat(product, mat4(1.0f)));

    s.compute_matrix(&m);
    s.compute_inverse_matrix(&inv);
    EXPECT_TRUE(near_vec(point_rotate(v, m), s.from_local_space(v), 1e-5f));
    // The inverse has to carry the factor 1/2.5. A merely transposed rotation part would leave 2.5
    // · 2.5 = 6.25 on the diagonal.
    mult_matrix_matrix(&product, m, inv);
    EXPECT_TRUE(near_mat(product, mat4(1.0f)));
}

TEST_F(placement, nonuniform_mapping_scales_in_the_parent_axes)
{
    const placement_nonuniform_t n(vec3(1, 2, 3), vec3(1, 2, 3), quat_t(C45, 0, C45, 0));
    const vec3 v(1, 0, 0);
    mat4 m;
    n.compute_matrix(&m);
    // The matrix scales x by 1 and then turns it to −z; from_local_space turns first and
    // then scales the resulting −z by 3.
    EXPECT_TRUE(near_vec(point_rotate(v, m), vec3(1, 2, 2)));
    EXPECT_TRUE(near_vec(n.from_local_space(v), vec3(1, 2, 0)));
    // The way back subtracts the position, giving (0, 0, −3), divides by the scale to (0, 0, −1)
    // and then turns that to (1, 0, 0).
    EXPECT_TRUE(near_vec(n.to_local_space(n.from_local_space(v)), v));
    mat4 inv, product;
    // This inverse belongs to compute_matrix, while to_local_space belongs to from_local_space.
    // With unequal factors the two pairs differ and can't be mixed.
    n.compute_inverse_matrix(&inv);
    mult_matrix_matrix(&product, m, inv);
    EXPECT_TRUE(near_mat(product, mat4(1.0f)));
}

TEST_F(placement, moves_and_turns)
{
    placement_t p(vec3(0, 0, 0), quat_t(C45, 0, C45, 0));
    p.translate_local(vec3(0, 0, -1));  // forward turned by 90° about y is −x
    EXPECT_TRUE(near_vec(p.position, vec3(-1, 0, 0)));

    placement_t g(vec3(1, 0, 0), quat_t(1, 0, 0, 0));
    // The turn is about the origin of the parent space, so it moves the position as well as the
    // orientation.
    g.rotate_global(quat_t(C45, 0, C45, 0));
    EXPECT_TRUE(near_vec(g.position, vec3(0, 0, -1)));

    placement_t l(vec3(5, 0, 0), quat_t(1, 0, 0, 0));
    l.rotate_local(vec3(1, 0, 0), quat_t(C45, 0, C45, 0));  // the pivot (1, 0, 0) stays put
    // The offset from the pivot, (4, 0, 0), turns to (0, 0, −4), and adding the pivot back gives
    // (1, 0, −4).
    EXPECT_TRUE(near_vec(l.position, vec3(1, 0, -4)));
    EXPECT_TRUE(near_quat(l.orientation, quat_t(C45, 0, C45, 0)));

    placement_t a(vec3(0, 0, 0), quat_t(1, 0, 0, 0)), b(vec3(2, 4, 6), quat_t(C45, 0, C45, 0)), mid;
    mid.interpolate(a, b, 0.5f);
    EXPECT_TRUE(near_vec(mid.position, vec3(1, 2, 3)));
    // Halfway between no turn and 90° is 45° about y, which takes x to (cos 45°, 0, −sin 45°).
    EXPECT_TRUE(near_vec(point_rotate(vec3(1, 0, 0), mid.orientation),
                         vec3(std::cos(3.14159265f / 4), 0, -std::sin(3.14159265f / 4))));
}

}  // namespace
