// physics server and scene: the fixed step, the group matrix, materials, lists and their reports, "phys_info" and the origin
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cstring>

#include "game/physics/physics_listener.h"
#include "host_api/host_api_binder.h"
#include "morvane/mem_sys.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// Counts the fixed steps through an actor's step listener.
struct step_counter_t : physics_listener_t {
    int steps = 0;
    void notify(physics_actor_t*) override { ++steps; }
};

// Watches the scene through a static actor: it has no motion of its own, yet its listener is
// called once for each fixed step, so the counter shows how many steps a call to the scene ran.
class physics_step_test_t : public physics_test_t {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the scene the actor is made in.
        physics_test_t::SetUp();
        actor = scene->create_static_actor();
        actor->set_listener(&counter);
    }
    void TearDown() override
    {
        // The actor goes while its scene still exists, so the scene is not torn down with an actor
        // left in it.
        delete actor;
        physics_test_t::TearDown();
    }

    // The actor keeps a pointer to this counter, so it is a member and outlives the actor deleted
    // in TearDown.
    step_counter_t counter;
    physics_actor_t* actor = nullptr;
};

// A step runs only while the accumulated time is greater than the step time, not equal to it. The
// first call brings the accumulator to exactly 1/60 and runs nothing. The second brings it to
// 2/60, runs one step and leaves 1/60 waiting again.
TEST_F(physics_step_test_t, a_step_time_reached_exactly_runs_no_step_until_more_time_comes)
{
    EXPECT_EQ(scene->get_step_time(), 1.0f / 60.0f);
    scene->step(1.0f / 60.0f);
    EXPECT_EQ(counter.steps, 0);
    scene->step(1.0f / 60.0f);
    EXPECT_EQ(counter.steps, 1);
}

TEST_F(physics_step_test_t, large_frame_times_run_every_step_they_hold)
{
    // The float nearest 1/60 is slightly above it, so 30 steps do not quite fit into 0.5: 29 run
    // and almost a whole step is left over. For 0.1, rounding leaves the last remainder just above
    // a step, so the sixth one runs.
    struct case_t {
        float dt;
        int steps;
    };
    for (const case_t& c : {case_t{0.5f, 29}, case_t{0.1f, 6}}) {
        // Each case gets its own scene, since time left in the accumulator by one case would
        // change the step count of the next.
        physics_scene_t* fresh = server->create_scene(1.0f);
        fresh->set_step_count(60);
        physics_actor_t* listening = fresh->create_static_actor();
        step_counter_t steps;
        listening->set_listener(&steps);
        fresh->step(c.dt);
        EXPECT_EQ(steps.steps, c.steps) << c.dt;
        // The part of a step still waiting, as a fraction. It must stay below 1, or a further step
        // would have been due.
        const float factor = fresh->get_accumulator() / fresh->get_step_time();
        if (c.dt == 0.5f) {
            EXPECT_LT(factor, 1.0f);
            EXPECT_GT(factor, 0.99f);
        }
        // The actor goes before its scene and before the counter it points to leaves the loop
        // body.
        delete listening;
        delete fresh;
    }
}

// The step time is one second divided by the count, so zero has no valid step time. The refusal
// must leave both the count and the time as they were.
TEST_F(physics_step_test_t, a_zero_step_count_is_refused_and_the_step_stays)
{
    scene->set_step_count(0);
    EXPECT_TRUE(messages.has("[phys] Refusing a step count of 0"));
    EXPECT_EQ(scene->get_step_count(), 60u);
    EXPECT_EQ(scene->get_step_time(), 1.0f / 60.0f);
}

TEST_F(physics_test_t, a_step_of_nothing_still_sets_render_placements_from_the_interpolation)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    body->set_position(vec3(1.0f, 2.0f, 3.0f));
    body->set_sleeping(false);
    scene->step(1.5f / 60.0f);  // one step, half a step left
    // These are the placements before and after the one step that ran; the half step left over
    // makes the interpolation factor 0.5.
    const vec3 previous = body->get_previous_placement().position;
    const vec3 current = body->get_current_placement().position;
    // If the body had not moved, any factor would give the same point and the check below would
    // prove nothing.
    ASSERT_NE(previous, current);
    // Moves the render placement to another factor first, so that the expected midpoint can only
    // come from the call to step that follows.
    body->interpolate(1.0f);
    // Adds no time and runs no fixed step, but must still interpolate with the half step that is
    // waiting.
    scene->step(0.0f);
    const vec3 expected = previous * 0.5f + current * 0.5f;
    EXPECT_NEAR(body->get_render_position().y, expected.y, 1e-4f);
    delete body;
}

TEST_F(physics_test_t, the_group_matrix_is_symmetric_and_a_whole_row_can_be_switched)
{
    // Groups collide until they are told not to.
    EXPECT_TRUE(scene->groups_collide(3, 7));
    scene->set_group_collision(3, 7, false);
    // Read with the groups swapped, to show that one call changes both directions.
    EXPECT_FALSE(scene->groups_collide(7, 3));

    // The whole row is cleared first and one group allowed afterwards; the other order would wipe
    // out the exception.
    scene->set_group_collision_all(22, false);
    scene->set_group_collision(22, 12, true);
    // Both directions are read for every group, 22 itself included, which must no longer collide
    // with its own kind.
    for (uint32_t g = 0; g < PHYSICS_GROUPS; ++g) {
        EXPECT_EQ(scene->groups_collide(22, g), g == 12) << g;
        EXPECT_EQ(scene->groups_collide(g, 22), g == 12) << g;
    }
    scene->set_group_collision_all(5, false);
    // Clearing the row also cleared the group against itself, so shapes within group 5 need this
    // to meet again.
    scene->set_group_collision(5, 5, true);
    EXPECT_TRUE(scene->groups_collide(5, 5));
    EXPECT_FALSE(scene->groups_collide(5, 6));
}

TEST_F(physics_test_t, groups_and_materials_past_31_are_refused)
{
    scene->set_group_collision(32, 1, false);
    scene->set_group_collision_all(40, false);
    scene->set_material(32, physics_material_t{1.0f, 2.0f, 3.0f});
    // One message for each of the three refused calls.
    EXPECT_EQ(messages.count_of("out of range"), 3u);
    // Reading a group past the end answers false instead of reaching outside the matrix, while 31
    // is the last valid group and is unaffected.
    EXPECT_FALSE(scene->groups_collide(32, 1));
    EXPECT_TRUE(scene->groups_collide(31, 1));

    physics_shape_t* shape = scene->create_shape();
    shape->set_group(32);
    shape->set_material(99);
    // A refused value leaves the shape with the group and material 0 it started with.
    EXPECT_EQ(shape->get_group(), 0u);
    EXPECT_EQ(shape->get_material(), 0u);
    // The count runs on from the 3 above, with one more for the group and one for the material.
    EXPECT_EQ(messages.count_of("out of range"), 5u);
    delete shape;
}

TEST_F(physics_test_t, objects_are_listed_in_order_and_unlisted_when_deleted)
{
    physics_shape_t* a = scene->create_shape();
    physics_shape_t* b = scene->create_shape();
    physics_shape_t* c = scene->create_shape();
    EXPECT_EQ(scene->first_shape()->ptr, a);
    // New shapes are appended, so the list keeps the order of creation.
    EXPECT_EQ(scene->first_shape()->next->next->ptr, c);
    // Taking out the middle one must join its neighbours, so that a is followed by c.
    delete b;
    EXPECT_EQ(scene->get_shape_count(), 2u);
    EXPECT_EQ(scene->first_shape()->next->ptr, c);
    delete a;
    delete c;
    EXPECT_EQ(scene->get_shape_count(), 0u);

    physics_actor_t* actor = scene->create_dynamic_actor();
    physics_joint_t* joint = scene->create_joint();
    EXPECT_EQ(scene->get_actor_count(), 1u);
    EXPECT_EQ(scene->get_joint_count(), 1u);
    delete joint;
    delete actor;
    EXPECT_EQ(scene->get_actor_count(), 0u);
    EXPECT_EQ(scene->get_joint_count(), 0u);
    // Deleting everything before the scene is the normal order and logs nothing.
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(physics_test_t, a_scene_destroyed_with_shapes_left_reports_them_alone_and_they_can_still_be_deleted)
{
    physics_scene_t* other = server->create_scene(1.0f);
    physics_actor_dynamic_t* body = other->create_dynamic_actor();
    physics_shape_t* shapes[3];
    for (physics_shape_t*& shape : shapes)
        shape = other->create_shape();
    // One shape is attached, one is free and the third never gets a geometry; all three count as
    // unremoved.
    shapes[0]->make_sphere(body, 1.0f, nullptr);
    shapes[1]->make_box(nullptr, vec3(1.0f, 1.0f, 1.0f), nullptr);
    // The body goes while its sphere still refers to it. Anything logged by that is cleared on the
    // next line, so only the scene's own report is counted.
    delete body;
    messages.entries.clear();
    delete other;
    // Exactly one entry: with no actors or joints left, the scene must not report zero of them.
    ASSERT_EQ(messages.entries.size(), 1u) << messages.all();
    EXPECT_EQ(messages.entries[0].text, "[phys] There are 3 unremoved shapes!");
    EXPECT_EQ(messages.entries[0].type, message_t::ERROR);
    // Only the fixture's own scene is left on the server.
    EXPECT_EQ(server->get_scene_count(), 1u);
    // The shapes outlive their scene here, so deleting them must not reach back into it; the
    // unchanged message count shows that it goes quietly.
    for (physics_shape_t* shape : shapes)
        delete shape;
    EXPECT_EQ(messages.entries.size(), 1u) << messages.all();
}

TEST_F(physics_test_t, actors_and_joints_left_behind_a_scene_are_reported_and_harmless_to_delete)
{
    physics_scene_t* other = server->create_scene(1.0f);
    physics_actor_dynamic_t* bodies[2] = {other->create_dynamic_actor(), other->create_dynamic_actor()};
    physics_joint_t* joint = other->create_joint();
    ASSERT_TRUE(joint->make_ball(bodies[0], bodies[1], vec3(0.0f, 0.0f, 0.0f)));
    delete other;
    EXPECT_TRUE(messages.has("[phys] There are 2 unremoved actors!"));
    EXPECT_TRUE(messages.has("[phys] There are 1 unremoved joints!"));
    EXPECT_FALSE(messages.has("unremoved shapes"));
    // Destroying an ODE world also destroys its bodies and joints, so the wrappers must drop their
    // handles or they would point at freed memory.
    EXPECT_EQ(bodies[0]->get_body(), nullptr);
    EXPECT_EQ(joint->get_joint(), nullptr);
    // With no ODE body behind the actor, these calls must do nothing harmful.
    bodies[0]->set_position(vec3(1.0f, 0.0f, 0.0f));
    bodies[0]->add_force(vec3(1.0f, 0.0f, 0.0f));
    delete joint;
    delete bodies[0];
    delete bodies[1];
    EXPECT_FALSE(messages.has("Deleting")) << messages.all();
}

TEST_F(physics_test_t, a_server_destroyed_with_scenes_left_reports_them_and_they_can_still_be_destroyed)
{
    // A second server beside the fixture's, so it can be destroyed early without touching the
    // fixture.
    auto other_server = std::make_unique<physics_server_ode_t>();
    physics_scene_t* other = other_server->create_scene(2.0f);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->get_scale(), 2.0f);
    EXPECT_EQ(other->get_inverse_scale(), 0.5f);
    other_server.reset();
    EXPECT_TRUE(messages.has("[phys] Remove all scenes first"));
    // The scene has outlived its server, so its destructor must not try to unregister there.
    delete other;
    EXPECT_FALSE(messages.has("Can't delete scene"));
}

// Conversion to scene units divides by the scale, so 0 has no inverse. The caller gets null and
// the server lists no new scene.
TEST_F(physics_test_t, a_scene_of_no_scale_is_refused)
{
    EXPECT_EQ(server->create_scene(0.0f), nullptr);
    EXPECT_TRUE(messages.has("[phys] Refusing a scene of scale 0"));
    EXPECT_EQ(server->get_scene_count(), 1u);
}

TEST_F(physics_test_t, phys_info_prints_the_current_server_and_its_scenes)
{
    EXPECT_EQ(physics_server_t::current(), server.get());
    // cmd_get is a function pointer that may be unbound, so it is tested before it is called.
    cmd_t* command = cmd_get ? cmd_get("phys_info") : nullptr;
    ASSERT_NE(command, nullptr);
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* shape = scene->create_shape();
    shape->make_sphere(body, 1.0f, nullptr);
    // Awake, so that the count of actors not sleeping is 1 and differs from a printout of zeros.
    body->set_sleeping(false);
    cmd_fn_param_t param{command, CMD_FIRST_CALL, {}};
    EXPECT_EQ(command->handler(param), CMD_DONE);
    const char* expected[] = {"Physics server info :", "Scenes count 1", "Physics scene info :", "Actors count 1 .",
                              "Actors dynamic count 1 .", "Actors not sleeping count 1 .", "Shapes count 1 .",
                              "Shapes enabled count 1 ."};
    // The size is asserted first because the loop below indexes the entries by position; it also
    // shows that nothing extra was printed.
    ASSERT_EQ(messages.entries.size(), std::size(expected)) << messages.all();
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(messages.entries[i].text, expected[i]);
    delete shape;
    delete body;
}

TEST(physics_server, phys_info_without_a_server_prints_nothing_and_is_done)
{
    // There is no fixture here, so the host functions have to be bound by hand.
    game_test_bind();
    ASSERT_EQ(physics_server_t::current(), nullptr);
    message_capture_t messages;
    cmd_fn_param_t param{nullptr, CMD_FIRST_CALL, {}};
    // Called directly, because without a server the command is not registered and cannot be looked
    // up.
    EXPECT_EQ(phys_info_command(param), CMD_DONE);
    EXPECT_TRUE(messages.entries.empty());
}

TEST(physics_server, the_command_lives_while_any_server_does)
{
    game_test_bind();
    {
        physics_server_ode_t first;
        {
            physics_server_ode_t second;
            // The server made last is the current one.
            EXPECT_EQ(physics_server_t::current(), &second);
        }
        // The end of the second server must not remove the command, since the first still lives.
        // Only the last one to go takes it away, as checked after the outer block.
        EXPECT_NE(cmd_get("phys_info"), nullptr);
    }
    EXPECT_EQ(cmd_get("phys_info"), nullptr);
    EXPECT_EQ(physics_server_t::current(), nullptr);
}

TEST_F(physics_test_t, ode_takes_its_memory_from_the_host_and_reports_into_the_log)
{
    const size_t before = mem_sys_total();
    void* block = dAlloc(4096);
    // At least the size asked for, since the allocator may add overhead of its own. After the free
    // the total must match exactly.
    EXPECT_GE(mem_sys_total(), before + 4096);
    dFree(block, 4096);
    EXPECT_EQ(mem_sys_total(), before);

    // A later server puts the adapters back.
    dSetAllocHandler(nullptr);
    // The handler was cleared just above, so a non-null one below can only have been installed by
    // this constructor.
    physics_server_ode_t later;
    EXPECT_NE(dGetAllocHandler(), nullptr);

    // ODE formats the text in printf style and passes the number along; the handler turns both
    // into one warning in the log.
    dMessage(7, "contact count %d", 12);
    EXPECT_TRUE(messages.has("[phys] ODE message 7: contact count 12", message_t::WARNING)) << messages.all();
}

TEST_F(physics_test_t, moving_the_origin_keeps_actors_and_free_shapes_where_they_stand_in_the_world)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    body->set_position(vec3(10.0f, 1.0f, 0.0f));
    physics_shape_t* free_box = scene->create_shape();
    free_box->make_box(nullptr, vec3(1.0f, 1.0f, 1.0f), nullptr);
    free_box->set_static_position(vec3(4.0f, 0.0f, 0.0f));

    // Positions are kept relative to the origin, so moving it by 100 takes 100 from each: 10
    // becomes -90 and 4 becomes -96, while the world position stays 10.
    scene->set_origin(vec3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(body->get_position(), vec3(-90.0f, 1.0f, 0.0f));
    // The render placement has to shift in the same call, or the body would be drawn 100 away
    // until the next interpolation.
    EXPECT_EQ(body->get_render_position(), vec3(-90.0f, 1.0f, 0.0f));
    EXPECT_EQ(scene->to_world(body->get_position()), vec3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(free_box->get_static_position(), vec3(-96.0f, 0.0f, 0.0f));
    // Asks ODE itself, to show that the geometry moved along with the stored placement.
    const dReal* at = dGeomGetPosition(free_box->get_geom());
    EXPECT_EQ(at[0], -96.0);
    delete free_box;
    delete body;
}

TEST_F(physics_test_t, world_units_convert_through_origin_and_scale)
{
    physics_scene_t* scaled = server->create_scene(2.0f);
    scaled->set_origin(vec3(10.0f, 0.0f, 0.0f));
    // Local is world less origin, divided by scale: (14 - 10) / 2 = 2 and 2 / 2 = 1. The way back
    // multiplies first and then adds the origin.
    EXPECT_EQ(scaled->to_local(vec3(14.0f, 2.0f, 0.0f)), vec3(2.0f, 1.0f, 0.0f));
    EXPECT_EQ(scaled->to_world(vec3(2.0f, 1.0f, 0.0f)), vec3(14.0f, 2.0f, 0.0f));
    delete scaled;
}

}  // namespace
