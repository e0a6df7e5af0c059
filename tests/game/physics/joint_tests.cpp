// physics joints: the kinds and their set-up, limits by kind, hinge2 axes, motors, and the calls refused before the library stops on them
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <functional>

#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// Connects two dynamic bodies, at (0, 1, 0) and (2, 1, 0), with joints of various kinds and reads
// the outcome back from ODE. A joint starts empty, with kind 0 and no ODE joint, and a successful
// make call gives it its kind once. Later calls for limits, suspension and motors depend on that
// kind. Refusals show up as captured messages, and a refused make call leaves the joint as it was.
// Joints are deleted before the bodies they connect, and both before the scene.
class physics_joint_test_t : public physics_test_t {
protected:
    void SetUp() override
    {
        physics_test_t::SetUp();
        for (int i = 0; i < 2; ++i) {
            bodies[i] = scene->create_dynamic_actor();
            bodies[i]->set_position(vec3(float(i) * 2.0f, 1.0f, 0.0f));
        }
        joint = scene->create_joint();
    }
    void TearDown() override
    {
        // The joint goes before its bodies, and the base TearDown deletes the scene last. A joint
        // that was never given a kind is deleted the same way.
        delete joint;
        delete bodies[0];
        delete bodies[1];
        physics_test_t::TearDown();
    }
    physics_actor_dynamic_t* bodies[2] = {};
    physics_joint_t* joint = nullptr;
};

// Reads the axle from ODE itself, so the tests see what the library works with and not what the
// wrapper was given.
vec3 hinge2_axis2(physics_joint_t* joint)
{
    dVector3 axis;
    dJointGetHinge2Axis2(joint->get_joint(), axis);
    return vec3(float(axis[0]), float(axis[1]), float(axis[2]));
}

TEST_F(physics_joint_test_t, limits_on_a_second_axis_reach_a_hinge2_and_not_a_hinge)
{
    ASSERT_TRUE(joint->make_hinge(bodies[0], bodies[1], vec3(1.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    // The arguments are the axis number, the upper and then the lower limit. A hinge has no axis
    // 1, so both stops stay infinite.
    joint->set_limits(1, 0.5f, -0.5f);
    EXPECT_EQ(dJointGetHingeParam(joint->get_joint(), dParamHiStop), dInfinity);
    EXPECT_EQ(dJointGetHingeParam(joint->get_joint(), dParamLoStop), -dInfinity);
    joint->set_limits(0, 0.25f, -0.25f);
    // 0.25 is exact in float and double alike, so the comparison holds for either width of dReal.
    EXPECT_EQ(dJointGetHingeParam(joint->get_joint(), dParamHiStop), 0.25);
    EXPECT_EQ(dJointGetHingeParam(joint->get_joint(), dParamLoStop), -0.25);

    physics_joint_t* hinge2 = scene->create_joint();
    ASSERT_TRUE(hinge2->make_hinge2(bodies[0], bodies[1], vec3(2.0f, 1.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f),
                                    vec3(1.0f, 0.0f, 0.0f)));
    hinge2->set_limits(1, 0.5f, -0.5f);
    // Axis 1 maps to ODE's second parameter group, the names ending in 2.
    EXPECT_EQ(dJointGetHinge2Param(hinge2->get_joint(), dParamHiStop2), 0.5);
    EXPECT_EQ(dJointGetHinge2Param(hinge2->get_joint(), dParamLoStop2), -0.5);
    // The first axis keeps its infinite stop, so the limits went to the second axis alone.
    EXPECT_EQ(dJointGetHinge2Param(hinge2->get_joint(), dParamHiStop), dInfinity);
    delete hinge2;
}

// The two axes of a hinge2 must not be parallel. Passing the same vector for both makes the
// wrapper pick an axle at right angles to the suspension axis.
TEST_F(physics_joint_test_t, a_hinge2_with_parallel_axes_gets_an_axle_across_the_suspension_axis)
{
    struct case_t {
        vec3 axis;
        vec3 axle;
    };
    // An axis along y gets an axle along x. The same axis at length 2 gives the same unit axle, so
    // length plays no part. An axis along x cannot use x again and gets z.
    for (const case_t& c : {case_t{vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)},
                            case_t{vec3(0.0f, 2.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)},
                            case_t{vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)}}) {
        physics_joint_t* wheel = scene->create_joint();
        ASSERT_TRUE(wheel->make_hinge2(bodies[0], bodies[1], vec3(2.0f, 1.0f, 0.0f), c.axis, c.axis));
        EXPECT_EQ(wheel->get_kind(), uint32_t(physics_joint_t::KIND_HINGE2));
        const vec3 axle = hinge2_axis2(wheel);
        EXPECT_NEAR(axle.x, c.axle.x, 1e-6f);
        EXPECT_NEAR(axle.y, c.axle.y, 1e-6f);
        EXPECT_NEAR(axle.z, c.axle.z, 1e-6f);
        wheel->set_suspension_erp(0.75f);
        wheel->set_suspension_cfm(0.002f);
        // The expected value is widened from the float, because 0.002 has no exact binary form and
        // a double literal would differ from it.
        EXPECT_EQ(dJointGetHinge2Param(wheel->get_joint(), dParamSuspensionCFM), dReal(0.002f));
        delete wheel;
    }
    // Replacing the axle is not a refusal, so no message may appear.
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(physics_joint_test_t, joint_calls_the_library_would_stop_on_are_refused_and_leave_the_joint_empty)
{
    physics_actor_t* sign = scene->create_static_actor();
    // The vector up serves as anchor and as valid axis throughout, so in the axis rows the zero
    // vector is the only bad argument.
    const vec3 up(0.0f, 1.0f, 0.0f), none(0.0f, 0.0f, 0.0f);
    physics_actor_t* const a = bodies[0];
    physics_actor_t* const b = bodies[1];
    // Each row holds a label for failure output, the make call to try and a part of the message it
    // must send.
    struct case_t {
        const char* what;
        std::function<bool(physics_joint_t*)> make;
        const char* message;
    };
    // A null actor stands for the world. A static actor has no body either, so hinge2, angular
    // motor and level hold refuse both in the same way.
    const case_t cases[] = {
        {"hinge2 on the world", [&](physics_joint_t* j) { return j->make_hinge2(a, nullptr, up, up, up); },
         "hinge2 joint without two bodies"},
        {"hinge2 on a static actor", [&](physics_joint_t* j) { return j->make_hinge2(sign, b, up, up, up); },
         "hinge2 joint without two bodies"},
        {"ball on itself", [&](physics_joint_t* j) { return j->make_ball(a, a, up); }, "of an actor with itself"},
        {"zero hinge axis", [&](physics_joint_t* j) { return j->make_hinge(a, b, up, none); },
         "Refusing a hinge joint with axis (0, 0, 0)"},
        {"zero slider axis", [&](physics_joint_t* j) { return j->make_slider(a, b, up, none); },
         "Refusing a slider joint with axis"},
        {"zero universal axis", [&](physics_joint_t* j) { return j->make_universal(a, b, up, up, none); },
         "Refusing a universal joint with axis"},
        {"zero motor axis", [&](physics_joint_t* j) { return j->make_linear_motor(a, b, up, none, up); },
         "Refusing a linear motor joint with axis"},
        {"angular motor without a body",
         [&](physics_joint_t* j) { return j->make_angular_motor(nullptr, sign, up); },
         "angular motor joint without a body"},
        {"level hold of the world", [&](physics_joint_t* j) { return j->make_level_hold(nullptr); },
         "level hold joint without a body"},
        {"level hold of a static actor", [&](physics_joint_t* j) { return j->make_level_hold(sign); },
         "level hold joint without a body"},
    };
    for (const case_t& c : cases) {
        // Without this a message from an earlier row could satisfy the check for this one.
        messages.entries.clear();
        // Every row gets a fresh joint, so that no outcome depends on the row before.
        physics_joint_t* j = scene->create_joint();
        EXPECT_FALSE(c.make(j)) << c.what;
        EXPECT_TRUE(messages.has(c.message)) << c.what << ": " << messages.all();
        EXPECT_EQ(j->get_kind(), 0u) << c.what;
        // The refusal comes before any ODE joint is made, or the joint would be left half set up.
        EXPECT_EQ(j->get_joint(), nullptr) << c.what;
        delete j;
    }
    delete sign;
}

TEST_F(physics_joint_test_t, tuning_a_joint_of_another_kind_is_refused)
{
    ASSERT_TRUE(joint->make_ball(bodies[0], bodies[1], vec3(1.0f, 1.0f, 0.0f)));
    joint->set_suspension_erp(0.5f);
    joint->set_suspension_cfm(0.5f);
    joint->set_motor_velocity(vec3(1.0f, 0.0f, 0.0f));
    joint->set_limits(0, 1.0f, -1.0f);
    // One message for the erp call and one for the cfm call.
    EXPECT_EQ(messages.count_of("[phys] Refusing suspension"), 2u);
    EXPECT_EQ(messages.count_of("[phys] Refusing a motor velocity on a joint of kind 1"), 1u);
    // A joint takes its kind once. The second make call fails and the ball joint remains, as the
    // kind check below confirms.
    EXPECT_FALSE(joint->make_hinge(bodies[0], bodies[1], vec3(1.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(messages.has("that already has kind 1"));
    EXPECT_EQ(joint->get_kind(), uint32_t(physics_joint_t::KIND_BALL));

    physics_joint_t* empty = scene->create_joint();
    empty->set_suspension_erp(0.5f);
    empty->set_motor_velocity(vec3(1.0f, 0.0f, 0.0f));
    empty->set_limits(0, 1.0f, -1.0f);
    // Three calls are made on the empty joint, but just two messages name kind 0.
    EXPECT_EQ(messages.count_of("on a joint of kind 0"), 2u);
    delete empty;
}

// Null for both actors is allowed for these five kinds. The kinds that demand a body are left out,
// since they refuse such a call.
TEST_F(physics_test_t, joints_between_nothing_are_attached_to_nothing)
{
    const vec3 anchor(0.0f, 1.0f, 0.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    const std::function<bool(physics_joint_t*)> kinds[] = {
        [&](physics_joint_t* j) { return j->make_ball(nullptr, nullptr, anchor); },
        [&](physics_joint_t* j) { return j->make_hinge(nullptr, nullptr, anchor, z); },
        [&](physics_joint_t* j) { return j->make_slider(nullptr, nullptr, anchor, x); },
        [&](physics_joint_t* j) { return j->make_universal(nullptr, nullptr, anchor, x, y); },
        [&](physics_joint_t* j) { return j->make_linear_motor(nullptr, nullptr, x, y, z); },
    };
    for (const auto& make : kinds) {
        physics_joint_t* j = scene->create_joint();
        EXPECT_TRUE(make(j));
        // Both ends must be empty in ODE too, so no stray body gets tied to the world.
        EXPECT_EQ(dJointGetBody(j->get_joint(), 0), nullptr);
        EXPECT_EQ(dJointGetBody(j->get_joint(), 1), nullptr);
        delete j;
    }
    // The joints are gone by now. The step shows that making and deleting them left the scene able
    // to run without a message.
    scene->step(0.1f);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(physics_joint_test_t, motors_hold_their_axes_with_the_given_force_limits)
{
    // The null second actor ties the body to the world, along three axes at right angles.
    ASSERT_TRUE(joint->make_linear_motor(bodies[0], nullptr, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)));
    EXPECT_EQ(dJointGetLMotorNumAxes(joint->get_joint()), 3);
    // This is close to the largest float, so in practice the motor's force has no limit.
    EXPECT_EQ(dJointGetLMotorParam(joint->get_joint(), dParamFMax3), dReal(3.37e38f));
    joint->set_motor_velocity(vec3(5.0f, 0.0f, -1.0f));
    // Each component of the velocity goes to the motor axis of the same position: x 5 to the
    // first, z -1 to the third.
    EXPECT_EQ(dJointGetLMotorParam(joint->get_joint(), dParamVel), 5.0);
    EXPECT_EQ(dJointGetLMotorParam(joint->get_joint(), dParamVel3), -1.0);

    physics_joint_t* angular = scene->create_joint();
    ASSERT_TRUE(angular->make_angular_motor(bodies[0], bodies[1], vec3(0.0f, 0.0f, 2.0f)));
    // In user mode ODE takes the axes as they are set and does not derive them from Euler angles.
    EXPECT_EQ(dJointGetAMotorMode(angular->get_joint()), int(dAMotorUser));
    EXPECT_EQ(dJointGetAMotorNumAxes(angular->get_joint()), 3);
    dVector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        dJointGetAMotorAxis(angular->get_joint(), i, axes[i]);
        // A value of 1 means that the axis is fixed to the first body and turns with it.
        EXPECT_EQ(dJointGetAMotorAxisRel(angular->get_joint(), i), 1);
    }
    // The given axis had length 2 and comes back with length 1.
    EXPECT_NEAR(axes[0][2], 1.0, 1e-6);
    // Only one axis was given, so the other two are derived from it, each at right angles to the
    // next.
    EXPECT_NEAR(dCalcVectorDot3(axes[0], axes[1]), 0.0, 1e-6);
    EXPECT_NEAR(dCalcVectorDot3(axes[1], axes[2]), 0.0, 1e-6);
    EXPECT_EQ(dJointGetAMotorParam(angular->get_joint(), dParamFMax2), 1.0);
    EXPECT_EQ(dJointGetAMotorParam(angular->get_joint(), dParamVel3), 0.0);
    // ODE skips disabled bodies, so the body is woken to let the step really solve both motors.
    bodies[0]->set_sleeping(false);
    scene->step(0.5f);
    delete angular;
}

TEST_F(physics_joint_test_t, anchors_come_back_for_the_kinds_that_have_one)
{
    ASSERT_TRUE(joint->make_universal(bodies[0], bodies[1], vec3(1.0f, 1.0f, 0.0f), vec3(1, 0, 0), vec3(0, 0, 1)));
    EXPECT_EQ(joint->get_anchor(), vec3(1.0f, 1.0f, 0.0f));
    physics_joint_t* slider = scene->create_joint();
    ASSERT_TRUE(slider->make_slider(bodies[0], bodies[1], vec3(1.0f, 1.0f, 0.0f), vec3(1, 0, 0)));
    // A slider has no anchor to report, so the answer is the zero vector even though one was
    // passed in.
    EXPECT_EQ(slider->get_anchor(), vec3(0.0f, 0.0f, 0.0f));
    delete slider;

    physics_scene_t* scaled = server->create_scene(2.0f);
    physics_actor_dynamic_t* wheel_a = scaled->create_dynamic_actor();
    physics_actor_dynamic_t* wheel_b = scaled->create_dynamic_actor();
    physics_joint_t* hinge2 = scaled->create_joint();
    ASSERT_TRUE(hinge2->make_hinge2_world(wheel_a, wheel_b, vec3(4.0f, 2.0f, 0.0f), vec3(0, 1, 0), vec3(1, 0, 0)));
    // The world anchor (4, 2, 0) is divided by the scene's scale of 2, so get_anchor() answers in
    // scene units.
    EXPECT_EQ(hinge2->get_anchor(), vec3(2.0f, 1.0f, 0.0f));
    // The same order as in TearDown: the joint, its bodies, then the scene.
    delete hinge2;
    delete wheel_b;
    delete wheel_a;
    delete scaled;
}

}  // namespace
