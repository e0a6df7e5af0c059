// planes, spheres and axis-aligned boxes: strict and inclusive tests, growth, transforms
#include <cfloat>

#include "mvcore/math/shapes.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_vec;

namespace {

// Checks planes, axis-aligned boxes and spheres against small hand-worked cases, most of them
// placed exactly on a boundary. Containment leaves the boundary out, and so do the tests with
// spheres, while two boxes that share a face do intersect. Growth is checked in sequence, where
// each step starts from the shape the previous one left, so reordering the calls changes the
// expected numbers. Only the box rotation test uses the fixture; the others are plain tests.
class shapes : public morva_test::generic_kernels {};

TEST(shapes_plane, constructors_and_projection)
{
    plane_t p(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0));
    // The normal is the cross product of the edges from the first point, x × y = z, so swapping
    // two points would flip it.
    EXPECT_EQ(p.normal, vec3(0, 0, 1));
    EXPECT_EQ(p.d, 0.0f);
    plane_t collinear(vec3(0, 0, 0), vec3(1, 1, 1), vec3(2, 2, 2));
    EXPECT_EQ(collinear.normal, vec3(0, 0, 0));
    EXPECT_EQ(collinear.d, 0.0f);
    plane_t q(vec3(0, 2, 0), vec3(5, 3, 5));  // the normal is kept as given
    EXPECT_EQ(q.normal, vec3(0, 2, 0));
    // d is minus the dot product of normal and point: −(2 · 3) = −6.
    EXPECT_EQ(q.d, -6.0f);
    // The normal has length 2, so the result is twice the true distance of 3.
    EXPECT_EQ(q.get_signed_distance(vec3(0, 0, 0)), -6.0f);
    EXPECT_EQ(q.get_distance(vec3(0, 0, 0)), 6.0f);
    // Bits 0, 1 and 2 stand for positive x, y and z. A zero component sets no bit, so (0, 1, 1)
    // gives 2 + 4 = 6.
    EXPECT_EQ(plane_t(vec3(1, -1, 0), 0.0f).get_normal_octant(), 1u);
    EXPECT_EQ(plane_t(vec3(0, 1, 1), 0.0f).get_normal_octant(), 6u);
    EXPECT_EQ(plane_t(vec3(0, 0, 1), -2.0f).project(vec3(3, 4, 9)), vec3(3, 4, 2));
}

TEST(shapes_plane, intersection_needs_strictly_opposite_sides)
{
    const plane_t p(vec3(0, 0, 1), -2.0f);
    vec3 out(7, 7, 7);
    EXPECT_FALSE(p.intersection(vec3(0, 0, 2), vec3(1, 0, 2), &out));  // both on the plane
    EXPECT_FALSE(p.intersection(vec3(0, 0, 2), vec3(0, 0, 5), &out));  // one end on it
    EXPECT_FALSE(p.intersection(vec3(0, 0, 3), vec3(0, 0, 5), &out));
    // The refused calls have left the output alone.
    EXPECT_EQ(out, vec3(7, 7, 7));
    EXPECT_TRUE(p.intersection(vec3(0, 0, 0), vec3(4, 0, 4), &out));
    // The ends lie at −2 and +2 from the plane, so the crossing is halfway along the segment.
    EXPECT_TRUE(near_vec(out, vec3(2, 0, 2)));
}

TEST(shapes_box, contains_is_strict_intersects_inclusive)
{
    const aabox_t box(vec3(0, 0, 0), vec3(1, 1, 1));
    const struct { vec3 p; bool inside; } points[] = {
        {vec3(0.5f, 0.5f, 0.5f), true}, {vec3(1, 0.5f, 0.5f), false}, {vec3(0, 0, 0), false}, {vec3(2, 0.5f, 0.5f), false}};
    for (auto c : points)
        EXPECT_EQ(box.contains(c.p), c.inside) << c.p.x;
    EXPECT_FALSE(box.contains(box));
    EXPECT_TRUE(aabox_t(vec3(-1, -1, -1), vec3(2, 2, 2)).contains(box));
    EXPECT_TRUE(box.intersects(aabox_t(vec3(1, 0, 0), vec3(2, 1, 1))));  // shared face
    EXPECT_FALSE(box.intersects(aabox_t(vec3(1.01f, 0, 0), vec3(2, 1, 1))));
    // The centre is 0.5 outside the face, so 0.6 reaches in. For the corner case below, the box
    // widened by 0.6 ends at 1.6 and takes in 1.5, though the corner itself is about 0.87 away.
    EXPECT_TRUE(box.intersects(sphere_t(vec3(1.5f, 0.5f, 0.5f), 0.6f)));
    EXPECT_FALSE(box.intersects(sphere_t(vec3(1.5f, 0.5f, 0.5f), 0.5f)));  // strict
    // Corners are not rounded: a sphere near a corner still counts.
    EXPECT_TRUE(box.intersects(sphere_t(vec3(1.5f, 1.5f, 1.5f), 0.6f)));
}

TEST(shapes_box, corners_growth_and_scaling)
{
    aabox_t box(vec3(0, 0, 0), vec3(1, 2, 3));
    EXPECT_EQ(box.get_corner(0), vec3(0, 0, 0));
    EXPECT_EQ(box.get_corner(1), vec3(1, 0, 0));
    // The index is a bit mask: bit 0 picks the maximum for x, bit 1 for y and bit 2 for z, so 6
    // takes the maximum of y and z.
    EXPECT_EQ(box.get_corner(6), vec3(0, 2, 3));
    EXPECT_EQ(box.get_center(), vec3(0.5f, 1, 1.5f));

    box.scale_local(2.0f);  // extent three times, about the centre
    // Each side moves out by the factor times half the extent; for x that is 2 · 0.5 = 1.
    EXPECT_EQ(box.min, vec3(-1, -2, -3));
    EXPECT_EQ(box.max, vec3(2, 4, 6));
    box.scale(vec3(1, -1, 1));  // corners are not reordered
    // y is now 2 in min and −4 in max, so the box is inverted on that axis.
    EXPECT_EQ(box.min, vec3(-1, 2, -3));

    aabox_t grown;
    // Starting inverted lets the first point set both corners; a box starting at zero would keep
    // the origin inside.
    grown.set_reverse_extents();
    EXPECT_EQ(grown.min, vec3(FLT_MAX, FLT_MAX, FLT_MAX));
    grown.enlarge(vec3(1, 2, 3));
    EXPECT_EQ(grown.min, vec3(1, 2, 3));
    EXPECT_EQ(grown.max, vec3(1, 2, 3));
    grown.enlarge(aabox_t(vec3(-1, 5, 0), vec3(0, 6, 1)));
    EXPECT_EQ(grown.min, vec3(-1, 2, 0));
    EXPECT_EQ(grown.max, vec3(1, 6, 3));

    const vec3 pts[3] = {vec3(1, 1, 1), vec3(-1, 0, 2), vec3(0, 3, 0)};
    grown.encapsulate(3, pts);
    // encapsulate starts afresh: the earlier maximum of 6 in y is gone.
    EXPECT_EQ(grown.min, vec3(-1, 0, 0));
    EXPECT_EQ(grown.max, vec3(1, 3, 2));
}

TEST_F(shapes, box_rotations_about_origin_and_centre)
{
    quat_t q;
    q.set_axis_angle(vec3(0, 1, 0), 3.14159265f / 2);  // x → −z, z → x
    aabox_t box(vec3(1, 0, 0), vec3(3, 1, 1));
    aabox_t r = box;
    r.rotate(q);
    // The x range 1 to 3 becomes z from −3 to −1, and the z range 0 to 1 becomes x.
    EXPECT_TRUE(near_vec(r.min, vec3(0, 0, -3)));
    EXPECT_TRUE(near_vec(r.max, vec3(1, 1, -1)));
    r = box;
    r.rotate_local(q);
    EXPECT_TRUE(near_vec(r.get_center(), box.get_center()));
    // About its own centre the box only swaps its x and z extents.
    EXPECT_TRUE(near_vec(r.max - r.min, vec3(1, 1, 2)));
}

TEST(shapes_sphere, tests_and_segments)
{
    const sphere_t s(vec3(0, 0, 0), 1.0f);
    EXPECT_TRUE(s.contains(vec3(0.5f, 0, 0)));
    EXPECT_FALSE(s.contains(vec3(1, 0, 0)));
    EXPECT_FALSE(s.intersects(sphere_t(vec3(3, 0, 0), 2.0f)));  // touching is not intersecting
    EXPECT_TRUE(s.intersects(sphere_t(vec3(3, 0, 0), 2.1f)));
    // Both the direction and the length of the segment count, not just the line through it.
    const struct { vec3 a, b; bool hit; } segs[] = {
        {vec3(0.5f, 0, 0), vec3(9, 9, 9), true},    // a inside
        {vec3(-5, 0.5f, 0), vec3(5, 0.5f, 0), true},  // through it
        {vec3(5, 0, 0), vec3(9, 0, 0), false},       // running away
        {vec3(-5, 0, 0), vec3(-2, 0, 0), false},     // stops before it
        {vec3(-5, 2, 0), vec3(5, 2, 0), false},      // passes beside it
        {vec3(-5, 0, 0), vec3(-0.5f, 0, 0), true},   // ends inside
    };
    for (auto c : segs)
        EXPECT_EQ(s.intersects(c.a, c.b), c.hit) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
}

TEST(shapes_sphere, enlarge_encloses_both)
{
    sphere_t s(vec3(0, 0, 0), 2.0f);
    s.enlarge(sphere_t(vec3(0.5f, 0, 0), 1.0f));  // inside: unchanged
    EXPECT_EQ(s.center, vec3(0, 0, 0));
    EXPECT_EQ(s.radius, 2.0f);
    // The distance between the centres is 0 here, so there is no direction to grow in; the
    // concentric case below shares this.
    s.enlarge(s);
    EXPECT_EQ(s.radius, 2.0f);
    s.enlarge(sphere_t(vec3(0, 0, 0), 3.0f));  // concentric and larger: taken over
    EXPECT_EQ(s.radius, 3.0f);
    s.enlarge(sphere_t(vec3(5, 0, 0), 1.0f));  // spans −3 … 6
    EXPECT_TRUE(near_vec(s.center, vec3(1.5f, 0, 0)));
    // The new radius is half the span, (3 + 5 + 1) / 2, and the centre is the middle of −3 and 6.
    EXPECT_FLOAT_EQ(s.radius, 4.5f);
}

}  // namespace
