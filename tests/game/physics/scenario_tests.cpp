// physics scenarios: a box settling on ground, a ball joint holding, a four-wheeled body standing, a motor driving a body and a level hold keeping one from drifting
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>

#include "game/physics/physics_listener.h"
#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// The scene's own step length is 1/60 s as well, so a time counted in steps divides by 60 to give
// seconds.
constexpr float STEP = 1.0f / 60.0f;
const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

// Rejects NaN as well as infinity, which is what the components turn into when a simulation blows
// up.
bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Steps the scene one fixed step per call, as a game running at the step rate does.
void run_steps(physics_scene_t* scene, int steps)
{
    // A step time reached exactly runs no step, so each call passes slightly more than one. The
    // excess stays in the scene's accumulator: after 3600 calls it is 0.36 of a step, so no extra
    // step slips in over the longest run here.
    for (int i = 0; i < steps; ++i)
        scene->step(STEP * 1.0001f);
}

TEST_F(physics_test_t, a_box_dropped_on_ground_comes_to_rest_on_it_and_sleeps)
{
    physics_shape_t* ground = make_ground(50.0f);
    ground->set_material(1);
    physics_actor_dynamic_t* box = scene->create_dynamic_actor();
    physics_shape_t* shape = scene->create_shape();
    ASSERT_TRUE(shape->make_box(box, vec3(1.0f, 1.0f, 1.0f), nullptr));
    shape->set_material(1);
    box->set_mass_box(100.0f, vec3(1.0f, 1.0f, 1.0f));
    box->set_position(vec3(0.0f, 2.0f, 0.0f));
    box->set_sleeping(false);

    // -1 means the box has not slept yet. Steps count from 1, so a positive value is the step on
    // which it was first seen asleep, and it also ends the loop.
    int asleep_at = -1;
    for (int step = 1; step <= 180 && asleep_at < 0; ++step) {
        run_steps(scene, 1);
        if (box->is_sleeping())
            asleep_at = step;
    }
    EXPECT_GT(asleep_at, 0) << "still awake after 3 s at " << box->get_position().y;
    // The centre of a box with sides of 1 rests half a side above the ground at 0. The tolerance
    // leaves room for the slight sinking that contacts allow.
    EXPECT_NEAR(box->get_position().y, 0.5f, 0.02f);
    // w is the cosine of half the turn, so 1e-3 below 1 allows about 5 degrees of tilt or spin.
    EXPECT_NEAR(box->get_orientation().w, 1.0f, 1e-3f);
    // The shape goes before the actor it is attached to, and everything goes before the scene,
    // which reports the objects still left in it.
    delete shape;
    delete box;
    delete ground;
}

// Records whether two given shapes ever touch.
struct touch_watch_t : physics_listener_t {
    physics_shape_t* partner = nullptr;
    bool touched = false;
    void notify(physics_shape_t*, physics_shape_t* other, const vec3&, const vec3&) override
    {
        // Contacts with the ground arrive here too, so only the partner counts. Once set, the flag
        // survives later contacts with other shapes.
        touched = touched || other == partner;
    }
};

// Pulls its actor forward with a constant force every step.
struct tow_t : physics_listener_t {
    vec3 force;
    // ODE clears a body's forces after each step, so a constant pull has to be added again every
    // time. The cast requires that this listener is set on dynamic actors only.
    void notify(physics_actor_t* actor) override { static_cast<physics_actor_dynamic_t*>(actor)->add_force(force); }
};

TEST_F(physics_test_t, a_ball_joint_keeps_its_anchors_together_and_its_bodies_apart)
{
    // A truck body towing a trailer body over smooth ground; the two boxes overlap round
    // the hitch.
    physics_shape_t* ground = make_ground(100.0f);
    physics_actor_dynamic_t* truck = scene->create_dynamic_actor();
    physics_actor_dynamic_t* trailer = scene->create_dynamic_actor();
    physics_shape_t* truck_box = scene->create_shape();
    physics_shape_t* trailer_box = scene->create_shape();
    ASSERT_TRUE(truck_box->make_box(truck, vec3(2.0f, 1.0f, 4.0f), nullptr));
    ASSERT_TRUE(trailer_box->make_box(trailer, vec3(2.0f, 1.0f, 6.0f), nullptr));
    truck->set_mass_box(1200.0f, vec3(2.0f, 1.0f, 4.0f));
    trailer->set_mass_box(3000.0f, vec3(2.0f, 1.0f, 6.0f));
    // Both boxes are 1 high, so a centre at 0.5 stands them on the ground. The truck spans z from
    // -2 to 2 and the trailer from 1.5 to 7.5, an overlap of 0.5 with the hitch in its middle at
    // 1.75.
    truck->set_position(vec3(0.0f, 0.5f, 0.0f));
    trailer->set_position(vec3(0.0f, 0.5f, 4.5f));
    touch_watch_t watch;
    watch.partner = trailer_box;
    truck_box->set_listener(&watch);
    tow_t tow;
    // The sideways part loads the joint across the direction of travel as well. Without friction,
    // 12000 on 4200 kg gives about 2.9 m/s2, which in 2 s carries the trailer some 5.7 towards -z,
    // from 4.5 to below 0.
    tow.force = vec3(2000.0f, 0.0f, -12000.0f);
    truck->set_listener(&tow);

    physics_joint_t* hitch = scene->create_joint();
    // The bodies must already be in place, because ODE stores the anchor relative to each body's
    // position at this moment.
    ASSERT_TRUE(hitch->make_ball(truck, trailer, vec3(0.0f, 0.5f, 1.75f)));
    truck->set_sleeping(false);
    trailer->set_sleeping(false);

    double worst = 0.0;
    for (int step = 0; step < 120; ++step) {
        run_steps(scene, 1);
        dVector3 a, b;
        // ODE returns the anchor once as seen from each body. The two points coincide in a perfect
        // joint, so their distance is the joint's error.
        dJointGetBallAnchor(hitch->get_joint(), a);
        dJointGetBallAnchor2(hitch->get_joint(), b);
        worst = std::max(worst, std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                          (a[2] - b[2]) * (a[2] - b[2])));
    }
    EXPECT_LT(worst, 1e-3);
    // The boxes overlap from the start, so contacts between them would push against the hitch.
    // Being joined has to keep the pair out of contact handling.
    EXPECT_FALSE(watch.touched);
    // The truck pulled the trailer along.
    EXPECT_LT(trailer->get_position().z, 0.0f);
    delete hitch;
    delete trailer_box;
    delete truck_box;
    delete trailer;
    delete truck;
    delete ground;
}

TEST_F(physics_test_t, a_body_on_four_sphere_wheels_stands_upright_on_ground_for_a_minute)
{
    physics_shape_t* ground = make_ground(100.0f);
    ground->set_material(1);
    ground->set_group(12);

    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* hull = scene->create_shape();
    // The hull box is 1.2 high around a centre raised by 1, so it spans 0.4 to 1.6 above the
    // actor's origin. With the actor at 0.5 its underside is at 0.9, level with the tops of the
    // wheels.
    const placement_t raised(vec3(0.0f, 1.0f, 0.0f), IDENTITY);
    ASSERT_TRUE(hull->make_box(body, vec3(2.4f, 1.2f, 6.0f), &raised));
    hull->set_material(1);
    body->set_mass_box(1200.0f, vec3(2.4f, 1.2f, 6.0f));
    body->set_placement(placement_t(vec3(0.0f, 0.5f, 0.0f), IDENTITY));
    // A sleeping body is not simulated, so with sleep allowed the minute could pass without
    // testing the suspension.
    body->set_auto_sleep(false);
    body->set_sleeping(false);

    physics_actor_dynamic_t* wheels[4];
    physics_shape_t* tyres[4];
    physics_joint_t* axles[4];
    // The hub height equals the wheel radius, so the wheels start just touching the ground.
    const vec3 hubs[4] = {{-1.3f, 0.45f, -2.0f}, {1.3f, 0.45f, -2.0f}, {-1.3f, 0.45f, 2.0f}, {1.3f, 0.45f, 2.0f}};
    for (int i = 0; i < 4; ++i) {
        wheels[i] = scene->create_dynamic_actor();
        tyres[i] = scene->create_shape();
        ASSERT_TRUE(tyres[i]->make_sphere(wheels[i], 0.45f, nullptr));
        tyres[i]->set_material(1);
        wheels[i]->body_set_mass_sphere(50.0f, 0.45f);
        wheels[i]->set_position(hubs[i]);
        wheels[i]->set_auto_sleep(false);
        wheels[i]->set_sleeping(false);
        axles[i] = scene->create_joint();
        // The anchor is the wheel's own centre, so the wheel has to be placed before the joint is
        // made.
        ASSERT_TRUE(axles[i]->make_hinge2(body, wheels[i], hubs[i], vec3(0, 1, 0), vec3(0, 1, 0)));
        // Softness and error correction together act as a spring and damper: stiffness is erp /
        // (step * cfm) = 0.75 / (1/60 * 0.002) = 22500. A quarter of the 1200 kg body, about 2940
        // N at 9.81, then sinks each corner by roughly 0.13.
        axles[i]->set_suspension_cfm(0.002f);
        axles[i]->set_suspension_erp(0.75f);
        // Equal stops leave axis 0 no travel, so the wheel cannot steer by itself.
        axles[i]->set_limits(0, 0.0f, 0.0f);
    }

    for (int second = 0; second < 60; ++second) {
        run_steps(scene, 60);
        // The y of the turned up vector is the cosine of the tilt, so 0.99 allows about 8 degrees.
        const vec3 up = body->get_orientation().rotate(vec3(0.0f, 1.0f, 0.0f));
        ASSERT_TRUE(finite(body->get_position())) << second;
        ASSERT_GT(up.y, 0.99f) << second;
        // The body starts at 0.5. These bounds catch both a collapse into the ground and a body
        // thrown upwards by the joints.
        ASSERT_GT(body->get_position().y, 0.0f) << second;
        ASSERT_LT(body->get_position().y, 1.0f) << second;
    }
    EXPECT_LT(std::abs(body->get_position().x), 0.1f);
    EXPECT_LT(std::abs(body->get_position().z), 0.1f);
    EXPECT_FALSE(messages.has("[phys]")) << messages.all();
    // Each axle goes before its wheel, and the body goes after all four axles because each of them
    // joins to it.
    for (int i = 0; i < 4; ++i) {
        delete axles[i];
        delete tyres[i];
        delete wheels[i];
    }
    delete hull;
    delete body;
    delete ground;
}

TEST_F(physics_test_t, a_linear_motor_drives_a_body_at_its_velocity)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* ball = scene->create_shape();
    ASSERT_TRUE(ball->make_sphere(body, 0.5f, nullptr));
    body->body_set_mass_sphere(500.0f, 0.5f);
    body->set_position(vec3(0.0f, 5.0f, 0.0f));
    physics_joint_t* motor = scene->create_joint();
    ASSERT_TRUE(motor->make_linear_motor(body, nullptr, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)));
    // The zeros are targets too: the motor holds y and z at rest, so the ball stays at height 5
    // against gravity with nothing under it.
    motor->set_motor_velocity(vec3(5.0f, 0.0f, 0.0f));
    body->set_sleeping(false);
    run_steps(scene, 600);
    // 600 steps are 10 s, and 10 s at 5 is 50. One step covers about 0.083, so the tolerance is a
    // little over two steps of travel.
    EXPECT_NEAR(body->get_position().x, 50.0f, 0.2f);
    EXPECT_NEAR(body->get_position().y, 5.0f, 0.01f);
    EXPECT_NEAR(body->body_get_linear_velocity().x, 5.0f, 1e-3f);
    delete motor;
    delete ball;
    delete body;
}

// Gravity tilted by 30 degrees towards +x: a held ball falls straight down, held across the
// level, while a free one beside it drifts along x as it falls.
TEST_F(physics_test_t, a_level_hold_keeps_a_body_from_moving_across_the_level_and_lets_it_fall)
{
    // The factors are the sine and cosine of 30 degrees, so the strength stays 9.81. Over 2 s the
    // free ball drifts about 0.5 * 4.905 * 4 = 9.8 along x, and a falling ball drops about 17,
    // from 100 to 83.
    scene->set_gravity(vec3(9.81f * 0.5f, -9.81f * 0.8660254f, 0.0f));
    physics_actor_dynamic_t* balls[2] = {};
    physics_shape_t* shapes[2] = {};
    for (int i = 0; i < 2; ++i) {
        balls[i] = scene->create_dynamic_actor();
        shapes[i] = scene->create_shape();
        ASSERT_TRUE(shapes[i]->make_sphere(balls[i], 0.5f, nullptr));
        balls[i]->body_set_mass_sphere(500.0f, 0.5f);
        // 5 apart along z with a radius of 0.5, so the balls never touch and the free one is a
        // fair comparison.
        balls[i]->set_position(vec3(0.0f, 100.0f, float(i) * 5.0f));
        balls[i]->set_sleeping(false);
    }
    physics_joint_t* hold = scene->create_joint();
    ASSERT_TRUE(hold->make_level_hold(balls[0]));
    // A level hold has no kind of its own; it is a linear motor set up to act only across the
    // level.
    EXPECT_EQ(hold->get_kind(), uint32_t(physics_joint_t::KIND_LINEAR_MOTOR));
    run_steps(scene, 120);
    const vec3 held = balls[0]->get_position(), free = balls[1]->get_position();
    EXPECT_NEAR(held.x, 0.0f, 0.01f);
    EXPECT_NEAR(held.z, 0.0f, 0.01f);
    EXPECT_LT(held.y, 90.0f) << "it falls";
    EXPECT_GT(free.x, 5.0f) << "the free one drifts";
    delete hold;
    for (int i = 0; i < 2; ++i) {
        delete shapes[i];
        delete balls[i];
    }
}

}  // namespace
