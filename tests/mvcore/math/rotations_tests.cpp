// rotations: quaternion products and interpolation, Euler angles, directions, attitudes
#include "mvcore/math/rotations.h"
#include "tests/mvcore/math/math_test_util.h"

#include <cmath>

using namespace morva;
using namespace morva_test;

namespace {

// Checks the three forms of a rotation and the conversions between them: quat_t, ypr_t with angles
// in degrees and attitude_t with angles in radians. Forward is −z, positive yaw turns it towards
// −x and positive pitch towards +y. Most cases build a quaternion from angles, convert or combine
// it and compare the vectors it turns, because different angles or opposite signs can stand for
// one rotation. The remaining cases pin down edge behaviour: zero length, nearly equal inputs,
// vertical directions and angles out of range.
constexpr float PI = 3.14159265f;

quat_t from_ypr(float y, float p, float r)
{
    quat_t q;
    q.set(ypr_t(y, p, r));
    return q;
}

// Compares the plain numbers without wrapping, so 270 and −90 count as different although they
// mean the same direction.
void expect_ypr(const ypr_t& got, float y, float p, float r)
{
    EXPECT_NEAR(got.yaw, y, 1e-3f);
    EXPECT_NEAR(got.pitch, p, 1e-3f);
    EXPECT_NEAR(got.roll, r, 1e-3f);
}

}  // namespace

class rotations : public generic_kernels {};

TEST_F(rotations, identity_and_is_identity_looks_at_w_only)
{
    // quat_t::zero is the rotation by zero degrees, with w = 1, and not four zeros.
    EXPECT_EQ(quat_t::zero, quat_t(1, 0, 0, 0));
    EXPECT_TRUE(quat_t(1, 5, 0, 0).is_identity());
    // −1 stands for the same rotation as 1, yet the check on w alone says no.
    EXPECT_FALSE(quat_t(-1, 0, 0, 0).is_identity());
}

TEST_F(rotations, yaw_and_pitch_turn_the_forward_axis)
{
    const vec3 forward(0, 0, -1);
    EXPECT_TRUE(near_vec(from_ypr(90, 0, 0).rotate(forward), vec3(-1, 0, 0)));
    EXPECT_TRUE(near_vec(from_ypr(0, 90, 0).rotate(forward), vec3(0, 1, 0)));
    EXPECT_TRUE(near_vec(from_ypr(90, 0, 0).get_cartes(), vec3(-1, 0, 0)));
    // The matrix agrees with rotate.
    const quat_t q = from_ypr(35, -20, 75);
    mat4 m;
    q.get_matrix(&m);
    vec3 v(0.3f, -2, 1.5f), mv;
    fptr_mult_normal_matrix_fast(&mv, &v, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(mv, q.rotate(v)));
    // The 75° roll turns about the forward axis itself, so it has no influence on the direction.
    EXPECT_TRUE(near_vec(ypr_t(35, -20, 75).get_direction(), q.get_cartes()));
}

TEST_F(rotations, product_applies_the_right_factor_first)
{
    const quat_t q = from_ypr(30, 10, 0), r = from_ypr(-50, 0, 60);
    const vec3 v(1, 2, 3);
    EXPECT_TRUE(near_vec((q * r).rotate(v), q.rotate(r.rotate(v))));
    quat_t qr = q;
    qr *= r;
    // The compound form multiplies on the right, so r is the rotation that acts first in qr too.
    EXPECT_EQ(qr, q * r);
    // The delta applied after q gives r.
    EXPECT_TRUE(near_vec((q.get_delta(r) * q).rotate(v), r.rotate(v)));
    quat_t inv = q;
    inv.invert();
    EXPECT_TRUE(near_vec((q * inv).rotate(v), v));
}

TEST_F(rotations, matrix_round_trip_in_every_branch)
{
    // The first case has its largest component in w, the next three in y, x and z. A roll of 178°,
    // for example, gives w = cos 89° ≈ 0.017 and z ≈ 1. The last two have two components almost
    // tied for the largest.
    const ypr_t cases[] = {ypr_t(10, 20, 30), ypr_t(170, 5, 0), ypr_t(0, 175, 0), ypr_t(0, 0, 178),
                           ypr_t(179, 0, 90), ypr_t(90, 179, 0)};
    for (const auto& c : cases) {
        quat_t q;
        q.set(c);
        mat4 m;
        q.get_matrix(&m);
        quat_t back;
        back.set_matrix(m);
        // q and −q give the same matrix, so the sign is lost on the way and has to be matched
        // before comparing components.
        if (back.dot(q) < 0)
            back.negate();
        EXPECT_NEAR(back.w, q.w, 1e-5f);
        EXPECT_NEAR(back.x, q.x, 1e-5f);
        EXPECT_NEAR(back.y, q.y, 1e-5f);
        EXPECT_NEAR(back.z, q.z, 1e-5f);
    }
}

TEST_F(rotations, get_ypr_inverts_yaw_roll_pitch_order)
{
    expect_ypr(from_ypr(30, 20, 0).get_ypr(), 30, 20, 0);
    expect_ypr(from_ypr(30, 0, 10).get_ypr(), 30, 0, 10);
    // With both pitch and roll set the angles differ: get_ypr inverts the order
    // yaw, roll, pitch, not the one set() builds.
    const ypr_t mixed = from_ypr(30, 20, 10).get_ypr();
    // Adds both deviations, so a change in either angle is enough.
    EXPECT_GT(std::fabs(mixed.pitch - 20) + std::fabs(mixed.roll - 10), 0.1f);
    // The angles it returns rebuild the rotation in yaw, roll, pitch order.
    quat_t qy, qz, qx;
    // get_ypr returns degrees while set_axis_angle takes radians.
    qy.set_axis_angle(vec3(0, 1, 0), mixed.yaw * PI / 180);
    qz.set_axis_angle(vec3(0, 0, 1), mixed.roll * PI / 180);
    qx.set_axis_angle(vec3(1, 0, 0), mixed.pitch * PI / 180);
    const vec3 v(0.5f, 1, -2);
    // The right factor acts first: pitch, then roll, then yaw.
    EXPECT_TRUE(near_vec((qy * qz * qx).rotate(v), from_ypr(30, 20, 10).rotate(v), 1e-4f));
}

TEST_F(rotations, slerp_of_a_and_minus_a)
{
    const quat_t a = from_ypr(40, 10, -20);
    quat_t na = a;
    na.negate();
    quat_t r;
    r.slerp_generic(a, na, 0.5f);
    // The dot product is −1, so slerp_generic flips one end and blends a with itself.
    EXPECT_NEAR(r.w, a.w, 1e-6f);
    EXPECT_NEAR(r.x, a.x, 1e-6f);
    r.slerp_pure(a, na, 0.5f);
    // slerp_pure keeps the signs, and equal weights on a and −a cancel to four zeros, which is no
    // rotation.
    EXPECT_EQ(r, quat_t(0, 0, 0, 0));
    r.lerp_generic(a, na, 0.5f);
    EXPECT_NEAR(r.dot(a), 1.0f, 1e-5f);
}

TEST_F(rotations, slerp_blends_linearly_when_close_and_spherically_otherwise)
{
    // dot = 0.99995: both slerps return the unnormalised linear blend.
    const float c = 0.99995f, s = std::sqrt(1 - c * c);
    const quat_t a(1, 0, 0, 0), b(c, s, 0, 0);
    quat_t g, p;
    g.slerp_generic(a, b, 0.5f);
    p.slerp_pure(a, b, 0.5f);
    // Its squared length is (1 + c) / 2 = 0.999975, so a normalising step would show up in the
    // exact comparisons below.
    const quat_t linear(0.5f * (1 + c), 0.5f * s, 0, 0);
    EXPECT_EQ(g, linear);
    EXPECT_EQ(p, linear);

    // 90° apart: halfway is the 45° rotation, of unit length; the result may be written
    // over an argument.
    quat_t q0 = quat_t::zero, q90;
    q90.set_axis_angle(vec3(0, 1, 0), PI / 2);
    q0.slerp_generic(q0, q90, 0.5f);
    EXPECT_NEAR(q0.get_rotation_angle(), PI / 4, 1e-5f);
    // A linear blend would give (1 + cos 45°) / 2 ≈ 0.854 here.
    EXPECT_NEAR(q0.dot(q0), 1.0f, 1e-5f);

    quat_t l;
    l.lerp_pure(a, b, 0.25f);
    EXPECT_FLOAT_EQ(l.w, 0.75f + 0.25f * c);
}

TEST_F(rotations, normalize_and_axis_angle)
{
    quat_t q(2, 0, 0, 0);
    q.normalize();
    EXPECT_EQ(q, quat_t(1, 0, 0, 0));
    quat_t z(0, 0, 0, 0);
    // A zero quaternion has no length to divide by and stays as it is.
    z.normalize();
    EXPECT_EQ(z, quat_t(0, 0, 0, 0));

    quat_t aa;
    aa.set_axis_angle(vec3(0, 0, 5), PI / 3);  // the axis is scaled to unit length
    EXPECT_NEAR(aa.get_rotation_angle(), PI / 3, 1e-5f);
    vec3 axis = aa.get_rotation_axis();
    // The axis is compared for its direction only, so it is brought to unit length first.
    EXPECT_TRUE(axis.normalize());
    EXPECT_TRUE(near_vec(axis, vec3(0, 0, 1)));
}

TEST_F(rotations, set_direction_cases)
{
    struct case_t {
        vec3 d;
        float yaw, pitch;
    };
    // Yaw is expected in 0 to 360, so +x gives 270 and not −90. Straight up or down leaves yaw
    // undetermined and it becomes 0, as do both angles for a vector of length 1e-6.
    const case_t cases[] = {
        {vec3(0, 0, 1), 180, 0},   {vec3(1, 0, 0), 270, 0},   {vec3(0, 1, 0), 0, 90},
        {vec3(0, 0, 1e-6f), 0, 0}, {vec3(-1, 0, 0), 90, 0},   {vec3(0, 0, -1), 0, 0},
        {vec3(1, 0, -1), 315, 0},  {vec3(-1, 0, -1), 45, 0},  {vec3(0, -2, 0), 0, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d.x << "," << c.d.y << "," << c.d.z);
        // Starting from nonzero angles shows that each one is overwritten, roll included.
        ypr_t r(1, 2, 3);
        r.set_direction(c.d);
        expect_ypr(r, c.yaw, c.pitch, 0);
        // For a shorter vector the angles are 0, which means forward and not the vector's own
        // direction, so there is nothing to compare.
        if (c.d.length() >= 1e-5f) {
            vec3 unit = c.d;
            unit.normalize();
            EXPECT_TRUE(near_vec(r.get_direction(), unit));
            quat_t q;
            q.set_cartes(c.d);
            EXPECT_TRUE(near_vec(q.get_cartes(), unit));

            attitude_t a(1, 2, 3);
            a.set(c.d);
            EXPECT_NEAR(a.yaw, c.yaw * PI / 180, 1e-5f);
            EXPECT_NEAR(a.pitch, c.pitch * PI / 180, 1e-5f);
            EXPECT_TRUE(near_vec(a.get_direction(), unit));
        }
    }
}

TEST_F(rotations, attitudes)
{
    attitude_t a(0.3f, -0.2f, 0.5f);
    EXPECT_FALSE(a.is_identity());
    quat_t q;
    q.set(ypr_t(0.3f * 180 / PI, -0.2f * 180 / PI, 0.5f * 180 / PI));
    const vec3 v(1, -1, 2);
    EXPECT_TRUE(near_vec(a.rotate(v), q.rotate(v)));
    // Pitch and roll are left out, and the result has unit length from the yaw alone.
    EXPECT_TRUE(near_vec(a.get_horizontal_direction(), vec3(-std::sin(0.3f), 0, -std::cos(0.3f))));

    attitude_t from_q;
    // With roll at 0 the order in which pitch and roll are applied makes no difference.
    from_q.set(from_ypr(30, 20, 0));
    EXPECT_NEAR(from_q.yaw, 30 * PI / 180, 1e-5f);
    EXPECT_NEAR(from_q.pitch, 20 * PI / 180, 1e-5f);
    EXPECT_NEAR(from_q.roll, 0, 1e-5f);

    a.reset();
    EXPECT_TRUE(a.is_identity());
}

TEST_F(rotations, attitude_normalize)
{
    attitude_t a(0, 2, 0);
    a.normalize();
    // A pitch of 2 lies beyond π/2. The same attitude is reached by pitching π − 2 after half a
    // turn of yaw and of roll, and a roll of π wraps to −π because the range is −π inclusive to π
    // exclusive.
    EXPECT_NEAR(a.yaw, PI, 1e-5f);
    EXPECT_NEAR(a.pitch, PI - 2, 1e-5f);
    EXPECT_NEAR(a.roll, -PI, 1e-5f);
    attitude_t b(-1, 0, 0);
    b.normalize();
    EXPECT_NEAR(b.yaw, 2 * PI - 1, 1e-5f);
    attitude_t c(7, -2, 4);
    c.normalize();
    // Below −π/2 the pitch mirrors to −π − (−2). Yaw becomes 7 + π − 2π ≈ 3.86 and roll 4 + π − 2π
    // ≈ 0.86, both inside their ranges.
    EXPECT_NEAR(c.pitch, -PI + 2, 1e-5f);
    EXPECT_GE(c.roll, -PI);
    EXPECT_LT(c.roll, PI);
    EXPECT_GE(c.yaw, 0);
    EXPECT_LT(c.yaw, 2 * PI);
}
