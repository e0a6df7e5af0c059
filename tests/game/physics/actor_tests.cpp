// physics actors: sleep, placements and their interpolation, the centre offset, masses and what a static actor carries
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>

#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

void expect_vec(const vec3& got, const vec3& want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

vec3 body_position(physics_actor_t* actor)
{
    const dReal* p = dBodyGetPosition(actor->get_body());
    return vec3(float(p[0]), float(p[1]), float(p[2]));
}

class physics_actor_test_t : public physics_test_t {
protected:
    void SetUp() override
    {
        physics_test_t::SetUp();
        body = scene->create_dynamic_actor();
        ASSERT_NE(body, nullptr);
    }
    void TearDown() override
    {
        delete body;
        physics_test_t::TearDown();
    }
    physics_actor_dynamic_t* body = nullptr;
};

TEST_F(physics_actor_test_t, a_new_body_sleeps_until_a_force_wakes_it)
{
    EXPECT_TRUE(body->is_sleeping());
    EXPECT_TRUE(body->get_auto_sleep());
    EXPECT_FLOAT_EQ(body->get_mass(), 1.0f);
    body->add_force(vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(body->is_sleeping());
    expect_vec(body->body_get_force(), vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(physics_actor_test_t, interpolation_runs_from_the_previous_to_the_current_placement_along_the_short_arc)
{
    body->set_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    quat_t turned;
    turned.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 1.0f);
    // The same turn written with the opposite sign: the short arc still goes through 0.5 rad.
    const quat_t negated(-turned.w, -turned.x, -turned.y, -turned.z);
    dQuaternion q = {negated.w, negated.x, negated.y, negated.z};
    dBodySetQuaternion(body->get_body(), q);
    dBodySetPosition(body->get_body(), 4.0, 0.0, 0.0);
    body->capture();

    body->interpolate(0.0f);
    expect_vec(body->get_render_position(), vec3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->get_render_orientation().w, 1.0f);
    body->interpolate(1.0f);
    expect_vec(body->get_render_position(), vec3(4.0f, 0.0f, 0.0f));
    body->interpolate(0.5f);
    expect_vec(body->get_render_position(), vec3(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(body->get_render_orientation().get_rotation_angle(), 0.5f, 1e-4f);
    EXPECT_GT(body->get_render_orientation().y, 0.0f);
}

TEST_F(physics_actor_test_t, the_body_centre_lies_at_the_turned_centre_offset_from_the_reference_point)
{
    body->set_centre_offset(vec3(0.0f, 0.0f, 1.0f));
    body->set_position(vec3(5.0f, 0.0f, 0.0f));
    expect_vec(body_position(body), vec3(5.0f, 0.0f, 1.0f));
    body->capture();
    expect_vec(body->get_position(), vec3(5.0f, 0.0f, 0.0f));

    // Turning keeps the reference point and swings the centre round it.
    quat_t quarter;
    quarter.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), float(M_PI / 2));
    body->set_orientation(quarter);
    expect_vec(body_position(body), vec3(6.0f, 0.0f, 0.0f));
    body->capture();
    expect_vec(body->get_position(), vec3(5.0f, 0.0f, 0.0f));
}

TEST_F(physics_actor_test_t, a_force_at_a_relative_position_turns_the_body_about_its_centre_not_its_reference_point)
{
    // The centre of mass lies 1 m up the body's z axis from the reference point; the body
    // is turned a quarter about y, so its z axis points along world x.
    body->set_centre_offset(vec3(0.0f, 0.0f, 1.0f));
    quat_t quarter;
    quarter.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), float(M_PI / 2));
    body->set_orientation(quarter);
    struct case_t {
        bool relative_force;
        vec3 force, point, torque;
        const char* what;
    } cases[] = {
        // At the centre itself (reference + offset): a push without a turn.
        {false, vec3(0, 10, 0), vec3(0, 0, 1), vec3(0, 0, 0), "world force at the centre"},
        {true, vec3(0, 10, 0), vec3(0, 0, 1), vec3(0, 0, 0), "body force at the centre"},
        // At the reference point, 1 m behind the centre along world x: the arm is (-1, 0, 0),
        // and (-1, 0, 0) x (0, 10, 0) = (0, 0, -10).
        {false, vec3(0, 10, 0), vec3(0, 0, 0), vec3(0, 0, -10), "world force at the reference point"},
        // A body force along body x is world -z: (-1, 0, 0) x (0, 0, -10) = (0, -10, 0).
        {true, vec3(10, 0, 0), vec3(0, 0, 0), vec3(0, -10, 0), "body force at the reference point"},
    };
    for (const case_t& c : cases) {
        body->body_set_force(vec3(0, 0, 0));
        body->body_set_torque(vec3(0, 0, 0));
        if (c.relative_force)
            body->body_add_relative_force_at_relative_position(c.force, c.point);
        else
            body->body_add_force_at_relative_position(c.force, c.point);
        SCOPED_TRACE(c.what);
        expect_vec(body->body_get_torque(), c.torque, 1e-4f);
    }
}

TEST_F(physics_actor_test_t, set_mass_replaces_the_total_and_keeps_the_box_inertia)
{
    body->body_set_mass_box(100.0f, vec3(1.0f, 2.0f, 3.0f));
    dMass before;
    dBodyGetMass(body->get_body(), &before);
    body->set_mass(250.0f);
    dMass after;
    dBodyGetMass(body->get_body(), &after);
    EXPECT_FLOAT_EQ(body->get_mass(), 250.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(after.I[i], before.I[i]) << i;
}

TEST_F(physics_actor_test_t, mass_from_a_shape_kind_follows_the_kind)
{
    const float sphere[4] = {2.0f, 0.0f, 0.0f, 0.0f};
    body->set_mass_from_shape(30.0f, physics_shape_t::KIND_SPHERE, sphere);
    EXPECT_FLOAT_EQ(body->get_mass(), 30.0f);
    const float capsule[4] = {0.5f, 2.0f, 0.0f, 0.0f};
    body->set_mass_from_shape(40.0f, physics_shape_t::KIND_CAPSULE, capsule);
    EXPECT_FLOAT_EQ(body->get_mass(), 40.0f);
    for (uint32_t kind : {uint32_t(physics_shape_t::KIND_PLANE), uint32_t(physics_shape_t::KIND_TRIMESH)}) {
        body->set_mass_from_shape(99.0f, kind, sphere);
        EXPECT_FLOAT_EQ(body->get_mass(), 40.0f) << kind;
    }
}

TEST_F(physics_actor_test_t, masses_the_library_would_stop_on_are_refused_and_the_mass_stays)
{
    body->body_set_mass_box(100.0f, vec3(1.0f, 1.0f, 1.0f));
    const float nan = std::nanf("");
    body->set_mass(0.0f);
    body->set_mass(-1.0f);
    body->set_mass(nan);
    body->body_set_mass_box(10.0f, vec3(1.0f, 0.0f, 1.0f));
    body->body_set_mass_box(0.0f, vec3(1.0f, 1.0f, 1.0f));
    body->body_set_mass_sphere(10.0f, -1.0f);
    body->body_set_mass_sphere(10.0f, INFINITY);
    body->body_set_mass_capsule(10.0f, -1.0f, 1.0f);
    body->body_set_mass_capsule(10.0f, 1.0f, 0.0f);
    EXPECT_EQ(messages.count_of("[phys] Refusing a"), 9u) << messages.all();
    EXPECT_FLOAT_EQ(body->get_mass(), 100.0f);
    // A capsule without a cylinder is a sphere, which the library takes.
    body->body_set_mass_capsule(10.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(body->get_mass(), 10.0f);
}

TEST_F(physics_actor_test_t, orientations_the_library_would_stop_on_are_refused_and_the_placement_stays)
{
    body->set_placement(placement_t(vec3(1.0f, 2.0f, 3.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    body->set_orientation(quat_t(0.0f, 0.0f, 0.0f, 0.0f));
    body->set_placement(placement_t(vec3(9.0f, 9.0f, 9.0f), quat_t(std::nanf(""), 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(messages.count_of("[phys] Refusing an actor orientation"), 2u);
    expect_vec(body->get_position(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->get_orientation().w, 1.0f);
    expect_vec(body_position(body), vec3(1.0f, 2.0f, 3.0f));
}

// A body placed out of every map, or at no number, would stop the process in the
// collision space's next pass; a static actor's shapes likewise.
TEST_F(physics_actor_test_t, positions_the_collision_would_stop_on_are_refused_and_the_placement_stays)
{
    physics_actor_t* post = scene->create_static_actor();
    physics_shape_t* post_box = scene->create_shape();
    physics_shape_t* body_box = scene->create_shape();
    ASSERT_TRUE(post_box->make_box(post, vec3(1.0f, 1.0f, 1.0f), nullptr));
    ASSERT_TRUE(body_box->make_box(body, vec3(1.0f, 1.0f, 1.0f), nullptr));
    const quat_t level(1.0f, 0.0f, 0.0f, 0.0f);
    body->set_placement(placement_t(vec3(1.0f, 2.0f, 3.0f), level));
    post->set_placement(placement_t(vec3(4.0f, 5.0f, 6.0f), level));
    const vec3 refused[] = {vec3(std::nanf(""), 0.0f, 0.0f), vec3(0.0f, INFINITY, 0.0f), vec3(0.0f, 0.0f, 1e30f),
                            vec3(-2e6f, 0.0f, 0.0f)};
    for (const vec3& at : refused)
        for (physics_actor_t* actor : {static_cast<physics_actor_t*>(body), post}) {
            actor->set_placement(placement_t(at, level));
            actor->set_position(at);
        }
    EXPECT_EQ(messages.count_of("[phys] Refusing an actor position"), 16u) << messages.all();
    expect_vec(body->get_position(), vec3(1.0f, 2.0f, 3.0f));
    expect_vec(body_position(body), vec3(1.0f, 2.0f, 3.0f));
    expect_vec(post->get_position(), vec3(4.0f, 5.0f, 6.0f));
    // A map some kilometres wide lies well inside the limit; the collision passes run.
    body->set_position(vec3(-9000.0f, 40.0f, 12000.0f));
    expect_vec(body_position(body), vec3(-9000.0f, 40.0f, 12000.0f));
    body->add_force(vec3(1.0f, 0.0f, 0.0f));
    scene->step(0.05f);
    EXPECT_NEAR(body_position(body).x, -9000.0f, 0.1f);
    delete body_box;
    delete post_box;
    delete post;
}

TEST_F(physics_actor_test_t, world_units_go_through_the_scene)
{
    body->set_world_placement(placement_t(vec3(1.0f, 2.0f, 3.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    expect_vec(body->get_world_placement().position, vec3(1.0f, 2.0f, 3.0f));
    body->set_linear_velocity(vec3(0.0f, 0.0f, -2.0f));
    quat_t quarter;
    quarter.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), float(M_PI / 2));
    body->set_orientation(quarter);
    // A quarter turn about y carries the actor's +x onto world -z.
    expect_vec(body->get_local_velocity(), vec3(2.0f, 0.0f, 0.0f));
}

// Placing a body puts it there at rest, whatever it did before (a truck rescued in its
// fall must not fall on); moving its position keeps its motion, as the scene's origin shift
// needs.
TEST_F(physics_actor_test_t, a_placement_leaves_the_body_at_rest_and_a_move_keeps_its_motion)
{
    body->set_gravity_enabled(false);
    const vec3 v(0.0f, -30.0f, 12.0f), w(0.0f, 4.0f, 1.0f);
    body->set_linear_velocity(v);
    body->body_set_angular_velocity(w);
    body->set_position(vec3(5.0f, 6.0f, 7.0f));
    expect_vec(body->body_get_linear_velocity(), v);
    expect_vec(body->body_get_angular_velocity(), w);

    body->body_add_force(vec3(500.0f, 0.0f, 0.0f));
    body->body_add_torque(vec3(0.0f, 0.0f, 50.0f));
    quat_t turned;
    turned.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 0.5f);
    const placement_t at(vec3(10.0f, 2.0f, -4.0f), turned);
    body->set_placement(at);
    expect_vec(body->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f));
    expect_vec(body->body_get_angular_velocity(), vec3(0.0f, 0.0f, 0.0f));
    expect_vec(body->body_get_force(), vec3(0.0f, 0.0f, 0.0f));
    expect_vec(body->body_get_torque(), vec3(0.0f, 0.0f, 0.0f));
    // A second of steps later it has not moved or turned.
    for (int i = 0; i < 60; ++i)
        scene->step(scene->get_step_time() * 1.0001f);
    expect_vec(body->get_position(), at.position);
    EXPECT_NEAR(std::fabs(body->get_orientation().dot(turned)), 1.0f, 1e-5f);
}

TEST_F(physics_test_t, a_static_actor_sleeps_weighs_nothing_and_carries_its_shapes)
{
    physics_actor_t* sign = scene->create_static_actor();
    EXPECT_TRUE(sign->is_static());
    EXPECT_TRUE(sign->is_sleeping());
    EXPECT_EQ(sign->get_mass(), 0.0f);
    EXPECT_EQ(sign->get_body(), nullptr);
    EXPECT_EQ(sign->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(sign->body_get_angular_velocity(), vec3(0.0f, 0.0f, 0.0f));

    physics_shape_t* post = scene->create_shape();
    const placement_t offset(vec3(0.0f, 2.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(post->make_box(sign, vec3(0.2f, 4.0f, 0.2f), &offset));
    EXPECT_EQ(dGeomGetSpace(post->get_geom()), scene->get_dynamic_space());

    EXPECT_EQ(post->get_world_position(), vec3(0.0f, 2.0f, 0.0f));
    quat_t quarter;
    quarter.set_axis_angle(vec3(0.0f, 0.0f, 1.0f), float(M_PI / 2));
    sign->set_placement(placement_t(vec3(10.0f, 0.0f, 0.0f), quarter));
    EXPECT_NEAR(post->get_world_position().x, 8.0f, 1e-5f);
    // The post's own offset turns with the sign: 2 m up becomes 2 m along -x.
    physics_ray_hit_t hit;
    ASSERT_TRUE(scene->ray_cast(0, vec3(8.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 20.0f, &hit));
    EXPECT_EQ(hit.shape, post);
    EXPECT_NEAR(hit.position.y, 0.1f, 1e-4f);
    delete post;
    delete sign;
}

}  // namespace
