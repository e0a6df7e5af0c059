// physics shapes and contacts: when a geometry transform is made, the first offset shape, planes, refusals, contact surfaces and listeners
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/physics/physics_listener.h"
#include "game/physics/physics_scene_ode.h"
#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// w comes first, so this is the quaternion of no turn.
const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

// One contact as a listener was told of it, with the listening shape in own. The pointers are only
// for comparison and own nothing.
struct contact_record_t {
    physics_shape_t* own;
    physics_shape_t* other;
    vec3 position;
    vec3 normal;
};

struct contact_recorder_t : physics_listener_t {
    // Grows over all steps and is never cleared here, so an empty list means that no contact has
    // been reported since the recorder was made.
    std::vector<contact_record_t> contacts;
    void notify(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override
    {
        contacts.push_back({own, other, position, normal});
    }
};

TEST_F(physics_test_t, a_negligible_offset_is_dropped_and_a_larger_one_kept)
{
    // The two heights lie on either side of the limit below which an offset is dropped. A dropped
    // offset leaves the ball at exactly 0, not at 0.001.
    struct case_t {
        float height;
        bool kept;
        float sits_at;
    };
    for (const case_t& c : {case_t{0.001f, false, 0.0f}, case_t{0.02f, true, 0.02f}}) {
        physics_shape_t* ball = scene->create_shape();
        const placement_t at(vec3(0.0f, c.height, 0.0f), IDENTITY);
        ASSERT_TRUE(ball->make_sphere(nullptr, 1.0f, &at));
        // has_offset belongs to the ODE class alone, hence the cast from the interface.
        EXPECT_EQ(static_cast<physics_shape_ode_t*>(ball)->has_offset(), c.kept) << c.height;
        // A shape without an actor belongs to the static space.
        EXPECT_EQ(dGeomGetSpace(ball->get_geom()), scene->get_static_space());
        physics_ray_hit_t hit;
        ASSERT_TRUE(scene->ray_cast(0, vec3(0.0f, 5.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 10.0f, &hit));
        // The ray comes straight down onto the top of a ball of radius 1, so it hits at 1.0 or
        // 1.02. The tolerance is a hundredth of the smaller offset, so a wrongly kept 0.001 would
        // show.
        EXPECT_NEAR(hit.position.y, 1.0f + c.sits_at, 1e-5f) << c.height;
        // Deleted inside the loop, so that the next ray can meet only its own ball.
        delete ball;
    }
}

TEST_F(physics_test_t, a_turned_shape_always_keeps_its_offset)
{
    physics_shape_t* box = scene->create_shape();
    quat_t turn;
    turn.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 0.3f);
    // The position is zero, so only the turn can be the reason to keep this placement.
    const placement_t at(vec3(0.0f, 0.0f, 0.0f), turn);
    ASSERT_TRUE(box->make_box(nullptr, vec3(1.0f, 1.0f, 1.0f), &at));
    EXPECT_TRUE(static_cast<physics_shape_ode_t*>(box)->has_offset());
    dQuaternion q;
    dGeomGetQuaternion(box->get_geom(), q);
    // ODE orders a quaternion w, x, y, z, so index 2 is y, the axis of the turn.
    EXPECT_NEAR(q[2], turn.y, 1e-6);
    delete box;
}

// An ODE body's position is its centre of mass. The first offset shape on a body without shapes
// moves that centre instead of offsetting the geometry, and the actor remembers the difference in
// its centre offset. The actor's own position therefore no longer equals that of the ODE body.
TEST_F(physics_test_t, the_first_offset_shape_of_a_fresh_body_moves_its_centre_onto_it)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* first = scene->create_shape();
    const placement_t above(vec3(0.0f, 1.0f, 0.0f), IDENTITY);
    ASSERT_TRUE(first->make_box(body, vec3(2.0f, 1.0f, 4.0f), &above));
    EXPECT_EQ(body->get_centre_offset(), vec3(0.0f, 1.0f, 0.0f));
    // The body's centre now lies in the middle of the box, so the geometry needs no offset of its
    // own.
    EXPECT_FALSE(static_cast<physics_shape_ode_t*>(first)->has_offset());
    EXPECT_FALSE(dGeomIsOffset(first->get_geom()));
    EXPECT_EQ(dGeomGetBody(first->get_geom()), body->get_body());
    EXPECT_EQ(dGeomGetSpace(first->get_geom()), scene->get_dynamic_space());

    // A second offset shape leaves the centre where it is and sits at its offset.
    physics_shape_t* second = scene->create_shape();
    const placement_t ahead(vec3(0.0f, 1.0f, -3.0f), IDENTITY);
    // Measured from the moved centre, this ball sits at (0, 0, -3), because the height of 1 is
    // already in the centre offset.
    ASSERT_TRUE(second->make_sphere(body, 0.5f, &ahead));
    EXPECT_EQ(body->get_centre_offset(), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(dGeomIsOffset(second->get_geom()));

    // Places the actor's origin, not its centre. The ODE body must land at the origin plus the
    // centre offset, so at height 1.
    body->set_placement(placement_t(vec3(10.0f, 0.0f, 0.0f), IDENTITY));
    const dReal* centre = dBodyGetPosition(body->get_body());
    EXPECT_NEAR(centre[1], 1.0, 1e-6);
    EXPECT_EQ(first->get_world_position(), vec3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(second->get_world_position(), vec3(10.0f, 1.0f, -3.0f));
    physics_ray_hit_t hit;
    // The box reaches only from z -2 to 2, so a ray at -3 passes it and meets the ball, whose top
    // is at 1 + 0.5.
    ASSERT_TRUE(scene->ray_cast(0, vec3(10.0f, 5.0f, -3.0f), vec3(0.0f, -1.0f, 0.0f), 10.0f, &hit));
    EXPECT_EQ(hit.shape, second);
    EXPECT_NEAR(hit.position.y, 1.5f, 1e-5f);
    delete second;
    delete first;
    delete body;
}

// ODE planes are not placeable: they can have neither a body nor a position, and such calls must
// be stopped before they reach the library.
TEST_F(physics_test_t, a_plane_never_gets_a_body_or_a_place)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* plane = scene->create_shape();
    const placement_t above(vec3(0.0f, 1.0f, 0.0f), IDENTITY);
    // The plane is still made and the call succeeds; only the actor and the placement are dropped,
    // with a warning.
    ASSERT_TRUE(plane->make_plane(body, 0.0f, 1.0f, 0.0f, 0.0f, &above));
    EXPECT_TRUE(messages.has("[phys] A plane cannot be attached or placed", message_t::WARNING));
    EXPECT_EQ(plane->get_actor(), nullptr);
    EXPECT_EQ(dGeomGetBody(plane->get_geom()), nullptr);
    EXPECT_EQ(dGeomGetSpace(plane->get_geom()), scene->get_static_space());
    plane->set_static_placement(placement_t(vec3(0.0f, 5.0f, 0.0f), IDENTITY));
    EXPECT_TRUE(messages.has("[phys] Refusing to place a shape of kind 3"));
    physics_ray_hit_t hit;
    ASSERT_TRUE(scene->ray_cast(0, vec3(3.0f, 5.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 10.0f, &hit));
    EXPECT_EQ(hit.shape, plane);
    // Still at height 0, so neither the placement of 1 given at creation nor the later 5 took
    // effect.
    EXPECT_NEAR(hit.position.y, 0.0f, 1e-5f);
    delete plane;
    delete body;
}

TEST_F(physics_test_t, shapes_the_library_would_stop_on_are_refused_and_stay_empty)
{
    // Four vertices allow indices 0 to 3. The last index in past_end is 4, the first one beyond
    // them.
    const vec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t past_end[3] = {0, 1, 4};
    // A quaternion of length zero cannot be normalised, so it describes no orientation.
    const placement_t zero_turn(vec3(0.0f, 0.0f, 0.0f), quat_t(0.0f, 0.0f, 0.0f, 0.0f));
    struct case_t {
        const char* what;
        // Each case wraps one call that must fail, so a single loop can run the same checks on
        // every kind.
        std::function<bool(physics_shape_t*)> make;
        const char* message;
    };
    const case_t cases[] = {
        {"negative radius", [](physics_shape_t* s) { return s->make_sphere(nullptr, -1.0f, nullptr); },
         "Refusing a sphere"},
        {"negative box side", [](physics_shape_t* s) { return s->make_box(nullptr, vec3(1, -1, 1), nullptr); },
         "Refusing a box"},
        {"negative capsule length", [](physics_shape_t* s) { return s->make_capsule(nullptr, -2.0f, 1.0f, nullptr); },
         "Refusing a capsule"},
        {"zero orientation", [&](physics_shape_t* s) { return s->make_box(nullptr, vec3(1, 1, 1), &zero_turn); },
         "Refusing a box placed"},
        {"no triangles", [&](physics_shape_t* s) { return s->set_triangles(nullptr, square, 4, triangles, 0, nullptr); },
         "Refusing a triangle mesh of 4 vertices and 0 indices"},
        {"index count not a multiple of 3",
         [&](physics_shape_t* s) { return s->set_triangles(nullptr, square, 4, triangles, 5, nullptr); },
         "Refusing a triangle mesh of 4 vertices and 5 indices"},
        {"index past the vertices",
         [&](physics_shape_t* s) { return s->set_triangles(nullptr, square, 4, past_end, 3, nullptr); },
         "index 2 is 4, past its 4 vertices"},
    };
    for (const case_t& c : cases) {
        // Cleared for each case, so that a message from an earlier refusal cannot satisfy this
        // one.
        messages.entries.clear();
        physics_shape_t* shape = scene->create_shape();
        EXPECT_FALSE(c.make(shape)) << c.what;
        EXPECT_TRUE(messages.has(c.message)) << c.what << ": " << messages.all();
        // Kind 0 means nothing has been made. A refusal must leave no half-made geometry or vertex
        // copy, because the shape is used again below.
        EXPECT_EQ(shape->get_kind(), 0u) << c.what;
        EXPECT_EQ(shape->get_geom(), nullptr) << c.what;
        EXPECT_EQ(shape->get_vertices(), nullptr) << c.what;
        // The shape can still be made properly afterwards.
        EXPECT_TRUE(shape->make_sphere(nullptr, 1.0f, nullptr)) << c.what;
        delete shape;
    }
}

TEST_F(physics_test_t, a_second_kind_operation_is_refused_and_the_first_geometry_stays)
{
    physics_shape_t* shape = scene->create_shape();
    ASSERT_TRUE(shape->make_sphere(nullptr, 1.0f, nullptr));
    // Kept to show later that the very same geometry is still there, not an equal one made anew.
    dGeomID geom = shape->get_geom();
    EXPECT_FALSE(shape->make_box(nullptr, vec3(1.0f, 1.0f, 1.0f), nullptr));
    const vec3 triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_FALSE(shape->set_triangles(nullptr, triangle, 3, indices, 3, nullptr));
    // Both refusals name the existing kind, 1 for a sphere, whichever operation was tried.
    EXPECT_EQ(messages.count_of("that already has kind 1"), 2u);
    EXPECT_EQ(shape->get_kind(), uint32_t(physics_shape_t::KIND_SPHERE));
    EXPECT_EQ(shape->get_geom(), geom);
    delete shape;
}

TEST_F(physics_test_t, a_triangle_mesh_keeps_its_own_copies)
{
    std::vector<vec3> vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    std::vector<uint32_t> indices = {0, 1, 2};
    physics_shape_t* mesh = scene->create_shape();
    // ODE's triangle data refers to the arrays it is given and does not copy them, so the shape
    // must hold copies that last as long as the geometry.
    ASSERT_TRUE(mesh->set_triangles(nullptr, vertices.data(), 3, indices.data(), 3, nullptr));
    // Overwrites the caller's arrays: every vertex now lies at one point, and index 7 would be
    // past the end of three vertices.
    vertices.assign(3, vec3(9.0f, 9.0f, 9.0f));
    indices.assign(3, 7);
    EXPECT_EQ(mesh->get_vertices()[1], vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mesh->get_indices()[2], 2u);
    EXPECT_EQ(mesh->get_kind(), uint32_t(physics_shape_t::KIND_TRIMESH));
    physics_ray_hit_t hit;
    // Lands inside the original triangle, as 0.2 + 0.2 is less than 1, and would miss one
    // collapsed at (9, 9, 9). So the collision code reads the copies too.
    EXPECT_TRUE(scene->ray_cast(0, vec3(0.2f, 1.0f, 0.2f), vec3(0.0f, -1.0f, 0.0f), 2.0f, &hit));
    delete mesh;
}

TEST_F(physics_test_t, world_unit_kind_operations_scale_sizes_and_placements)
{
    physics_scene_t* scaled = server->create_scene(2.0f);
    physics_shape_t* box = scaled->create_shape();
    const placement_t at(vec3(4.0f, 0.0f, 0.0f), IDENTITY);
    // World sizes are divided by the scale of 2: the sides become 1, 2 and 3, and the placement's
    // 4 becomes 2.
    ASSERT_TRUE(box->make_box_world(nullptr, vec3(2.0f, 4.0f, 6.0f), &at));
    EXPECT_EQ(box->get_dimensions()[0], 1.0f);
    EXPECT_EQ(box->get_dimensions()[2], 3.0f);
    EXPECT_EQ(box->get_local_placement().position, vec3(2.0f, 0.0f, 0.0f));
    physics_shape_t* capsule = scaled->create_shape();
    ASSERT_TRUE(capsule->make_capsule_world(nullptr, 4.0f, 1.0f, nullptr));
    // The call takes the length before the radius, but the dimensions hold the radius first: 1 / 2
    // = 0.5, then 4 / 2 = 2.
    EXPECT_EQ(capsule->get_dimensions()[0], 0.5f);
    EXPECT_EQ(capsule->get_dimensions()[1], 2.0f);
    delete capsule;
    delete box;
    delete scaled;
}

TEST(physics_contact_surface, frictions_multiply_and_bounce_needs_both_materials)
{
    // The first value of a material is its bounce and the second its friction: 80 * 10 = 800. With
    // no bounce on either side, no mode flag is set.
    const dSurfaceParameters rough = physics_contact_surface({0.0f, 80.0f, 0.0f}, {0.0f, 10.0f, 0.0f});
    EXPECT_EQ(rough.mu, 800.0);
    EXPECT_EQ(rough.mode, 0);
    // One bouncy material is not enough, since the product 0.5 * 0 is zero. Without the flag, ODE
    // takes the contact as not bouncing.
    const dSurfaceParameters one_sided = physics_contact_surface({0.5f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(one_sided.mode, 0);
    // Both bounce, so the flag is set and the values multiply: 0.5 * 0.5 = 0.25, with friction 1 *
    // 2 = 2.
    const dSurfaceParameters bouncy = physics_contact_surface({0.5f, 1.0f, 0.0f}, {0.5f, 2.0f, 0.0f});
    EXPECT_EQ(bouncy.mode, int(dContactBounce));
    EXPECT_EQ(bouncy.bounce, 0.25);
    EXPECT_EQ(bouncy.mu, 2.0);
}

class physics_contact_test_t : public physics_test_t {
protected:
    // Two awake balls of radius 1, 1.5 apart, and a ground below them.
    void SetUp() override
    {
        physics_test_t::SetUp();
        for (int i = 0; i < 2; ++i) {
            bodies[i] = scene->create_dynamic_actor();
            balls[i] = scene->create_shape();
            ASSERT_TRUE(balls[i]->make_sphere(bodies[i], 1.0f, nullptr));
            // Two radii of 1 reach across the gap of 1.5, so the balls overlap by 0.5 and touch in
            // the very first step.
            bodies[i]->set_position(vec3(1.5f * float(i), 5.0f, 0.0f));
            // Without gravity, only contacts can give the balls a velocity.
            bodies[i]->set_gravity_enabled(false);
            bodies[i]->set_sleeping(false);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            // Each ball goes before its body, and both before the scene of the base fixture.
            delete balls[i];
            delete bodies[i];
        }
        physics_test_t::TearDown();
    }
    // Null from the start: googletest runs TearDown even if an assertion ends SetUp early, and
    // deleting null does nothing.
    physics_actor_dynamic_t* bodies[2] = {};
    physics_shape_t* balls[2] = {};
};

TEST_F(physics_contact_test_t, both_listeners_hear_each_contact_with_themselves_first_and_opposite_normals)
{
    contact_recorder_t first, second;
    balls[0]->set_listener(&first);
    balls[1]->set_listener(&second);
    // One and a half steps of time run exactly one step, well away from the boundary where an
    // exact step time runs none.
    scene->step(1.5f / 60.0f);
    // Without this check, the loop below would pass with nothing compared.
    ASSERT_FALSE(first.contacts.empty());
    ASSERT_EQ(first.contacts.size(), second.contacts.size());
    for (size_t i = 0; i < first.contacts.size(); ++i) {
        EXPECT_EQ(first.contacts[i].own, balls[0]);
        EXPECT_EQ(first.contacts[i].other, balls[1]);
        EXPECT_EQ(second.contacts[i].own, balls[1]);
        // One contact is told twice. Each side gets the normal that points out of the other shape,
        // so the second is the exact negative of the first.
        EXPECT_EQ(second.contacts[i].normal, -first.contacts[i].normal);
        EXPECT_EQ(second.contacts[i].position, first.contacts[i].position);
    }
    // The first ball's normal moves it out of the second: towards -x.
    EXPECT_LT(first.contacts[0].normal.x, -0.99f);
    // The contact pushed them apart.
    EXPECT_LT(bodies[0]->body_get_linear_velocity().x, 0.0f);
}

// The listeners are independent: a shape without one must neither be called nor keep the contact
// from reaching the other, which still hears itself named first.
TEST_F(physics_contact_test_t, a_silent_shape_leaves_only_the_listening_one_told)
{
    contact_recorder_t listening;
    balls[1]->set_listener(&listening);
    scene->step(1.5f / 60.0f);
    ASSERT_FALSE(listening.contacts.empty());
    for (const contact_record_t& c : listening.contacts) {
        EXPECT_EQ(c.own, balls[1]);
        EXPECT_EQ(c.other, balls[0]);
    }
}

TEST_F(physics_contact_test_t, shapes_of_groups_that_do_not_collide_or_disabled_make_no_contact)
{
    contact_recorder_t first;
    balls[0]->set_listener(&first);
    balls[0]->set_group(4);
    balls[1]->set_group(5);
    scene->set_group_collision(4, 5, false);
    // Runs one step and leaves half a step waiting, so each later call with a full step time
    // reaches 1.5 steps and again runs exactly one.
    scene->step(1.5f / 60.0f);
    EXPECT_TRUE(first.contacts.empty());
    // Exactly zero, as neither gravity nor a contact has acted on the ball.
    EXPECT_EQ(bodies[0]->body_get_linear_velocity().x, 0.0f);

    // The groups may meet again, so from here only the disabled shape can be what prevents a
    // contact.
    scene->set_group_collision(4, 5, true);
    balls[1]->disable();
    scene->step(1.0f / 60.0f);
    EXPECT_TRUE(first.contacts.empty());
    balls[1]->enable();
    scene->step(1.0f / 60.0f);
    // Shows that the balls still overlap, so the empty lists above came from the settings and not
    // from the balls having moved apart.
    EXPECT_FALSE(first.contacts.empty());
}

TEST_F(physics_test_t, a_body_falls_through_ground_of_a_group_it_does_not_collide_with)
{
    physics_shape_t* ground = make_ground(50.0f);
    ground->set_group(12);
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* ball = scene->create_shape();
    ball->make_sphere(body, 0.5f, nullptr);
    ball->set_group(6);
    body->set_position(vec3(0.0f, 1.0f, 0.0f));
    body->set_sleeping(false);
    // Runs the whole second of fixed steps in one call.
    scene->step(1.0f);
    // The ball rests with its centre near its radius of 0.5, so groups 6 and 12 do collide at
    // first. Without this, the later fall would not show that the group setting caused it.
    EXPECT_GT(body->get_position().y, 0.4f);

    // The body came to rest and fell asleep; woken, it no longer meets the ground.
    scene->set_group_collision(6, 12, false);
    body->set_sleeping(false);
    scene->step(1.0f);
    // Below -1 the ball of radius 0.5 is entirely under the ground, not merely sunk into it.
    EXPECT_LT(body->get_position().y, -1.0f);
    delete ball;
    delete body;
    delete ground;
}

}  // namespace
