// collision shape builder: the shapes a collision description hands over, where they land, and how they reach the caller's array
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <vector>

#include "game/physics/collision_shapes.h"
#include "tests/game/physics/physics_fixture.h"

using namespace morva;

namespace {

// Drives physics_shape_desc_t against a live scene. Each add call that succeeds creates a shape in
// the scene at once, and hand_over() appends the collected shapes to the caller's array of owning
// pointers. Whatever the builder still holds is deleted along with it. Results are read back
// through the shape getters and, for placement, straight from ODE. The fixture's array owns what
// it receives, so it has to be emptied while the scene still exists.
const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

class collision_shapes_test_t : public physics_test_t {
protected:
    void TearDown() override
    {
        // The entries own their shapes, and the base TearDown deletes the scene those shapes
        // belong to, so they must go first.
        shapes.clear();
        physics_test_t::TearDown();
    }
    array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
};

TEST_F(collision_shapes_test_t, two_boxes_and_a_mesh_land_behind_the_shapes_already_held_in_order)
{
    ASSERT_TRUE(shapes.resize(1));
    physics_shape_t* held = scene->create_shape();
    // The array now owns the shape. The raw pointer is kept only to check later that entry 0 was
    // not replaced.
    shapes.last().reset(held);

    const vec3 triangle[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    const uint16_t indices[3] = {0, 1, 2};
    {
        // The inner scope destroys the builder before the checks, so shapes that are still alive
        // afterwards prove that ownership moved to the array.
        physics_shape_desc_t builder(scene, nullptr);
        EXPECT_TRUE(builder.add_box(1, 11, vec3(0, 1, 0), IDENTITY, vec3(1, 2, 3)));
        EXPECT_TRUE(builder.add_box(2, 22, vec3(5, 1, 0), IDENTITY, vec3(1, 1, 1)));
        EXPECT_TRUE(builder.add_mesh(3, 33, 3, 3, triangle, indices));
        builder.hand_over(shapes);
        // Handing over empties the builder, so its destructor has nothing left to delete.
        EXPECT_EQ(builder.get_count(), 0u);
    }
    ASSERT_EQ(shapes.count(), 4u);
    EXPECT_EQ(shapes[0].get(), held);
    const uint32_t kinds[3] = {physics_shape_t::KIND_BOX, physics_shape_t::KIND_BOX, physics_shape_t::KIND_TRIMESH};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shapes[i + 1]->get_kind(), kinds[i]);
        EXPECT_EQ(shapes[i + 1]->get_material(), i + 1);
        // User values 11, 22 and 33 follow the order of the add calls, so a swapped pair would
        // show here.
        EXPECT_EQ(shapes[i + 1]->get_user_value(), 11 * (i + 1));
        EXPECT_EQ(shapes[i + 1]->get_group(), 0u);
    }
    // Three built shapes plus the held one.
    EXPECT_EQ(scene->get_shape_count(), 4u);
    // Dropping the entries deletes the shapes.
    shapes.clear();
    EXPECT_EQ(scene->get_shape_count(), 0u);
}

// Without an actor an element's centre and turn become the shape's static placement, and its geom
// goes into the static space.
TEST_F(collision_shapes_test_t, free_shapes_land_at_their_element_centres_and_turns)
{
    quat_t turn;
    turn.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 0.5f);
    physics_shape_desc_t builder(scene, nullptr);
    ASSERT_TRUE(builder.add_box(0, 0, vec3(3, 1, 0), turn, vec3(1, 2, 1)));
    ASSERT_TRUE(builder.add_sphere(0, 0, vec3(-3, 1, 0), 0.5f));
    ASSERT_TRUE(builder.add_capsule(0, 0, vec3(0, 1, 6), IDENTITY, 0.5f, 2.0f));
    builder.hand_over(shapes);
    ASSERT_EQ(shapes.count(), 3u);
    const vec3 centres[3] = {vec3(3, 1, 0), vec3(-3, 1, 0), vec3(0, 1, 6)};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shapes[i]->get_static_position(), centres[i]) << i;
        // ODE is asked as well, since the getter alone would not show that the geom itself was
        // moved.
        const dReal* at = dGeomGetPosition(shapes[i]->get_geom());
        EXPECT_EQ(at[0], centres[i].x);
        EXPECT_EQ(at[2], centres[i].z);
        EXPECT_EQ(dGeomGetSpace(shapes[i]->get_geom()), scene->get_static_space());
    }
    EXPECT_EQ(shapes[0]->get_static_orientation(), turn);
    EXPECT_EQ(shapes[2]->get_dimensions()[0], 0.5f);
    EXPECT_EQ(shapes[2]->get_dimensions()[1], 2.0f);
    physics_ray_hit_t hit;
    ASSERT_TRUE(scene->ray_cast(0, vec3(-3, 5, 0), vec3(0, -1, 0), 10.0f, &hit));
    EXPECT_EQ(hit.shape, shapes[1].get());
    // The sphere is centred at y 1 with radius 0.5, so a ray coming straight down meets its top at
    // 1.5.
    EXPECT_NEAR(hit.position.y, 1.5f, 1e-5f);
}

// The box's centre becomes the body's centre offset, and the sphere added after it leaves that
// offset alone. Local placements are still reported relative to the actor, not to the moved
// centre.
TEST_F(collision_shapes_test_t, a_box_on_a_fresh_body_takes_its_centre_as_offset_and_moves_the_body_centre)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    {
        physics_shape_desc_t builder(scene, body);
        ASSERT_TRUE(builder.add_box(1, 0, vec3(0, 1.5f, 0), IDENTITY, vec3(2, 1, 5)));
        ASSERT_TRUE(builder.add_sphere(1, 0, vec3(1, 0.5f, -2), 0.5f));
        builder.hand_over(shapes);
    }
    EXPECT_EQ(shapes[0]->get_local_placement().position, vec3(0, 1.5f, 0));
    EXPECT_EQ(shapes[0]->get_actor(), body);
    EXPECT_EQ(body->get_centre_offset(), vec3(0, 1.5f, 0));
    // The body centre now coincides with the box centre, so the box geom needs no offset of its
    // own in ODE.
    EXPECT_FALSE(dGeomIsOffset(shapes[0]->get_geom()));
    EXPECT_EQ(dGeomGetBody(shapes[1]->get_geom()), body->get_body());
    EXPECT_EQ(shapes[1]->get_local_placement().position, vec3(1, 0.5f, -2));
    // The shapes are attached to the body, so they are deleted before it.
    shapes.clear();
    delete body;
}

// Index 65535 is the largest a uint16_t can hold, and it needs 65536 vertices. That count does not
// fit in 16 bits: narrowed, it would become 0 and every index would look out of range.
TEST_F(collision_shapes_test_t, a_mesh_of_65536_vertices_keeps_its_last_index)
{
    std::vector<vec3> vertices(65536);
    // The vertices form a grid of 256 by 256. Vertex 65535 lies at column 255, row 255.
    for (uint32_t i = 0; i < vertices.size(); ++i)
        vertices[i] = vec3(float(i % 256), 0.0f, float(i / 256));
    // The first triangle is the grid's first corner. The second joins the last vertex to its
    // neighbours in the same row (65534) and in the row before (65535 - 256 = 65279).
    const uint16_t indices[6] = {0, 1, 256, 65535, 65534, 65279};
    physics_shape_desc_t builder(scene, nullptr);
    ASSERT_TRUE(builder.add_mesh(0, 0, 65536, 6, vertices.data(), indices));
    builder.hand_over(shapes);
    ASSERT_EQ(shapes.count(), 1u);
    EXPECT_EQ(shapes[0]->get_index_count(), 6u);
    EXPECT_EQ(shapes[0]->get_indices()[3], 65535u);
    EXPECT_EQ(shapes[0]->get_vertex_count(), 65536u);
}

TEST_F(collision_shapes_test_t, a_shape_that_cannot_be_made_fails_its_operation_and_the_others_are_built)
{
    const vec3 triangle[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // Index 3 is one past the last of three vertices.
    const uint16_t bad[3] = {0, 1, 3};
    physics_shape_desc_t builder(scene, nullptr);
    EXPECT_TRUE(builder.add_sphere(0, 0, vec3(0, 0, 0), 1.0f));
    EXPECT_FALSE(builder.add_mesh(0, 0, 3, 3, triangle, bad));
    // A negative size is refused as well, right after the refused mesh, and the builder still
    // takes the plane that follows.
    EXPECT_FALSE(builder.add_box(0, 0, vec3(0, 0, 0), IDENTITY, vec3(-1, 1, 1)));
    const float plane[4] = {0.0f, 1.0f, 0.0f, -2.0f};
    EXPECT_TRUE(builder.add_plane(4, 9, plane));
    builder.hand_over(shapes);
    // Only the sphere and the plane arrive. The refused shapes leave no empty entries between
    // them.
    ASSERT_EQ(shapes.count(), 2u);
    EXPECT_EQ(shapes[1]->get_kind(), uint32_t(physics_shape_t::KIND_PLANE));
    EXPECT_EQ(shapes[1]->get_dimensions()[3], -2.0f);
    EXPECT_EQ(shapes[1]->get_material(), 4u);
    // The refused shapes are not left behind in the scene either.
    EXPECT_EQ(scene->get_shape_count(), 2u);
}

TEST_F(collision_shapes_test_t, a_builder_that_collected_nothing_hands_over_nothing)
{
    physics_shape_desc_t builder(scene, nullptr);
    builder.hand_over(shapes);
    EXPECT_EQ(shapes.count(), 0u);
}

TEST_F(collision_shapes_test_t, shapes_a_builder_keeps_go_with_it)
{
    {
        // Nothing is handed over here, so the end of the scope has to delete the sphere.
        physics_shape_desc_t builder(scene, nullptr);
        builder.add_sphere(0, 0, vec3(0, 0, 0), 1.0f);
        EXPECT_EQ(scene->get_shape_count(), 1u);
    }
    EXPECT_EQ(scene->get_shape_count(), 0u);
}

}  // namespace
