// geometry functions on points, vectors and lines: the scalar helpers, angles and lines
#include <cmath>

#include "mvcore/math/geometry_points.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_vec;

namespace {

// Checks scalar, angle and line helpers against tables of hand-worked values, mostly at the edges:
// ties, NaN, zero vectors and values exactly on a limit. Output arguments are often preset to a
// marker such as -1 or 9, so a call that must leave them alone can be told from one that writes.
// Exact comparisons are kept for results that must be hit precisely, and rounded arithmetic gets a
// tolerance. The rotation test runs on the fixture that fills the kernel table before its body;
// the other suites are plain tests without that step.
constexpr float PI = 3.14159265f;

class geometry_points : public morva_test::generic_kernels {};

TEST(geometry_scalars, bit_size_counts_bits_to_number_n_items)
{
    // The result is the width of the largest index, n - 1: five items use indices 0 to 4 and need
    // 3 bits, one item needs none. Zero items expects 32, the width of 0 - 1 in unsigned
    // arithmetic.
    const struct { unsigned n, bits; } cases[] = {{0, 32}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {0x80000001u, 32}};
    for (auto c : cases)
        EXPECT_EQ(bit_size(c.n), c.bits) << c.n;
    EXPECT_EQ(bit_count(0xF0F0), 8u);
}

TEST(geometry_scalars, round_truncates_to_n_decimals)
{
    // Truncation goes toward zero on both sides, so -1.5 gives -1, where a floor would give -2. A
    // negative n works left of the decimal point: 1234 / 100 = 12.34, cut to 12, gives 1200.
    const struct { float x; int n; float want; } cases[] = {
        {2.789f, 2, 2.78f}, {-2.789f, 2, -2.78f}, {1.99f, 0, 1.0f}, {-1.5f, 0, -1.0f}, {1234.0f, -2, 1200.0f}};
    for (auto c : cases)
        EXPECT_NEAR(morva::round(c.x, c.n), c.want, 1e-5f) << c.x << " to " << c.n;
    // Far outside the 32-bit range the value is kept rather than converted.
    EXPECT_EQ(morva::round(1e30f, 2), 1e30f);
}

TEST(geometry_scalars, v_round_rounds_halves_up)
{
    // The negative halves tell this from std::round, which goes away from zero: here -0.5 gives 0
    // and -1.5 gives -1, as floor(x + 0.5) does.
    EXPECT_EQ(v_round(vec3(0.5f, -0.5f, 1.49f)), vec3(1, 0, 1));
    EXPECT_EQ(v_round(vec2(-1.5f, 2.5f)), vec2(-1, 3));
}

TEST(geometry_scalars, components_and_boxes)
{
    // Negative components become 0 and are not mirrored: -1 turns into 0, not 1.
    vec3 v(-1, 2, 0);
    vector_positive(&v);
    EXPECT_EQ(v, vec3(0, 2, 0));
    // The limit is inclusive, so components of exactly 1 and -1 pass a limit of 1.
    EXPECT_TRUE(valid_point(vec3(1, -1, 1), 1.0f));
    EXPECT_FALSE(valid_point(vec3(NAN, 0, 0), 1e30f));
    EXPECT_TRUE(compare_vpoint(vec3(1, 1, 1), vec3(1.009f, 1, 1)));
    EXPECT_FALSE(compare_vpoint(vec3(1, 1, 1), vec3(1.02f, 1, 1)));
    // Touching boxes are not separated; a gap on any axis separates.
    EXPECT_FALSE(min_max_separated(vec3(0, 0, 0), vec3(1, 1, 1), vec3(1, 1, 1), vec3(2, 2, 2)));
    // The boxes overlap in x and z; the gap from y = 1 to y = 1.5 alone separates them.
    EXPECT_TRUE(min_max_separated(vec3(0, 0, 0), vec3(1, 1, 1), vec3(0, 1.5f, 0), vec3(1, 2, 1)));
}

TEST(geometry_scalars, axis_importance_orders_by_magnitude_preferring_x_then_y)
{
    // Columns a, b, c are the axis indices from largest to smallest magnitude. For (1, -3, 2) the
    // magnitudes 1, 3, 2 give y, z, x, and for (0, 1, -1) the tie goes to y before z.
    const struct { vec3 v; int a, b, c; } cases[] = {
        {vec3(1, -3, 2), 1, 2, 0}, {vec3(2, 2, 2), 0, 1, 2}, {vec3(0, 1, -1), 1, 2, 0}, {vec3(-5, 0, 0), 0, 1, 2}};
    for (auto c : cases) {
        int a = -1, b = -1, d = -1;
        axis_importance(c.v, &a, &b, &d);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(d, c.c);
    }
    int a = -1, b = -1, d = -1;
    axis_importance(vec3(NAN, 1, 0), &a, &b, &d);
    EXPECT_EQ(a, -1);  // nothing written
}

TEST(geometry_scalars, get_axis_aligned)
{
    vec3 out(9, 9, 9);
    EXPECT_TRUE(get_axis_aligned(vec3(0, 0, -3), &out, 0.1f));
    EXPECT_EQ(out, vec3(0, 0, -1));
    // The output is a signed unit axis, not the input cleaned up: 2 counts as large, 0.05 is below
    // eps, and the result is (1, 0, 0).
    EXPECT_TRUE(get_axis_aligned(vec3(2, 0.05f, 0), &out, 0.1f));
    EXPECT_EQ(out, vec3(1, 0, 0));
    // The marker is put back so that the last check shows both rejected calls left the output
    // untouched.
    out = vec3(9, 9, 9);
    EXPECT_FALSE(get_axis_aligned(vec3(1, 1, 0), &out, 0.1f));
    EXPECT_FALSE(get_axis_aligned(vec3(0.1f, 1, 0), &out, 0.1f));  // exactly eps is neither small nor large
    EXPECT_EQ(out, vec3(9, 9, 9));
}

TEST(geometry_scalars, solve_formulas_by_cramer)
{
    float x, y, z;
    // 1·a + 2·b + 3·c with independent columns.
    vec3 a(1, 0, 1), b(0, 2, 1), c(1, 1, 0);
    // The determinant of the columns is -3 and the right-hand side is (4, 7, 3), so exactly one
    // solution exists.
    EXPECT_TRUE(solve_formulas(a, b, c, a * 1 + b * 2 + c * 3, &x, &y, &z));
    EXPECT_NEAR(x, 1, 1e-5f);
    EXPECT_NEAR(y, 2, 1e-5f);
    EXPECT_NEAR(z, 3, 1e-5f);
    // Using a twice makes the determinant 0. The call then reports failure and overwrites the
    // earlier 1 and 2 with zeros, and the null z is accepted on this path.
    EXPECT_FALSE(solve_formulas(a, a, c, b, &x, &y, nullptr));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // 1 - 1.5² is negative, so the expected 0 shows that no NaN comes out of the root.
    EXPECT_EQ(cos_2_sin(1.5), 0.0);
    EXPECT_NEAR(sin_2_cos(0.6), 0.8, 1e-12);
}

TEST(geometry_angles, determine_angle_covers_all_quadrants)
{
    // The sign of the cosine separates 30 from 150 degrees for the same sine, and a negative sine
    // gives a negative angle, -150 rather than 210. A sine of 2 is expected to act like 1, and NaN
    // like -1.
    const struct { float s, c, deg; } cases[] = {
        {0.5f, 0.8660254f, 30}, {0.5f, -0.8660254f, 150}, {-0.5f, -0.8660254f, -150},
        {-0.5f, 0.8660254f, -30}, {0, -1, 180}, {2, 0, 90}, {NAN, 0, -90}};
    for (auto c : cases)
        EXPECT_NEAR(determine_angle(c.s, c.c), c.deg, 1e-3f) << c.s << ", " << c.c;
}

TEST(geometry_angles, vector_angles_clamp)
{
    // A zero vector has no direction; its cosine is defined as 1, which agrees with the angle of 0
    // expected below.
    EXPECT_EQ(vec3_cos(vec3(0, 0, 0), vec3(1, 0, 0)), 1.0f);
    EXPECT_NEAR(vec3_angle(vec3(1, 0, 0), vec3(0, 3, 0)), PI / 2, 1e-6f);
    EXPECT_EQ(vec3_cos(vec3(1, 0, 0), vec3(-2, 0, 0)), -1.0f);
    EXPECT_EQ(vec4_angle(vec3(0, 0, 0), vec3(1, 0, 0)), 0.0f);
    EXPECT_NEAR(vec4_angle(vec3(1, 0, 0), vec3(-1, 0, 0)), PI, 1e-6f);
}

TEST(geometry_angles, spherical_coordinates_keep_their_odd_phi)
{
    vec3 s;
    cartes_2_spheric(&s, vec3(0, 1, 0));
    EXPECT_TRUE(near_vec(s, vec3(PI / 2, 1, 1)));  // φ is exactly 1, not π/2
    cartes_2_spheric(&s, vec3(0, -2, 0));
    // With x = 0 the angle slot holds just the sign of y, so a length of 2 still gives -1.
    EXPECT_EQ(s.y, -1.0f);
    cartes_2_spheric(&s, vec3(1, 1, 0));
    EXPECT_NEAR(s.y, PI / 4, 1e-6f);
    cartes_2_spheric(&s, vec3(0, 0, 0));
    EXPECT_EQ(s, vec3(0, 0, 0));
    vec3 c;
    // The radius 5 does not scale the result, which stays a unit vector, so converting there and
    // back loses the length.
    spheric_2_cartes(&c, vec3(PI / 2, 0, 5));
    EXPECT_TRUE(near_vec(c, vec3(1, 0, 0)));
    spheric_2_cartes(&c, vec3(0, 0, -3));
    EXPECT_TRUE(near_vec(c, vec3(0, 0, -1)));  // the sign of r survives
}

TEST_F(geometry_points, inverse_rotations_undo_the_rotations)
{
    quat_t q;
    q.set(ypr_t(30, 20, 10));
    vec3 v(1, 2, 3);
    EXPECT_TRUE(near_vec(point_rotate_inv(point_rotate(v, q), q), v));
    vec3 r, back;
    // The angle and quaternion overloads must describe the same rotation, otherwise mixing them
    // would turn a point differently.
    point_rotate(&r, v, ypr_t(30, 20, 10));
    EXPECT_TRUE(near_vec(r, point_rotate(v, q)));
    normal_rotate_inv(&back, r, ypr_t(30, 20, 10));
    EXPECT_TRUE(near_vec(back, v));

    mat4 m;
    q.get_matrix(&m);
    m.m[3] = 5;  // with a translation the point form moves, the normal form does not
    EXPECT_TRUE(near_vec(point_rotate(v, m), point_rotate(v, q) + vec3(5, 0, 0)));
    EXPECT_TRUE(near_vec(normal_rotate(v, m), point_rotate(v, q)));
    // The point inverse has to take off the translation of 5 before turning back; the normal
    // inverse must ignore it, as its forward form does.
    EXPECT_TRUE(near_vec(point_rotate_inv(point_rotate(v, m), m), v, 1e-5f));
    EXPECT_TRUE(near_vec(normal_rotate_inv(normal_rotate(v, m), m), v, 1e-5f));
}

TEST(geometry_lines, point_on_line_xz_ignores_height)
{
    const vec3 a(0, 0, 0), b(10, 0, 0);
    // Codes: 0 off the line, 1 before a, 2 between the ends with both included, 3 beyond b. A
    // sideways offset of 0.5 still counts as on the line, while 2 does not.
    const struct { vec3 p; int want; } cases[] = {{vec3(5, 7, 0.5f), 2}, {vec3(-1, 0, 0), 1}, {vec3(11, 0, 0), 3},
                                                 {vec3(5, 0, 2), 0},     {vec3(0, 0, 0), 2},  {vec3(10, 0, 0), 2}};
    for (auto c : cases)
        EXPECT_EQ(point_on_line_xz(a, b, c.p), c.want) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    EXPECT_EQ(point_on_line_xy(a, b, vec3(5, 0.5f, 9)), 2);
    // The zy form drops x, so the offset of 4 has no effect, and z = -3 lies before the start.
    EXPECT_EQ(point_on_line_zy(vec3(0, 0, 0), vec3(0, 0, 10), vec3(4, 0, -3)), 1);
}

TEST(geometry_lines, distances_to_lines_and_segments)
{
    const vec3 a(0, 0, 0), b(0, 0, 4);
    vec3 out;
    EXPECT_FLOAT_EQ(point_segment_distance(a, b, vec3(1, 0, 0)), 1.0f);
    EXPECT_FLOAT_EQ(point_segment_distance(a, b, vec3(1, 0, 0), &out), 1.0f);
    EXPECT_EQ(out, vec3(0, 0, 0));
    // Beyond b the segment distance is to b, the line distance to the foot.
    EXPECT_FLOAT_EQ(point_segment_distance_squared(a, b, vec3(0, 3, 8), &out), 9 + 16);
    EXPECT_EQ(out, b);
    // The foot is not clamped to the segment: it lies at z = 8, past b, leaving only the y offset
    // of 3.
    EXPECT_FLOAT_EQ(point_line_distance(a, b, vec3(0, 3, 8), &out), 3.0f);
    EXPECT_EQ(out, vec3(0, 0, 8));
    // The return value is the position along a to b as a fraction, 2 / 4 = 0.5, not a distance.
    EXPECT_FLOAT_EQ(project_point_on_line(a, b, vec3(7, 0, 2), &out), 0.5f);
    // The squared distance is to the endless line: 3² + 4² = 25, whatever the z of 100.
    EXPECT_FLOAT_EQ(get_edge_squaredist(a, b, vec3(3, 4, 100)), 25.0f);
    EXPECT_FLOAT_EQ(get_line_point_squaredist(a, b, vec3(3, 4, -2), &out), 25.0f);
    EXPECT_TRUE(near_vec(out, vec3(0, 0, -2)));
    EXPECT_TRUE(points_in_line(vec3(0, 0.01f, 9), a, b));
    EXPECT_FALSE(points_in_line(vec3(0, 0.1f, 9), a, b));
}

TEST(geometry_lines, vector_projections)
{
    vec3 out;
    // The first argument is the axis, and its length of 2 must not scale the result. This part and
    // the remainder from project_vector add up to the input (1, 2, 3).
    project_vector2vector(vec3(0, 0, 2), vec3(1, 2, 3), &out);
    EXPECT_TRUE(near_vec(out, vec3(0, 0, 3)));
    project_vector(vec3(0, 0, 2), vec3(1, 2, 3), &out);
    EXPECT_TRUE(near_vec(out, vec3(1, 2, 0)));
    project_vector(vec3(0, 0, 2), vec3(0, 0, -5), &out);  // parallel
    EXPECT_EQ(out, vec3(0, 0, 0));
    project_vector(vec3(1, 0, 0), vec3(0, 0, 0), &out);  // zero b is returned as is
    EXPECT_EQ(out, vec3(0, 0, 0));
}

}  // namespace
