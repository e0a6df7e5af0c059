// physics ray queries: the nearest hit over static and dynamic shapes, its normal, and what a ray never hits
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// Casts rays with ray_cast(), which takes the ray's group, start, direction and greatest length
// and fills in a hit record. A hit gives the nearest shape with its depth, position and normal. A
// miss returns false with no shape and a depth far beyond any real distance, so callers can
// compare depths without asking first. The tests place static shapes and shapes on bodies by hand
// and delete them before the fixture deletes the scene.
TEST_F(physics_test_t, a_ray_that_hits_nothing_leaves_no_shape_and_the_far_depth)
{
    physics_ray_hit_t hit;
    EXPECT_FALSE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    EXPECT_EQ(hit.shape, nullptr);
    EXPECT_EQ(hit.depth, 3.37e38f);
    uint32_t bits;
    memcpy(&bits, &hit.depth, sizeof(bits));
    EXPECT_EQ(bits, 0x7F7D87D7u);
}

TEST_F(physics_test_t, a_downward_ray_onto_the_ground_hits_it_facing_up)
{
    physics_shape_t* ground = make_ground(50.0f);
    physics_shape_t* box = scene->create_shape();
    box->make_box(nullptr, vec3(2.0f, 2.0f, 2.0f), nullptr);
    box->set_static_position(vec3(20.0f, 0.0f, 0.0f));
    struct case_t {
        vec3 start;
        physics_shape_t* shape;
        float depth;
    };
    // The box has side 2 and is centred at y 0, so its top is at 1 and the ray from 10 meets it
    // after 9. Beside it the ray goes the full 10 down to the ground.
    for (const case_t& c : {case_t{vec3(3.0f, 10.0f, 4.0f), ground, 10.0f}, case_t{vec3(20.0f, 10.0f, 0.0f), box, 9.0f}}) {
        physics_ray_hit_t hit;
        ASSERT_TRUE(scene->ray_cast(0, c.start, vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
        EXPECT_EQ(hit.shape, c.shape);
        EXPECT_NEAR(hit.depth, c.depth, 1e-4f);
        EXPECT_NEAR(hit.normal.x, 0.0f, 1e-5f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(hit.normal.z, 0.0f, 1e-5f);
        // The position must agree with the depth: for the box, 10 - 9 = 1.
        EXPECT_NEAR(hit.position.y, c.start.y - c.depth, 1e-4f);
    }
    delete box;
    delete ground;
}

// The ground is static and the ball hangs on a body, so one query has to compare hits from both
// sorts of shape.
TEST_F(physics_test_t, the_nearer_of_a_static_and_a_dynamic_hit_wins)
{
    physics_shape_t* ground = make_ground(50.0f);
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* ball = scene->create_shape();
    ball->make_sphere(body, 1.0f, nullptr);
    body->set_position(vec3(0.0f, 3.0f, 0.0f));

    physics_ray_hit_t hit;
    ASSERT_TRUE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -2.0f, 0.0f), 100.0f, &hit));
    EXPECT_EQ(hit.shape, ball);
    // The direction has length 2, yet the depth is a true distance: from y 10 to the ball's top at
    // 3 + 1 = 4 is 6.
    EXPECT_NEAR(hit.depth, 6.0f, 1e-4f);
    // From below the ground is nearer.
    ASSERT_TRUE(scene->ray_cast(0, vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    // The ball spans y 2 to 4, entirely above the start at y 1, so the downward ray cannot meet
    // it.
    EXPECT_EQ(hit.shape, ground);
    delete ball;
    delete body;
    delete ground;
}

TEST_F(physics_test_t, disabled_shapes_and_shapes_of_groups_the_ray_group_skips_are_never_hit)
{
    physics_shape_t* ground = make_ground(50.0f);
    physics_shape_t* roof = scene->create_shape();
    roof->make_box(nullptr, vec3(4.0f, 1.0f, 4.0f), nullptr);
    roof->set_static_position(vec3(0.0f, 5.0f, 0.0f));
    roof->set_group(3);
    // Switches off only the pair of groups 3 and 1. Rays of other groups still see the roof.
    scene->set_group_collision(3, 1, false);

    physics_ray_hit_t hit;
    ASSERT_TRUE(scene->ray_cast(1, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    // The ray passes through the roof, which is nearer, and lands on the ground.
    EXPECT_EQ(hit.shape, ground);
    // The scene remembers the group of the last ray cast.
    EXPECT_EQ(scene->get_ray_group(), 1u);
    ASSERT_TRUE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    EXPECT_EQ(hit.shape, roof);

    roof->disable();
    ground->disable();
    // Group 0 hit the roof just before, so this miss comes from the disabling alone.
    EXPECT_FALSE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    delete roof;
    delete ground;
}

TEST_F(physics_test_t, a_ray_too_short_to_reach_misses)
{
    physics_shape_t* ground = make_ground(50.0f);
    physics_ray_hit_t hit;
    // The ground is 10 away and the ray ends after 9.
    EXPECT_FALSE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 9.0f, &hit));
    delete ground;
}

TEST_F(physics_test_t, a_ray_in_a_scaled_scene_reports_world_units)
{
    physics_scene_t* scaled = server->create_scene(2.0f);
    scaled->set_origin(vec3(0.0f, 0.0f, 100.0f));
    physics_shape_t* box = scaled->create_shape();
    box->make_box(nullptr, vec3(1.0f, 1.0f, 1.0f), nullptr);  // scene units: 2 m wide in the world
    box->set_static_position(vec3(0.0f, 0.0f, 0.0f));
    physics_ray_hit_t hit;
    // The box's top is at 0.5 in scene units, which is 1 in the world at scale 2. From y 11 that
    // leaves a depth of 10. The origin moves scene z 0 to world z 100, where the ray starts.
    ASSERT_TRUE(scaled->ray_cast(0, vec3(0.0f, 11.0f, 100.0f), vec3(0.0f, -1.0f, 0.0f), 20.0f, &hit));
    EXPECT_NEAR(hit.depth, 10.0f, 1e-4f);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.position.z, 100.0f, 1e-4f);
    delete box;
    delete scaled;
}

TEST_F(physics_test_t, a_ray_without_direction_is_refused_and_hits_nothing)
{
    physics_shape_t* ground = make_ground(50.0f);
    physics_ray_hit_t hit;
    // A zero vector cannot be brought to unit length, so the ray is refused with a message and the
    // record is filled in as for a miss.
    EXPECT_FALSE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, 0.0f, 0.0f), 100.0f, &hit));
    EXPECT_TRUE(messages.has("[phys] Refusing a ray"));
    EXPECT_EQ(hit.shape, nullptr);
    EXPECT_EQ(hit.depth, PHYSICS_NO_HIT_DEPTH);
    // The next query works as before.
    EXPECT_TRUE(scene->ray_cast(0, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, &hit));
    delete ground;
}

}  // namespace
