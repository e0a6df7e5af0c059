// geometry functions on triangles: point in triangle, segments through them, overlap, tangents
#include "mvcore/math/geometry_planes.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_vec;

namespace {

// Checks the triangle functions with small triangles whose answers can be read off by hand. They
// cover a point tested in two chosen coordinates, a line and a segment against a triangle, two
// triangles against each other, and the tangent that follows from texture coordinates. Edges and
// corners count as hits, and degenerate input gets a defined answer.
TEST(triangles, point_inside_triangle_counts_edges_and_gives_weights)
{
    const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);  // in the x–z plane
    float u = -1, v = -1;
    // The arguments 0 and 2 select x and z, so the 9 in y plays no part.
    EXPECT_TRUE(point_inside_triangle(vec3(1, 9, 2), a, b, c, 0, 2, &u, &v));
    // From a, the point goes 2 of 4 along c and 1 of 4 along b, which leaves 0.25 for a itself.
    EXPECT_FLOAT_EQ(u, 0.5f);   // weight of c
    EXPECT_FLOAT_EQ(v, 0.25f);  // weight of b
    EXPECT_TRUE(point_inside_triangle(vec3(2, 0, 2), a, b, c, 0, 2));  // on the long edge
    EXPECT_TRUE(point_inside_triangle(vec3(0, 0, 0), a, b, c, 0, 2));
    // The weights 0.75 and 0.75 add up to more than 1, so the point lies beyond the long edge.
    EXPECT_FALSE(point_inside_triangle(vec3(3, 0, 3), a, b, c, 0, 2));
    EXPECT_FALSE(point_inside_triangle(vec3(-1, 0, 1), a, b, c, 0, 2));
    // Degenerate in the chosen coordinates: no answer but false.
    EXPECT_FALSE(point_inside_triangle(vec3(0, 0, 0), a, b, c, 0, 1));
}

TEST(triangles, line_and_segment_through_a_triangle)
{
    const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    vec3 out;
    // The whole line counts: a segment ending above the triangle still hits.
    EXPECT_TRUE(compute_triangle_intersection(a, b, c, vec3(1, 5, 1), vec3(1, 3, 1), &out));
    EXPECT_TRUE(near_vec(out, vec3(1, 0, 1)));
    // The line meets the plane at (3, 0, 3), outside the long edge.
    EXPECT_FALSE(compute_triangle_intersection(a, b, c, vec3(3, 5, 3), vec3(3, 3, 3), &out));
    EXPECT_FALSE(compute_triangle_intersection(a, b, c, vec3(1, 5, 1), vec3(2, 5, 1), &out));  // parallel

    // The interval form needs the segment and ignores hits within one unit of its end q.
    EXPECT_TRUE(triangle_interval_intersection(a, b, c, vec3(1, 5, 1), vec3(1, -5, 1), &out));
    EXPECT_TRUE(near_vec(out, vec3(1, 0, 1)));
    EXPECT_FALSE(triangle_interval_intersection(a, b, c, vec3(1, 5, 1), vec3(1, 3, 1), &out));
    // The segment does cross the plane, but only 0.5 before its end; with the end at y = −5 the
    // hit was 5 away and counted.
    EXPECT_FALSE(triangle_interval_intersection(a, b, c, vec3(1, 5, 1), vec3(1, -0.5f, 1), &out));
}

// Two triangles, a and b, with the expected answer; the name is printed when a case fails.
struct tri_case {
    const char* name;
    vec3 a0, a1, a2, b0, b1, b2;
    bool want;
};

TEST(triangles, triangle_triangle_intersection)
{
    // In the piercing case the edge from (0, 0, −1) to (0.2, 0.2, 1) crosses z = 0 at (0.1, 0.1),
    // inside the first triangle. In the case beside it the crossing runs from x = 3 to 4, while
    // the triangle ends at x = 1.
    const tri_case cases[] = {
        {"shared edge, different planes", vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 0), vec3(1, 0, 0),
         vec3(0, 0, 1), true},
        {"coplanar, overlapping", vec3(0, 0, 0), vec3(2, 0, 0), vec3(0, 2, 0), vec3(1, 1, 0), vec3(-1, 0.5f, 0),
         vec3(1, -1, 0), true},
        {"coplanar, one inside the other", vec3(0, 0, 0), vec3(4, 0, 0), vec3(0, 4, 0), vec3(0.5f, 0.5f, 0),
         vec3(1, 0.5f, 0), vec3(0.5f, 1, 0), true},
        {"coplanar, apart", vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(2, 2, 0), vec3(3, 2, 0), vec3(2, 3, 0),
         false},
        {"parallel, 1 apart", vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 1), vec3(0, 1, 1),
         false},
        {"piercing", vec3(-1, -1, 0), vec3(2, -1, 0), vec3(-1, 2, 0), vec3(0, 0, -1), vec3(0.2f, 0.2f, 1),
         vec3(0.4f, 0, -1), true},
        {"crossing the plane beside the triangle", vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(3, 0, -1),
         vec3(3, 0, 1), vec3(4, 0, 0), false},
        {"touching at a corner", vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0), vec3(2, 0, 1),
         vec3(2, 1, -1), true},
    };
    for (const tri_case& c : cases) {
        EXPECT_EQ(triangle_triangle_intersection(c.a0, c.a1, c.a2, c.b0, c.b1, c.b2), c.want) << c.name;
        // The answer must not depend on which triangle comes first.
        EXPECT_EQ(triangle_triangle_intersection(c.b0, c.b1, c.b2, c.a0, c.a1, c.a2), c.want) << c.name << " (swapped)";
    }
}

TEST(triangles, compute_tangent_gives_direction_and_handedness)
{
    const vec3 n(0, 0, 1), p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    vec4 t;
    compute_tangent(&t, n, p0, p1, p2, vec2(0, 0), vec2(1, 0), vec2(0, 1));
    // xyz points where u grows. w is the sign that turns n × t into the direction where v grows,
    // here +y.
    EXPECT_EQ(t, vec4(1, 0, 0, 1));
    compute_tangent(&t, n, p0, p1, p2, vec2(0, 0), vec2(-1, 0), vec2(0, 1));  // u mirrored
    // n × t is now −y while v still grows along +y, hence −1.
    EXPECT_EQ(t, vec4(-1, 0, 0, -1));
    // Equal texture coordinates span no area and give no direction, so a fixed tangent is
    // expected.
    compute_tangent(&t, n, p0, p1, p2, vec2(0.3f, 0.3f), vec2(0.3f, 0.3f), vec2(0.3f, 0.3f));
    EXPECT_EQ(t, vec4(1, 0, 0, 1));
}

}  // namespace
