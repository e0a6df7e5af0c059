// geometry functions on planes: equations, intersections, comparisons and sides
#include <algorithm>
#include <cmath>

#include "mvcore/math/geometry_planes.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_vec;

namespace {

// Only the transform_plane test uses this fixture. The others are plain TESTs under their own
// suite names, because gtest does not allow TEST and TEST_F to share one.
class geometry_planes : public morva_test::generic_kernels {};

TEST(geometry_planes_equations, built_from_points_and_normals)
{
    vec4 p(7, 7, 7, 7);
    // A zero normal describes no plane: the call fails and leaves the output alone, as the sevens
    // show.
    EXPECT_FALSE(construct_equation(vec3(1, 2, 3), vec3(0, 0, 0), &p));
    EXPECT_EQ(p, vec4(7, 7, 7, 7));
    EXPECT_TRUE(construct_equation(vec3(1, 2, 3), vec3(0, 2, 0), &p));
    // The normal is kept at its given length, and w is minus its dot product with the point: −(2 ·
    // 2) = −4.
    EXPECT_EQ(p, vec4(0, 2, 0, -4));

    // Counter-clockwise seen from +z: the normal points to +z.
    EXPECT_TRUE(points_compute_equation(vec3(0, 0, 5), vec3(2, 0, 5), vec3(0, 3, 5), &p, 1e-5f));
    EXPECT_EQ(p, vec4(0, 0, 1, -5));
    vec3 n;
    points_compute_normal(vec3(0, 0, 5), vec3(2, 0, 5), vec3(0, 3, 5), &n);
    EXPECT_EQ(n, vec3(0, 0, 1));
    // The overload is chosen by the output type. For a vec3 the normal comes back with length 1;
    // for a vec4 the raw cross product (0, 0, 6) is kept, with w = −6 · 5 = −30.
    points_compute_normal(vec3(0, 0, 5), vec3(2, 0, 5), vec3(0, 3, 5), &p);
    EXPECT_EQ(p, vec4(0, 0, 6, -30));

    // Collinear points: false, the tiny product kept, w untouched.
    p = vec4(7, 7, 7, 7);
    EXPECT_FALSE(points_compute_equation(vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), &p, 1e-5f));
    EXPECT_EQ(p, vec4(0, 0, 0, 7));
}

TEST(geometry_planes_equations, normalise_nearest_point_and_translate)
{
    vec4 p(0, 0, 2, 4);
    // Source and destination are the same object, so the length has to be taken before the first
    // component is overwritten.
    plane_normalize(&p, p);
    EXPECT_EQ(p, vec4(0, 0, 1, 2));
    vec3 q;
    plane_point(&q, vec4(0, 0, 2, 4));
    // 2z + 4 = 0 lies at z = −2. The length of the normal has to be divided out twice, −4 · 2 / 2²
    // = −2.
    EXPECT_EQ(q, vec3(0, 0, -2));
    // Only the part of the move along the normal matters: the plane goes from z = −2 to z = −1, so
    // w drops from 2 to 1, and the 5s have no effect.
    translate_plane(&p, vec3(5, 5, 1));
    EXPECT_EQ(p, vec4(0, 0, 1, 1));
}

TEST_F(geometry_planes, transform_plane_moves_and_turns_it)
{
    mat4 m;
    quat_t q;
    q.set_axis_angle(vec3(0, 1, 0), 3.14159265f / 2);  // +z turns to +x
    q.get_matrix(&m);
    // Element 3 is the x translation. It is set after get_matrix, which fills the matrix with the
    // rotation.
    m.m[3] = 10;
    vec4 out;
    transform_plane(&out, vec4(0, 0, 1, -2), m);  // z = 2 becomes x = 12
    EXPECT_NEAR(out.x, 1, 1e-6f);
    EXPECT_NEAR(out.z, 0, 1e-6f);
    EXPECT_NEAR(out.w, -12, 1e-5f);
}

TEST(geometry_planes_intersection, three_planes_snap_near_whole_numbers)
{
    vec3 out;
    // 0.995 and −3.004 are within 0.005 of a whole number and are moved onto it, while 2.5 stays.
    // Without the snap, x would miss 1 by far more than the 1e-6 allowed.
    ASSERT_TRUE(plane_intersection(vec4(1, 0, 0, -0.995f), vec4(0, 1, 0, -2.5f), vec4(0, 0, 1, 3.004f), &out, 1e-6f));
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 2.5f, 1e-6f);
    EXPECT_NEAR(out.z, -3.0f, 1e-6f);
    // 0.98 is 0.02 away from a whole number: left as computed.
    ASSERT_TRUE(plane_intersection(vec4(1, 0, 0, -0.98f), vec4(0, 1, 0, 0), vec4(0, 0, 1, 0), &out, 1e-6f));
    EXPECT_NEAR(out.x, 0.98f, 1e-6f);
}

TEST(geometry_planes_intersection, parallel_planes_have_no_common_point)
{
    vec3 out(7, 7, 7);
    // The first two normals are equal, so the determinant is exactly 0 and even an eps of 1e-9
    // rejects it. The output keeps its old value.
    for (float eps : {1e-9f, 1e-3f, 1.0f})
        EXPECT_FALSE(plane_intersection(vec4(0, 1, 0, 0), vec4(0, 1, 0, -3), vec4(1, 0, 0, 0), &out, eps));
    EXPECT_EQ(out, vec3(7, 7, 7));
}

TEST(geometry_planes_intersection, reorder_is_independent_of_the_input_order)
{
    // The first and third planes share a normal, so only w (2 or −1) can decide their order. The
    // indices start sorted because next_permutation stops after the last ordering, and only from
    // the first one does it visit all six.
    const vec4 planes[3] = {vec4(0, 1, 0, 2), vec4(1, 0, 0, 1), vec4(0, 1, 0, -1)};
    int idx[3] = {0, 1, 2};
    vec4 first[3];
    bool have_first = false;
    do {
        vec4 a = planes[idx[0]], b = planes[idx[1]], c = planes[idx[2]];
        reorder_equations(&a, &b, &c);
        if (!have_first) {
            first[0] = a, first[1] = b, first[2] = c;
            have_first = true;
        }
        EXPECT_EQ(a, first[0]);
        EXPECT_EQ(b, first[1]);
        EXPECT_EQ(c, first[2]);
    } while (std::next_permutation(idx, idx + 3));
}

TEST(geometry_planes_compare, identical_touching_and_reversed)
{
    // same differs by 0.0001, well within the eps of 0.01. flipped has all four components
    // negated: it holds the same points but faces the other way, so the identical test refuses it
    // while the touch test accepts it.
    const vec4 p(0, 1, 0, -2), same(0, 1, 0, -2.0001f), flipped(0, -1, 0, 2), other(0, 1, 0, -3);
    EXPECT_TRUE(planes_identical(p, same, 0.01f));
    EXPECT_FALSE(planes_identical(p, flipped, 0.01f));
    EXPECT_FALSE(planes_identical(p, other, 0.01f));
    EXPECT_TRUE(planes_touch(p, flipped, 0.01f));
    EXPECT_FALSE(planes_touch(p, other, 0.01f));
    EXPECT_TRUE(planes_reversed_identical(p, flipped, 0.01f));
    EXPECT_FALSE(planes_reversed_identical(p, same, 0.01f));
}

TEST(geometry_planes_sides, points_and_boxes_against_a_plane)
{
    const vec4 plane(0, 1, 0, -1);  // y = 1, right is above
    const vec3 e(1, 0.5f, 1);
    // The box reaches e.y = 0.5 along the normal. The box forms test the centre against the plane
    // pushed out to y = 1.5, the _inv forms against y = 0.5. So y = 1.25 is right of the plane as
    // a point, left in the box form and right in the _inv form. At y = 0.5 both _inv answers are
    // true, because a point on the plane counts for both sides.
    const struct { float y; bool left, right, left_box, right_box, left_inv, right_inv; int side, side_box; } cases[] = {
        {3.0f, false, true, false, true, false, true, 1, 1},
        {1.25f, false, true, true, false, false, true, 1, -1},
        {1.0f, true, true, true, false, false, true, 0, -1},
        {0.5f, true, false, true, false, true, true, -1, -1},
        {-2.0f, true, false, true, false, true, false, -1, -1},
    };
    for (auto c : cases) {
        vec3 p(0, c.y, 0);
        EXPECT_EQ(point_left(p, plane), c.left) << c.y;
        EXPECT_EQ(point_right(p, plane), c.right) << c.y;
        EXPECT_EQ(point_left(p, plane, e), c.left_box) << c.y;
        EXPECT_EQ(point_right(p, plane, e), c.right_box) << c.y;
        EXPECT_EQ(point_left_inv(p, plane, e, 0.0f), c.left_inv) << c.y;
        EXPECT_EQ(point_right_inv(p, plane, e, 0.0f), c.right_inv) << c.y;
        EXPECT_EQ(point_side(p, plane), c.side) << c.y;
        EXPECT_EQ(point_side(p, plane, e), c.side_box) << c.y;
    }
    EXPECT_TRUE(point_on_plane(vec3(0, 1.05f, 0), plane, 0.1f));
    // A float as third argument is a tolerance, a vec3 the half size of a box. The distance 0.05
    // is within 0.1, so the point counts as on the plane.
    EXPECT_EQ(point_side(vec3(0, 1.05f, 0), plane, 0.1f), 0);
    EXPECT_TRUE(point_on_plane(vec3(0, 1.5f, 0), plane, e, 0.0f));  // the box touches the plane
    EXPECT_FALSE(point_on_plane(vec3(0, 1.6f, 0), plane, e, 0.0f));
    // Here the 2.0f is a radius: the point is 2 below the plane, so the pushed plane passes
    // through it and counts as left.
    EXPECT_TRUE(point_left_inv(vec3(0, -1, 0), plane, 2.0f, 0.0f));
}

TEST(geometry_planes_sides, foot_point_and_distance_with_a_long_normal)
{
    vec3 out;
    float dist;
    // The plane is z = −2. The normal has length 2, so the raw value 4 has to be divided by it to
    // give the true distance 2.
    get_plane_normal_point(vec3(3, 0, 0), vec4(0, 0, 2, 4), &out, &dist);
    EXPECT_TRUE(near_vec(out, vec3(3, 0, -2)));
    EXPECT_FLOAT_EQ(dist, 2.0f);
    EXPECT_FLOAT_EQ(get_plane_dist(vec3(0, 0, 5), vec4(0, 0, 1, 0)), 5.0f);
    // The box form pushes the plane out by the box radius.
    get_plane_normal_point(vec3(0, 0, 5), vec4(0, 0, 1, 0), vec3(1, 1, 1), &out, &dist);
    EXPECT_TRUE(near_vec(out, vec3(0, 0, -1)));
    // Too short a normal: the foot stays at the point.
    get_plane_normal_point(vec3(0, 0, 5), vec4(0, 0, 0.05f, 0), &out, &dist);
    EXPECT_EQ(out, vec3(0, 0, 5));
    EXPECT_EQ(dist, 0.0f);
}

TEST(geometry_planes_edges, edge_plane_intersections)
{
    const vec4 plane(0, 0, 1, -2);  // z = 2
    vec3 out(7, 7, 7);
    // The result tells where the hit lies on the line through a and b: 1 for at or ahead of a,
    // even past b, −1 for behind a, and 0 for parallel, which leaves out untouched.
    EXPECT_EQ(compute_edge_plane_intersection(vec3(0, 0, 0), vec3(1, 0, 0), plane, &out, 1e-5f), 0);  // parallel
    EXPECT_EQ(out, vec3(7, 7, 7));
    EXPECT_EQ(compute_edge_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 1), plane, &out, 1e-5f), 1);  // beyond b
    EXPECT_EQ(out, vec3(0, 0, 2));
    EXPECT_EQ(compute_edge_plane_intersection(vec3(0, 0, 3), vec3(0, 0, 4), plane, &out, 1e-5f), -1);  // behind a
    EXPECT_EQ(out, vec3(0, 0, 2));
    // An edge of no length returns 1 with its own point, although that point is not on z = 2. It
    // is handled apart from the parallel case.
    EXPECT_EQ(compute_edge_plane_intersection(vec3(1, 1, 1), vec3(1, 1, 1), plane, &out, 1e-5f), 1);  // a point
    EXPECT_EQ(out, vec3(1, 1, 1));
    // The coefficient is the fraction of the way from a to b: the plane at z = 2 cuts an edge 4
    // long at 2 / 4.
    EXPECT_FLOAT_EQ(compute_edge_intersection_coef(vec3(0, 0, 0), vec3(0, 0, 4), plane, 1e-5f), 0.5f);
    // The box form meets the plane pushed out to z = 1 and counts only hits at or beyond a.
    EXPECT_TRUE(compute_edge_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 1), plane, &out, vec3(1, 1, 1), 1e-5f));
    EXPECT_EQ(out, vec3(0, 0, 1));
    // The pushed plane z = 1 lies behind an edge that starts at z = 3 and runs upwards.
    EXPECT_FALSE(compute_edge_plane_intersection(vec3(0, 0, 3), vec3(0, 0, 4), plane, &out, vec3(1, 1, 1), 1e-5f));

    // Limited: the segment plus eps of length at either end.
    EXPECT_TRUE(compute_limited_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 4), plane, &out, 0.0f));
    // The end at 1.9 reaches 1.95 with this eps and still misses z = 2; with the 0.2 below it
    // reaches 2.1.
    EXPECT_FALSE(compute_limited_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 1.9f), plane, &out, 0.05f));
    EXPECT_TRUE(compute_limited_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 1.9f), plane, &out, 0.2f));
    EXPECT_FALSE(compute_limited_plane_intersection(vec3(0, 0, 0), vec3(5, 0, 0), plane, &out, 1.0f));
    EXPECT_EQ(out, vec3(5, 0, 0));  // parallel: out = b
    EXPECT_TRUE(compute_limited_plane_intersection(vec3(0, 0, 0), vec3(0, 0, 4), plane, &out, vec3(1, 1, 1), 0.0f));
    EXPECT_TRUE(near_vec(out, vec3(0, 0, 1)));
    out = vec3(7, 7, 7);
    // Unlike the limited form above, which stores b for a parallel edge, the _c form leaves out
    // unchanged. The sevens are set first to show this.
    compute_limited_plane_intersection_c(vec3(0, 0, 0), vec3(1, 0, 0), plane, &out, vec3(1, 1, 1), 1e-5f);
    EXPECT_EQ(out, vec3(7, 7, 7));
}

}  // namespace
